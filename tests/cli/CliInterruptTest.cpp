// Ctrl-C and SIGTERM in the middle of a large image, as romtrim runs on real files:
// no working file is left, no output is made, an input changed in place is as it was,
// no new image is started, and the run ends with the summary so far and 130 or 143.
// How soon it ends is not a verdict (a loaded machine flushes slowly; the seconds are
// printed): a run still going a minute after the signal is killed, and fails on its status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "CliImages.h"
#include "RunRomtrim.h"
#include "support/Scratch.h"

namespace {

constexpr uint8_t kCapacity512MiB = 12;  // 128 KiB << 12

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.push_back(entry.path().filename().string());
  return names;
}

bool HasWorkingFile(const std::string& folder) {
  for (const std::string& name : NamesIn(folder))
    if (name.rfind("~RomTrim-", 0) == 0) return true;
  return false;
}

uint64_t LengthOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// A DS image of length bytes that is a hole but for its header: a large image at no
// cost of disk. Its used size is used; the zeros after it are fill.
bool WriteSparseDsImage(const std::string& path, uint64_t length, uint32_t used) {
  const Bytes header = DsImage(0x200, used, kCapacity512MiB);
  if (!WriteFileBytes(path, header)) return false;
  return truncate(path.c_str(), static_cast<off_t>(length)) == 0;
}

const char* SignalName(int number) { return number == SIGINT ? "SIGINT" : "SIGTERM"; }
int StatusOf(int number) { return number == SIGINT ? 130 : 143; }

struct StopCase {
  const char* name;
  int signalNumber;
  bool json;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class CliInterrupt : public ::testing::TestWithParam<StopCase> {};

// A restore into a new file is stopped once its working file is there: 4 MiB padded to
// 512 MiB, three images, one at a time: the first is "interrupted", the other two are
// not started and untouched.
TEST_P(CliInterrupt, ARestoreIntoANewFileLeavesNothingAndStartsNoOther) {
  const StopCase& c = GetParam();
  ScratchFolder dir;
  const Bytes image = DsImage(4u << 20, 4u << 20, kCapacity512MiB);
  for (const char* name : {"a.nds", "b.nds", "c.nds"}) ASSERT_TRUE(WriteFileBytes(dir / name, image));
  ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
  // One image at a time, so that the other two are the ones never started.
  std::vector<std::string> args = {"restore", "-j", "1", "-o", "out", "a.nds", "b.nds", "c.nds"};
  if (c.json) args.insert(args.begin() + 1, "--json");
  CliStop stop;
  const CliRun run = RunRomtrimAndSignal(
      args, dir.path(), [&](pid_t) { return HasWorkingFile(dir / "out"); }, c.signalNumber, stop);
  ASSERT_TRUE(stop.ready) << "no working file was seen";
  EXPECT_EQ(run.status, StatusOf(c.signalNumber)) << run.err;
  EXPECT_EQ(NamesIn(dir / "out"), std::vector<std::string>{}) << "a working file or an output is left";
  for (const char* name : {"a.nds", "b.nds", "c.nds"}) EXPECT_EQ(Content(dir / name), image) << name;
  EXPECT_NE(run.err.find("romtrim: a.nds: interrupted\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("romtrim: interrupted: 2 images not started\n"), std::string::npos) << run.err;
  std::printf("[ %s ] %s to exit: %.3f s\n", c.name, SignalName(c.signalNumber), stop.seconds);
  if (c.json) {
    const auto lines = run.Lines();
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0]["action"], "failed");
    EXPECT_EQ(lines[0]["reason"], "interrupted");
    EXPECT_EQ(lines[1]["summary"]["images"], 1);
    EXPECT_EQ(lines[1]["summary"]["failed"], 1);
    EXPECT_EQ(lines[1]["summary"]["exit_status"], StatusOf(c.signalNumber));
    EXPECT_EQ(lines[1]["summary"]["interrupted"], true);
  } else {
    EXPECT_NE(run.out.find("1 image (1 failed)"), std::string::npos) << run.out;
  }
}

// A restore in place is stopped once the file has grown: it is cut back to its old
// length, every byte as it was.
TEST_P(CliInterrupt, ARestoreInPlaceIsCutBackToItsOldLength) {
  const StopCase& c = GetParam();
  ScratchFolder dir;
  const Bytes image = DsImage(4u << 20, 4u << 20, kCapacity512MiB);
  ASSERT_TRUE(WriteFileBytes(dir / "big.nds", image));
  CliStop stop;
  const CliRun run = RunRomtrimAndSignal(
      {"restore", "-i", "big.nds"}, dir.path(), [&](pid_t) { return LengthOf(dir / "big.nds") > image.size(); },
      c.signalNumber, stop);
  ASSERT_TRUE(stop.ready) << "the file never grew";
  EXPECT_EQ(run.status, StatusOf(c.signalNumber)) << run.err;
  EXPECT_EQ(Content(dir / "big.nds"), image) << "not as it was: " << LengthOf(dir / "big.nds") << " bytes";
  EXPECT_EQ(dir.List(), std::vector<std::string>{"big.nds"});
  EXPECT_NE(run.err.find("romtrim: big.nds: interrupted\n"), std::string::npos) << run.err;
  std::printf("[ %s ] %s to exit: %.3f s\n", c.name, SignalName(c.signalNumber), stop.seconds);
}

// A trim into a new file is stopped in its copy (768 MiB kept of 1 GiB): no working
// file, no output, the input as it was.
TEST_P(CliInterrupt, ATrimIntoANewFileLeavesNothing) {
  const StopCase& c = GetParam();
  ScratchFolder dir;
  const uint64_t length = 1ull << 30;
  ASSERT_TRUE(WriteSparseDsImage(dir / "big.nds", length, 768u << 20));
  ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
  CliStop stop;
  const CliRun run = RunRomtrimAndSignal(
      {"trim", "-o", "out", "big.nds"}, dir.path(), [&](pid_t) { return HasWorkingFile(dir / "out"); }, c.signalNumber,
      stop);
  ASSERT_TRUE(stop.ready) << "no working file was seen";
  EXPECT_EQ(run.status, StatusOf(c.signalNumber)) << run.err;
  EXPECT_EQ(NamesIn(dir / "out"), std::vector<std::string>{});
  EXPECT_EQ(LengthOf(dir / "big.nds"), length);
  EXPECT_NE(run.err.find("romtrim: big.nds: interrupted\n"), std::string::npos) << run.err;
}

// A trim in place is stopped while it reads the tail it would cut (3.5 GiB of zeros):
// nothing is cut.
TEST_P(CliInterrupt, ATrimInPlaceCutsNothing) {
  const StopCase& c = GetParam();
  ScratchFolder dir;
  const uint64_t length = 0xE0000000ull;
  const std::string path = dir / "big.nds";
  ASSERT_TRUE(WriteSparseDsImage(path, length, 1u << 20));
  CliStop stop;
  const CliRun run = RunRomtrimAndSignal(
      {"trim", "-i", "big.nds"}, dir.path(), [&](pid_t pid) { return HoldsOpen(pid, path); }, c.signalNumber, stop);
  ASSERT_TRUE(stop.ready) << "the image was never open";
  EXPECT_EQ(run.status, StatusOf(c.signalNumber)) << run.err;
  EXPECT_EQ(LengthOf(path), length) << "cut";
  EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Stops, CliInterrupt,
                         ::testing::Values(StopCase{"ctrl-c", SIGINT, false}, StopCase{"term, json", SIGTERM, true}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

}  // namespace
