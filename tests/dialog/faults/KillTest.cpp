// The program killed in the middle of trimming large images: a child process trims
// them one after the other and is ended by TerminateProcess at a range of moments.
// Afterwards every input is its old image or its trimmed image, byte for byte, and a
// new output is either absent or whole; the next trim of each image leaves the right
// output and no unfinished copy.
#include <gtest/gtest.h>

#include <iostream>

#include "batch/DialogTrim.h"
#include "batch/JobTable.h"
#include "support/OneTrim.h"
#include "support/RuleModel.h"
#include "support/TestFiles.h"

using namespace romtrim;

namespace {

const size_t MIB = 1024 * 1024;

struct Image {
  std::string path;
  RomKind kind;
  Bytes bytes;
  Bytes trimmed;
};

std::string VictimPath() {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string path = self;
  return path.substr(0, path.rfind('\\') + 1) + "fault_victim.exe";
}

class KillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Add("a.nds", RomKind::Nds, FilledDsImage(48 * MIB, 30 * MIB + 0x2A4, 0x00, 0x00, 1));
    Add("b.gba", RomKind::Gba, FilledGbaImage(14 * MIB + 77, 24 * MIB, 0xFF, 2));
    Add("c.nds", RomKind::Nds, FilledDsImage(40 * MIB, 20 * MIB + 0x1000, 0x00, 0x00, 3));
    Add("d.gba", RomKind::Gba, FilledGbaImage(9 * MIB + 5, 24 * MIB, 0x00, 4));
  }
  void Add(const char* name, RomKind kind, Bytes bytes) {
    Bytes trimmed = KeptBytes(kind, bytes);
    images.push_back(Image{dir / name, kind, std::move(bytes), std::move(trimmed)});
  }
  // Every input back to its old image, every output and working file gone.
  void Restore() {
    for (const Image& image : images) {
      if (!HoldsBytes(image.path, image.bytes)) {
        ASSERT_TRUE(WriteFileBytes(image.path, image.bytes));
      }
      DeleteFileA(MakeTrimOutputName(image.path.c_str()));
    }
    for (const std::string& name : dir.List())
      if (name.find("_Trim") == std::string::npos && name.size() != 5) DeleteFileA((dir / name).c_str());
  }
  // Starts the child on every image, waits until it begins, lets it run delayMs, ends it.
  void RunAndKill(const char* mode, DWORD delayMs) {
    const std::string event = "romtrim-kill-" + std::to_string(GetCurrentProcessId());
    const HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, event.c_str());
    ASSERT_TRUE(ready);
    std::string command = "\"" + VictimPath() + "\" " + event + " " + mode;
    for (const Image& image : images) command += " \"" + image.path + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        << command;
    EXPECT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);
    Sleep(delayMs);
    TerminateProcess(process.hProcess, 9);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(ready);
  }
  size_t LeftoverTemporaries() const {
    size_t count = 0;
    for (const std::string& name : dir.List()) count += name.find("_Trim") == std::string::npos && name.size() != 5;
    return count;
  }

  ScratchFolder dir;
  std::vector<Image> images;
};

TEST_F(KillTest, OverTheInputLeavesTheOldOrTheTrimmedImage) {
  for (DWORD delay : {0u, 1u, 2u, 3u, 5u, 8u, 12u, 20u, 35u, 60u, 100u, 3000u}) {
    Restore();
    RunAndKill("overwrite", delay);
    int trimmed = 0;
    for (const Image& image : images) {
      Bytes now;
      ASSERT_TRUE(ReadFileBytes(image.path, now)) << image.path << " lost after a kill at " << delay << " ms";
      const bool old = now == image.bytes;
      trimmed += now == image.trimmed;
      EXPECT_TRUE(old || now == image.trimmed)
          << image.path << " is neither old nor trimmed after a kill at " << delay << " ms: " << now.size() << " bytes";
    }
    std::cout << "killed at " << delay << " ms: " << trimmed << " of " << images.size() << " trimmed\n";
  }
  EXPECT_EQ(LeftoverTemporaries(), 0u);
}

TEST_F(KillTest, IntoANewFileLeavesTheInputAndNoPartialOutput) {
  size_t temporaries = 0;
  for (DWORD delay : {0u, 10u, 40u, 90u, 160u, 250u, 4000u}) {
    Restore();
    RunAndKill("newfile", delay);
    int written = 0;
    for (const Image& image : images) {
      EXPECT_TRUE(HoldsBytes(image.path, image.bytes)) << image.path << " changed after a kill at " << delay << " ms";
      const std::string output = MakeTrimOutputName(image.path.c_str()).str();
      if (!PathExists(output)) continue;
      ++written;
      EXPECT_TRUE(HoldsBytes(output, image.trimmed)) << output << " is partial after a kill at " << delay << " ms";
    }
    temporaries += LeftoverTemporaries();
    std::cout << "killed at " << delay << " ms: " << written << " of " << images.size() << " outputs whole, "
              << LeftoverTemporaries() << " unfinished copies left\n";
    // The next trim of each image takes over what the killed one left.
    for (const Image& image : images) {
      const CString output = MakeTrimOutputName(image.path.c_str());
      const Fault result = image.kind == RomKind::Nds ? TrimNdsAlone(image.path.c_str(), output)
                                                      : TrimGbaAlone(image.path.c_str(), output);
      EXPECT_FALSE(result.Failed()) << image.path << ": " << DescribeImageFault(result.kind);
      EXPECT_TRUE(HoldsBytes(output.str(), image.trimmed)) << output.str() << " after a kill at " << delay << " ms";
    }
    EXPECT_EQ(LeftoverTemporaries(), 0u) << "after a kill at " << delay << " ms and a trim again";
  }
  // A killed process cannot remove its unfinished copy; it never bears an output's name.
  std::cout << temporaries << " unfinished copies left by killed runs\n";
}

}  // namespace
