// The POSIX copy into a working file, step by step: each step the file system refuses
// (the clone, then copy_file_range) hands on to the next, a failure of its own fails
// the copy, and --reflink's always and never hold. The refusals are injected into the
// real back end's system calls; every call not refused is the real one.
#include <errno.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Restore.h"
#include "core/Trim.h"
#include "files/posix/PosixCopy.h"
#include "files/posix/PosixFiles.h"
#include "support/Images.h"
#include "support/Scratch.h"

using namespace romtrim;

namespace {

// The real calls, each refused with its errno when one is set; copy_file_range may be
// told to stop short. Tells which calls were made: "all" (FICLONE), "range"
// (FICLONERANGE), "probe" (the clone of nothing that --reflink=always asks first),
// "copy" (copy_file_range, once however often).
class RefusingCalls : public CopyCalls {
 public:
  // An errno for all three clone calls, the probe included; 0 lets them reach the real file
  // system.
  int cloneError = 0;
  // Looked at before copyLimit, so a case that sets both gets the refusal and never a short count.
  int copyError = 0;
  size_t copyLimit = 0;  // 0: as much as asked
  std::string made;
  // The length asked for in each FICLONERANGE, refused or not, so that a case can check it even
  // when no clone is made.
  std::vector<uint64_t> rangeLengths;

  int CloneAll(int to, int from) override {
    Note("all");
    return cloneError ? Refuse(cloneError) : CopyCalls::CloneAll(to, from);
  }
  int CloneRange(int to, int from, uint64_t length) override {
    Note("range");
    rangeLengths.push_back(length);
    return cloneError ? Refuse(cloneError) : CopyCalls::CloneRange(to, from, length);
  }
  int CloneNothing(int to, int from) override {
    Note("probe");
    return cloneError ? Refuse(cloneError) : CopyCalls::CloneNothing(to, from);
  }
  ssize_t CopyRange(int from, uint64_t fromAt, int to, uint64_t toAt, size_t count) override {
    Note("copy");
    if (copyError) return Refuse(copyError);
    // A count of 10000 under a limit of 4097 asks the real call for 4097 bytes. The copier must
    // then go on from the offset it reached, which no longer lies on a block boundary.
    return CopyCalls::CopyRange(from, fromAt, to, toAt, copyLimit && count > copyLimit ? copyLimit : count);
  }

 private:
  // Fails as a system call does, with -1 and the reason in errno. The callers note the call first,
  // so the string work there cannot change errno after it is set.
  static int Refuse(int error) {
    errno = error;
    return -1;
  }
  // Drops a call only when it repeats the one just before: range, copy, copy gives "range copy",
  // while a return to an earlier step would show as a further word.
  void Note(const std::string& call) {
    if (call == m_last) return;
    made += made.empty() ? call : " " + call;
    m_last = call;
  }
  std::string m_last;
};

enum class Job : uint8_t { TrimDs, TrimSmallGba, RestoreGba };

// The tail is 0x2A4 (676) bytes. Rounded down to any power-of-two block from 1 KiB to 128 KiB, the
// length is still 0x60000, so the expected clone length does not hang on the block size of the
// disk the test runs on.
const uint32_t kDsKept = 0x602A4;  // 0x60000 in whole blocks, then a tail

Bytes Fill(size_t length) { return Bytes(length, 0xFF); }

// Takes head by value: the append changes this copy only.
Bytes Joined(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The input is compared after every case, the output only after those that expect no fault.
struct Fixture {
  Bytes input;
  Bytes output;  // what the job writes
};

Fixture FixtureFor(Job job) {
  switch (job) {
    case Job::TrimDs: {
      const Bytes image = FilledDsImage(0x100000, kDsKept);
      return {image, Bytes(image.begin(), image.begin() + kDsKept)};
    }
    case Job::TrimSmallGba:  // kept: 1 KiB, less than a block
      // 1000 bytes of data are kept up to the next multiple of 1 KiB, so 24 bytes of the fill
      // stay: 1000 + 24 = 1024.
      return {Joined(Pattern(1000, 5), Fill(0x10000 - 1000)), Joined(Pattern(1000, 5), Fill(24))};
    case Job::RestoreGba:  // the whole image, then the fill after it
      // The request names no size, so the restore picks it: 0x80000, the next power of two above
      // 0x50123.
      return {Pattern(0x50123, 6), Joined(Pattern(0x50123, 6), Fill(0x80000 - 0x50123))};
  }
  // Reached only by a value outside the enum.
  return {};
}

// Runs one job into a new file and gives back the kind of its fault. The cloned flag is taken from
// the report whether or not the job failed.
ImageFault RunJob(FileSystem& files, Job job, CloneMode mode, const std::string& input, const std::string& output,
                  bool& cloned) {
  if (job == Job::RestoreGba) {
    Restorer restorer(files);
    RestoreRequest request;
    request.kind = ImageKind::Gba;
    request.input = input;
    request.output = output;
    request.clone = mode;
    RestoreReport report;
    const Fault fault = restorer.Restore(request, report);
    cloned = report.cloned;
    return fault.kind;
  }
  Trimmer trimmer(files);
  TrimRequest request;
  request.kind = job == Job::TrimDs ? ImageKind::Nds : ImageKind::Gba;
  request.input = input;
  request.output = output;
  request.clone = mode;
  TrimReport report;
  const ImageFault fault = trimmer.Trim(request, report).kind;
  cloned = report.cloned;
  return fault;
}

TEST(CloneChain, EachStepRefusedHandsOnAndEachFailureFails) {
  // The errno values fall in two groups. Those that say a step cannot be done here lead to the
  // next step and a good output; EIO and ENOSPC end the job, so no later call appears in made. To
  // reach copy_file_range at all, its cases also refuse the clone with EXDEV.
  const struct {
    const char* name;
    Job job;
    CloneMode mode;
    int cloneError;
    int copyError;
    size_t copyLimit;
    ImageFault fault;
    // The calls expected, in order. With Always the probe stands alone, as nothing may be tried
    // after it fails; with Never it is empty although nothing is set to refuse.
    const char* made;
  } cases[] = {
      {"clone: EOPNOTSUPP", Job::TrimDs, CloneMode::Auto, EOPNOTSUPP, 0, 0, ImageFault::None, "range copy"},
      {"clone: EXDEV", Job::TrimDs, CloneMode::Auto, EXDEV, 0, 0, ImageFault::None, "range copy"},
      {"clone: EINVAL", Job::TrimDs, CloneMode::Auto, EINVAL, 0, 0, ImageFault::None, "range copy"},
      {"clone: ENOTTY", Job::TrimDs, CloneMode::Auto, ENOTTY, 0, 0, ImageFault::None, "range copy"},
      {"clone: EBADF", Job::TrimDs, CloneMode::Auto, EBADF, 0, 0, ImageFault::None, "range copy"},
      {"clone: EPERM", Job::TrimDs, CloneMode::Auto, EPERM, 0, 0, ImageFault::None, "range copy"},
      {"clone: EIO fails", Job::TrimDs, CloneMode::Auto, EIO, 0, 0, ImageFault::WriteError, "range"},
      {"clone: ENOSPC fails", Job::TrimDs, CloneMode::Auto, ENOSPC, 0, 0, ImageFault::DiskFull, "range"},
      {"copy_file_range: EXDEV", Job::TrimDs, CloneMode::Auto, EXDEV, EXDEV, 0, ImageFault::None, "range copy"},
      {"copy_file_range: ENOSYS", Job::TrimDs, CloneMode::Auto, EXDEV, ENOSYS, 0, ImageFault::None, "range copy"},
      {"copy_file_range: EOPNOTSUPP", Job::TrimDs, CloneMode::Auto, EXDEV, EOPNOTSUPP, 0, ImageFault::None,
       "range copy"},
      {"copy_file_range: EINVAL", Job::TrimDs, CloneMode::Auto, EXDEV, EINVAL, 0, ImageFault::None, "range copy"},
      {"copy_file_range: EIO fails", Job::TrimDs, CloneMode::Auto, EXDEV, EIO, 0, ImageFault::WriteError, "range copy"},
      {"copy_file_range: ENOSPC fails", Job::TrimDs, CloneMode::Auto, EXDEV, ENOSPC, 0, ImageFault::DiskFull,
       "range copy"},
      {"copy_file_range: short counts", Job::TrimDs, CloneMode::Auto, EXDEV, 0, 4097, ImageFault::None, "range copy"},
      {"always: clone refused", Job::TrimDs, CloneMode::Always, EOPNOTSUPP, 0, 0, ImageFault::CannotClone, "probe"},
      {"always: clone failed", Job::TrimDs, CloneMode::Always, EIO, 0, 0, ImageFault::OutputUnchecked, "probe"},
      {"never: reads and writes", Job::TrimDs, CloneMode::Never, 0, 0, 0, ImageFault::None, ""},
      {"less than a block: cloned whole", Job::TrimSmallGba, CloneMode::Auto, EXDEV, 0, 0, ImageFault::None,
       "all copy"},
      {"restore: clone refused", Job::RestoreGba, CloneMode::Auto, EXDEV, 0, 0, ImageFault::None, "all copy"},
      {"restore: short counts", Job::RestoreGba, CloneMode::Auto, EXDEV, 0, 4097, ImageFault::None, "all copy"},
      {"restore: both refused", Job::RestoreGba, CloneMode::Auto, EXDEV, ENOSYS, 0, ImageFault::None, "all copy"},
      {"restore: always", Job::RestoreGba, CloneMode::Always, ENOTTY, 0, 0, ImageFault::CannotClone, "probe"},
      {"restore: never", Job::RestoreGba, CloneMode::Never, 0, 0, 0, ImageFault::None, ""},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so that the listing below shows the files of this case alone.
    ScratchFolder dir;
    const Fixture fixture = FixtureFor(c.job);
    ASSERT_TRUE(WriteFileBytes(dir / "in.bin", fixture.input));
    // Declared before the files that call through it, so it outlives them, and its record can be
    // read after the job.
    RefusingCalls calls;
    calls.cloneError = c.cloneError;
    calls.copyError = c.copyError;
    calls.copyLimit = c.copyLimit;
    PosixFiles files(calls);
    // Starts true, so the check below also fails if the job leaves it unset. No case here ends in
    // a clone: each one refuses it or forbids it.
    bool cloned = true;
    EXPECT_EQ(RunJob(files, c.job, c.mode, dir / "in.bin", dir / "out.bin", cloned), c.fault) << c.name;
    EXPECT_EQ(calls.made, c.made) << c.name;
    EXPECT_FALSE(cloned) << c.name;
    // Checks nothing when no range was asked for. For the DS image it shows that only whole blocks
    // were asked for, not all 0x602A4 bytes.
    for (const uint64_t length : calls.rangeLengths) EXPECT_EQ(length, 0x60000u) << c.name;
    Bytes input;
    ASSERT_TRUE(ReadFileBytes(dir / "in.bin", input));
    EXPECT_TRUE(input == fixture.input) << c.name;
    if (c.fault != ImageFault::None) {
      EXPECT_EQ(dir.List(), std::vector<std::string>{"in.bin"}) << c.name;  // no output, no working file
      continue;
    }
    Bytes output;
    ASSERT_TRUE(ReadFileBytes(dir / "out.bin", output)) << c.name;
    // Checked apart from the bytes, since a failure here prints both lengths, while the comparison
    // below tells only that they differ.
    EXPECT_EQ(output.size(), fixture.output.size()) << c.name;
    EXPECT_TRUE(output == fixture.output) << c.name;
  }
}

}  // namespace
