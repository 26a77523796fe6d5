// The faults of real disks and processes, natively: a full disk (a small tmpfs), a
// trim killed in the middle of its copy, files that are gone or are folders.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Backend.h"
#include "core/Restore.h"
#include "core/Trim.h"
#include "core/output/SafeOutput.h"
#include "support/Images.h"
#include "support/Scratch.h"

using namespace romtrim;

namespace {

const uint32_t MIB = 1u << 20;

Bytes DsImage(size_t length, uint32_t used) { return FilledDsImage(length, used, 0x00, 0x00, 11); }

Fault TrimWith(FileSystem& files, ImageKind kind, const std::string& input, const std::string& output) {
  Trimmer trimmer(files);
  TrimRequest request;
  request.kind = kind;
  request.input = input;
  request.output = output;
  request.inPlace = output == input;
  TrimReport report;
  return trimmer.Trim(request, report);
}

// Reads that stop for good once the working file holds 2 MiB, after telling the test
// through a pipe: the kill lands in the middle of the copy however fast the machine is.
class HaltingFile : public ForwardingFile {
 public:
  HaltingFile(std::unique_ptr<File> real, std::string working, int told)
      : ForwardingFile(std::move(real)), m_working(std::move(working)), m_told(told) {}
  SystemError ReadAt(uint64_t offset, void* out, uint32_t count) override;

 private:
  std::string m_working;
  int m_told;
};

class HaltingFiles : public ForwardingFiles {
 public:
  HaltingFiles(FileSystem& real, std::string working, int told)
      : ForwardingFiles(real), m_working(std::move(working)), m_told(told) {}
  SystemError Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) override {
    const SystemError error = m_real.Open(path, mode, file);
    if (file && mode == OpenMode::Read)
      file = std::unique_ptr<File>(new HaltingFile(std::move(file), m_working, m_told));
    return error;
  }

 private:
  std::string m_working;
  int m_told;
};

// By its status, not by reading it: a read of the growing file would slow the watch
// until the trim ends before it is seen (in a Debug build, under the sanitizers).
uint64_t SizeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

SystemError HaltingFile::ReadAt(uint64_t offset, void* out, uint32_t count) {
  if (SizeOf(m_working) >= 2 * MIB) {
    if (write(m_told, "!", 1) == 1)
      for (;;) pause();  // until the test kills this process
  }
  return m_real->ReadAt(offset, out, count);
}

TEST(NativeFaults, AFullDiskFailsTheTrimAndLeavesTheOldOutput) {
  const char* full = std::getenv("ROMTRIM_FULL_UNIX");
  if (!full || !*full) GTEST_SKIP() << "no small disk to fill (ROMTRIM_FULL_UNIX)";
  ScratchFolder dir;
  const std::string input = dir / "big.nds";
  const std::string output = std::string(full) + "/big_Trim.nds";
  const Bytes image = DsImage(4 * MIB, 3 * MIB);
  const Bytes old(512 * 1024, 0xEE);
  ASSERT_TRUE(WriteFileBytes(input, image));
  ASSERT_TRUE(WriteFileBytes(output, old));
  const Fault fault = TrimWith(SystemFiles(), ImageKind::Nds, input, output);
  EXPECT_EQ(fault, ImageFault::DiskFull);
  EXPECT_EQ(DescribeOutputFault(SystemFiles(), fault, output),
            std::string("the disk is full: ") + std::strerror(ENOSPC));
  EXPECT_TRUE(HoldsBytes(output, old));
  EXPECT_TRUE(HoldsBytes(input, image));
  EXPECT_FALSE(PathExists(std::string(full) + "/" + WorkingFileName("big_Trim.nds", false)));
  // Once there is room, the same trim goes through.
  std::remove(output.c_str());
  const Bytes small = DsImage(MIB, 256 * 1024);
  ASSERT_TRUE(WriteFileBytes(input, small));
  EXPECT_EQ(TrimWith(SystemFiles(), ImageKind::Nds, input, output), ImageFault::None);
  EXPECT_TRUE(HoldsBytes(output, Head(small, 256 * 1024)));
  std::remove(output.c_str());
}

// A folder on the output's way that the system cannot look into (a link that leads
// to itself) leaves it untold whether the output is there, or is the input: the trim
// and the restore refuse, with the system's reason, and write nothing.
TEST(NativeFaults, AnOutputTheSystemCannotTellOfIsRefusedWithItsReason) {
  ScratchFolder dir;
  const std::string input = dir / "game.nds";
  const Bytes image = DsImage(0x9000, 0x4000);
  ASSERT_TRUE(WriteFileBytes(input, image));
  ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
  const std::string reason = std::strerror(ELOOP);
  const std::string output = dir / "loop/game_Trim.nds";
  const Fault trimmed = TrimWith(SystemFiles(), ImageKind::Nds, input, output);
  EXPECT_EQ(trimmed, ImageFault::OutputUnchecked);
  EXPECT_EQ(DescribeOutputFault(SystemFiles(), trimmed, output), "the output could not be checked: " + reason);
  Restorer restorer(SystemFiles());
  RestoreRequest request;
  request.input = input;
  request.output = dir / "loop/game_Restored.nds";
  RestoreReport report;
  const Fault restored = restorer.Restore(request, report);
  EXPECT_EQ(restored.kind, ImageFault::OutputUnchecked);
  EXPECT_EQ(restored.reason, reason);
  EXPECT_TRUE(HoldsBytes(input, image));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"game.nds", "loop"}));
}

// A trim killed in the middle of its copy leaves the output as it was and its working
// file behind; the next trim of the same output takes that file over and clears it.
TEST(NativeFaults, AKilledTrimLeavesTheOutputAndTheNextTrimClearsItsWorkingFile) {
  ScratchFolder dir;
  const std::string input = dir / "game.nds";
  const std::string output = dir / "game_Trim.nds";
  const std::string working = dir / WorkingFileName("game_Trim.nds", false);
  const Bytes image = DsImage(24 * MIB, 20 * MIB + 0x2A4);
  const Bytes old(0x1000, 0xEE);
  ASSERT_TRUE(WriteFileBytes(input, image));
  ASSERT_TRUE(WriteFileBytes(output, old));
  int told[2];
  ASSERT_EQ(pipe(told), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(told[0]);
    HaltingFiles halting(SystemFiles(), working, told[1]);
    _exit(TrimWith(halting, ImageKind::Nds, input, output) == ImageFault::None ? 0 : 1);
  }
  close(told[1]);
  char mark = 0;
  const bool halted = read(told[0], &mark, 1) == 1;  // end of file: the child ended
  close(told[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(halted && WIFSIGNALED(status)) << "the trim ended before it was killed";
  EXPECT_TRUE(HoldsBytes(output, old));
  EXPECT_TRUE(HoldsBytes(input, image));
  EXPECT_TRUE(PathExists(working));

  EXPECT_EQ(TrimWith(SystemFiles(), ImageKind::Nds, input, output), ImageFault::None);
  EXPECT_TRUE(HoldsBytes(output, Head(image, 20 * MIB + 0x2A4)));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"game.nds", "game_Trim.nds"}));
}

// Our lock on the working file keeps a second trim of the same output away.
TEST(NativeFaults, AWorkingFileHeldByAnotherTrimFailsTheSecondTrim) {
  ScratchFolder dir;
  const std::string input = dir / "game.nds";
  const std::string output = dir / "game_Trim.nds";
  const Bytes image = DsImage(0x9000, 0x4000);
  const Bytes old(0x100, 0xEE);
  ASSERT_TRUE(WriteFileBytes(input, image));
  ASSERT_TRUE(WriteFileBytes(output, old));
  std::unique_ptr<File> held;
  SystemFiles().CreateWorking(dir / WorkingFileName("game_Trim.nds", false), NEW_FILE_PERMISSIONS, held);
  ASSERT_TRUE(held);
  ASSERT_FALSE(held->WriteAt(0, "partial", 7).Failed());
  EXPECT_EQ(TrimWith(SystemFiles(), ImageKind::Nds, input, output), ImageFault::OutputOpen);
  EXPECT_TRUE(HoldsBytes(output, old));
  Bytes partial;
  ASSERT_TRUE(ReadFileBytes(dir / WorkingFileName("game_Trim.nds", false), partial));
  EXPECT_EQ(partial.size(), 7u);  // the other trim's bytes are not touched
}

TEST(NativeFaults, FilesThatAreGoneOrAreFolders) {
  ScratchFolder dir;
  const Bytes image = DsImage(0x9000, 0x4000);
  ASSERT_TRUE(WriteFileBytes(dir / "game.nds", image));
  ASSERT_EQ(mkdir((dir / "folder.nds").c_str(), 0755), 0);
  const struct {
    const char* name;
    std::string input;
    std::string output;
    ImageFault fault;
  } cases[] = {
      {"missing input", dir / "gone.nds", dir / "gone_Trim.nds", ImageFault::InputOpen},
      {"a folder for an input", dir / "folder.nds", dir / "folder_Trim.nds", ImageFault::NotRegularFile},
      {"a folder in place", dir / "folder.nds", dir / "folder.nds", ImageFault::NotRegularFile},
      {"missing output folder", dir / "game.nds", dir / "gone/game_Trim.nds", ImageFault::OutputOpen},
      {"an output that is a folder", dir / "game.nds", dir / "folder.nds", ImageFault::NotRegularFile},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimWith(SystemFiles(), ImageKind::Nds, c.input, c.output), c.fault) << c.name;
    EXPECT_TRUE(HoldsBytes(dir / "game.nds", image)) << c.name;
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"folder.nds", "game.nds"})) << c.name;
  }
}

}  // namespace
