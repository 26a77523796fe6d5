// A stop (the flag a face sets on Ctrl-C) that arrives at a chosen step of a trim or a
// restore, on the build's real back end: the image ends Cancelled, no output and no
// working file are left, and an input changed in place holds its old bytes again.
#include <gtest/gtest.h>

#include "Backend.h"
#include "core/Restore.h"
#include "core/Trim.h"
#include "core/output/SafeOutput.h"
#include "support/Images.h"
#include "support/Scratch.h"

using namespace romtrim;

namespace {

const uint32_t MIB = 1u << 20;

// Where the stop arrives: at the n-th of one kind of call of the back end.
enum class StopAt : uint8_t { Read, Write, Flush, CreateWorking };

// Sets the flag at the n-th call of the kind chosen, on any file; the call goes through.
class StoppingFile : public ForwardingFile {
 public:
  StoppingFile(std::unique_ptr<File> real, StopAt at, int& calls, int n, CancelFlag& flag)
      : ForwardingFile(std::move(real)), m_at(at), m_calls(calls), m_n(n), m_flag(flag) {}
  SystemError ReadAt(uint64_t offset, void* out, uint32_t count) override {
    Count(StopAt::Read);
    return m_real->ReadAt(offset, out, count);
  }
  SystemError WriteAt(uint64_t offset, const void* data, uint32_t count) override {
    Count(StopAt::Write);
    return m_real->WriteAt(offset, data, count);
  }
  SystemError Flush() override {
    Count(StopAt::Flush);
    return m_real->Flush();
  }

 private:
  void Count(StopAt kind) {
    if (kind == m_at && ++m_calls == m_n) m_flag = true;
  }
  StopAt m_at;
  int& m_calls;
  int m_n;
  CancelFlag& m_flag;
};

class StoppingFiles : public ForwardingFiles {
 public:
  StoppingFiles(FileSystem& real, StopAt at, int n) : ForwardingFiles(real), m_at(at), m_n(n) {}
  SystemError Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) override {
    const SystemError error = m_real.Open(path, mode, file);
    Wrap(file);
    return error;
  }
  SystemError CreateWorking(const std::string& path, uint32_t permissions, std::unique_ptr<File>& file) override {
    if (m_at == StopAt::CreateWorking) flag = true;
    const SystemError error = m_real.CreateWorking(path, permissions, file);
    Wrap(file);
    return error;
  }
  CancelFlag flag{false};

 private:
  void Wrap(std::unique_ptr<File>& file) {
    if (file) file = std::make_unique<StoppingFile>(std::move(file), m_at, m_calls, m_n, flag);
  }
  StopAt m_at;
  int m_n;
  int m_calls = 0;
};

enum class Job : uint8_t { RestoreNew, RestoreInPlace, TrimNew, TrimInPlace };

struct StopCase {
  const char* name;
  Job job;
  ImageKind kind;
  StopAt at;
  int n;
};

// A DS image of 3 MiB, 1 MiB of it used, on a 8 MiB chip: a trim reads a 2 MiB tail and
// copies 1 MiB, a restore pads 5 MiB, each in 1 MiB blocks.
Bytes DsImage() { return FilledDsImage(3 * MIB, MIB, 0x00, 6, 21); }
// A GBA image of 4 MiB of which the last 3 MiB are fill: its scan reads several windows.
Bytes GbaImage() {
  Bytes image = Pattern(4 * MIB, 5);
  std::fill(image.begin() + MIB, image.end(), 0xFF);
  return image;
}

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class CoreCancel : public ::testing::TestWithParam<StopCase> {};

TEST_P(CoreCancel, AStopLeavesNoOutputAndTheInputAsItWas) {
  const StopCase& c = GetParam();
  ScratchFolder dir;
  const std::string input = dir / (c.kind == ImageKind::Nds ? "game.nds" : "game.gba");
  const std::string output = dir / "out.img";
  const Bytes image = c.kind == ImageKind::Nds ? DsImage() : GbaImage();
  ASSERT_TRUE(WriteFileBytes(input, image));
  StoppingFiles files(SystemFiles(), c.at, c.n);
  const bool inPlace = c.job == Job::RestoreInPlace || c.job == Job::TrimInPlace;
  Fault fault;
  if (c.job == Job::RestoreNew || c.job == Job::RestoreInPlace) {
    Restorer restorer(files);
    RestoreRequest request;
    request.kind = c.kind;
    request.input = input;
    request.output = output;
    request.inPlace = inPlace;
    request.size = 8 * MIB;
    request.cancel = &files.flag;
    RestoreReport report;
    fault = restorer.Restore(request, report);
    EXPECT_FALSE(report.written);
  } else {
    Trimmer trimmer(files);
    TrimRequest request;
    request.kind = c.kind;
    request.input = input;
    request.output = output;
    request.inPlace = inPlace;
    request.clone = CloneMode::Never;  // a copy by blocks: the stop is seen between them
    request.cancel = &files.flag;
    TrimReport report;
    fault = trimmer.Trim(request, report);
    EXPECT_FALSE(report.written);
  }
  EXPECT_TRUE(files.flag) << "the stop never came";
  EXPECT_EQ(fault, ImageFault::Cancelled) << DescribeImageFault(fault.kind);
  EXPECT_EQ(dir.List(), std::vector<std::string>{SystemFiles().NameOf(input)}) << "an output or a working file is left";
  Bytes now;
  ASSERT_TRUE(ReadFileBytes(input, now));
  EXPECT_TRUE(now == image) << "the input is not as it was: " << now.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Stops, CoreCancel,
    ::testing::Values(StopCase{"RestoreNewInItsCopy", Job::RestoreNew, ImageKind::Nds, StopAt::CreateWorking, 1},
                      StopCase{"RestoreNewInItsPadding", Job::RestoreNew, ImageKind::Nds, StopAt::Write, 2},
                      StopCase{"RestoreNewInItsFlush", Job::RestoreNew, ImageKind::Gba, StopAt::Flush, 1},
                      StopCase{"RestoreInPlaceInItsPadding", Job::RestoreInPlace, ImageKind::Nds, StopAt::Write, 2},
                      StopCase{"RestoreInPlaceInItsFlush", Job::RestoreInPlace, ImageKind::Gba, StopAt::Flush, 1},
                      StopCase{"TrimNewInItsCopy", Job::TrimNew, ImageKind::Nds, StopAt::CreateWorking, 1},
                      StopCase{"TrimNewBeforeItsMove", Job::TrimNew, ImageKind::Gba, StopAt::Flush, 1},
                      StopCase{"TrimInPlaceInItsTailCheck", Job::TrimInPlace, ImageKind::Nds, StopAt::Read, 2},
                      StopCase{"TrimInPlaceInItsScan", Job::TrimInPlace, ImageKind::Gba, StopAt::Read, 1}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

}  // namespace
