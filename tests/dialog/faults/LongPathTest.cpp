// Names near the path-length limit (MAX_PATH): inputs whose full paths run up to 259
// bytes, trimmed over themselves and into "_Trim" files whose paths may pass the
// limit. Each job is either trimmed exactly or reported with its input untouched and
// no output; nothing else appears in the folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "batch/DialogTrim.h"
#include "batch/JobTable.h"
#include "support/BatchDriver.h"
#include "support/OneTrim.h"
#include "support/RuleModel.h"
#include "support/TestFiles.h"

using namespace romtrim;

namespace {

const size_t kPathLengths[] = {200, 245, 250, 255, 259};

struct LongJob {
  std::string input;
  std::string output;
  Bytes image;
  RomKind kind;
};

// The ANSI calls stop at MAX_PATH; an output past it is read by its wide name.
std::wstring WidePath(const std::string& path) {
  std::wstring wide(path.size() + 1, L'\0');
  wide.resize(
      static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], static_cast<int>(wide.size()))) -
      1);
  return L"\\\\?\\" + wide;
}

bool LongFileHolds(const std::string& path, const Bytes& bytes) {
  const HANDLE file =
      CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  Bytes actual(bytes.size() + 1);
  DWORD got = 0;
  const bool read = ReadFile(file, actual.data(), static_cast<DWORD>(actual.size()), &got, nullptr);
  CloseHandle(file);
  return read && got == bytes.size() && std::equal(bytes.begin(), bytes.end(), actual.begin());
}

bool LongFileExists(const std::string& path) {
  return GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A folder under root whose own path is length bytes long.
std::string FolderOfLength(const std::string& root, size_t length) {
  std::string folder = root + "\\" + std::string(120, 'd');
  CreateDirectoryA(folder.c_str(), nullptr);
  folder += "\\" + std::string(length - folder.size() - 1, 'e');
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

class LongPathTest : public ::testing::Test {
 protected:
  void TearDown() override { ClearJobs(); }

  // Jobs of one kind: for each length, one over its input ("o...") and one into a new file ("n...").
  std::vector<LongJob> MakeJobs(RomKind kind) {
    std::vector<LongJob> jobs;
    const char* ext = kind == RomKind::Nds ? ".nds" : ".gba";
    for (size_t length : kPathLengths)
      for (char mode : {'o', 'n'}) {
        const std::string folder = FolderOfLength(dir.path(), length - 20);
        LongJob job;
        job.input = folder + "\\" + mode + std::string(14, kind == RomKind::Nds ? 's' : 'b') + ext;
        EXPECT_EQ(job.input.size(), length);
        job.output = mode == 'o' ? job.input : MakeTrimOutputName(job.input.c_str()).str();
        job.kind = kind;
        job.image = kind == RomKind::Nds ? FilledDsImage(0x5000, 0x3000, 0x00, 0x00, static_cast<uint32_t>(length))
                                         : FilledGbaImage(0x3001, 0x5000, 0x00, static_cast<uint32_t>(length));
        EXPECT_TRUE(WriteFileBytes(job.input, job.image)) << job.input.size();
        jobs.push_back(job);
      }
    return jobs;
  }
  void Pick(const std::vector<LongJob>& jobs, size_t first) {
    ClearJobs();
    for (size_t i = first; i < jobs.size(); ++i) {
      ASSERT_EQ(AddPickedFile(jobs[i].input.c_str()), PickResult::Added) << jobs[i].input.size();
      JobTable.outputPaths[JobTable.count - 1] = jobs[i].output.c_str();
    }
  }
  static bool Trimmed(const LongJob& job) {
    return LongFileHolds(job.output, KeptBytes(job.kind, job.image)) &&
           (job.output == job.input || HoldsBytes(job.input, job.image));
  }
  static void ExpectLeftAlone(const LongJob& job) {
    EXPECT_TRUE(HoldsBytes(job.input, job.image)) << job.input.size() << "-byte input changed";
    if (job.output != job.input) {
      EXPECT_FALSE(LongFileExists(job.output)) << job.output.size() << "-byte output made";
    }
  }
  // Every folder holds the jobs' inputs and their whole outputs, nothing else.
  void ExpectNoStrayFiles(const std::vector<LongJob>& jobs) {
    for (const LongJob& job : jobs) {
      const std::string folder = job.input.substr(0, job.input.rfind('\\'));
      WIN32_FIND_DATAA data;
      const HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
      ASSERT_NE(find, INVALID_HANDLE_VALUE);
      do {
        const std::string name = data.cFileName;
        const bool known = name == "." || name == ".." || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
                           name.size() == 19 || name.find("_Trim") == 15;
        EXPECT_TRUE(known) << "stray file " << name << " in a " << folder.size() << "-byte folder";
      } while (FindNextFileA(find, &data));
      FindClose(find);
    }
  }

  ScratchFolder dir;
};

// GBA jobs never end the batch: one batch, and each job trimmed or listed.
TEST_F(LongPathTest, GbaJobsAreTrimmedOrListed) {
  const std::vector<LongJob> jobs = MakeJobs(RomKind::Gba);
  Pick(jobs, 0);
  BatchDriver driver;
  ASSERT_TRUE(driver.ok());
  const BatchRun run = driver.Run();
  ASSERT_TRUE(run.Ended());
  ASSERT_EQ(run.boxes.size(), 1u);
  for (const LongJob& job : jobs) {
    if (Trimmed(job)) continue;
    EXPECT_NE(run.Text().find(job.input), std::string::npos)
        << job.input.size() << "-byte job neither trimmed nor listed";
    ExpectLeftAlone(job);
  }
  ExpectNoStrayFiles(jobs);
}

// A DS job that cannot be written ends its batch: the batch is started again after it.
TEST_F(LongPathTest, DsJobsAreTrimmedOrEndTheBatch) {
  const std::vector<LongJob> jobs = MakeJobs(RomKind::Nds);
  size_t next = 0;
  while (next < jobs.size()) {
    Pick(jobs, next);
    BatchDriver driver;
    ASSERT_TRUE(driver.ok());
    const BatchRun run = driver.Run();
    ASSERT_TRUE(run.Ended());
    size_t i = next;
    while (i < jobs.size() && Trimmed(jobs[i])) ++i;
    if (i == jobs.size()) {
      EXPECT_EQ(run.Text(), "Trim OK !");
      break;
    }
    EXPECT_EQ(run.Text(), "Error in open file !") << jobs[i].input.size() << "-byte job not trimmed";
    ExpectLeftAlone(jobs[i]);
    for (size_t later = i + 1; later < jobs.size(); ++later) ExpectLeftAlone(jobs[later]);
    std::printf("DS job with a %u-byte input and a %u-byte output was refused\n",
                static_cast<unsigned>(jobs[i].input.size()), static_cast<unsigned>(jobs[i].output.size()));
    next = i + 1;
  }
  ExpectNoStrayFiles(jobs);
}

// A new file in a folder near the limit: the working file beside the output either
// fits and the trim is whole, or the trim fails as an output failure and leaves the
// folder empty. Longer folders never fare better than shorter ones.
TEST_F(LongPathTest, TheTemporaryFileFitsBesideTheOutputOrTheTrimFailsCleanly) {
  for (RomKind kind : {RomKind::Nds, RomKind::Gba}) {
    const bool nds = kind == RomKind::Nds;
    const std::string input = dir / (nds ? "in.nds" : "in.gba");
    const Bytes image = nds ? FilledDsImage(0x5000, 0x3000, 0x00, 0x00, 9) : FilledGbaImage(0x3001, 0x5000, 0xFF, 9);
    ASSERT_TRUE(WriteFileBytes(input, image));
    bool failedBefore = false;
    for (size_t length = 230; length <= 258; ++length) {
      const std::string folder = FolderOfLength(dir.path(), length);
      ASSERT_EQ(folder.size(), length);
      const std::string output = folder + (nds ? "\\a_Trim.nds" : "\\a_Trim.gba");
      const ImageFault fault =
          (nds ? TrimNdsAlone(input.c_str(), output.c_str()) : TrimGbaAlone(input.c_str(), output.c_str())).kind;
      SCOPED_TRACE(testing::Message() << (nds ? "DS" : "GBA") << " output in a " << length << "-byte folder");
      if (fault == ImageFault::None) {
        EXPECT_FALSE(failedBefore) << "trimmed where a shorter folder failed";
        EXPECT_TRUE(HoldsBytes(output, KeptBytes(kind, image)));
        EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"a_Trim" + std::string(nds ? ".nds" : ".gba")});
        DeleteFileA(output.c_str());
      } else {
        EXPECT_EQ(fault, ImageFault::OutputOpen);
        EXPECT_TRUE(ListFolder(folder).empty()) << ListFolder(folder).front();
        failedBefore = true;
      }
      EXPECT_TRUE(HoldsBytes(input, image));
      EXPECT_TRUE(length > 230 || fault == ImageFault::None) << "no room even for a short name";
    }
    EXPECT_TRUE(failedBefore) << "no folder was too long: the limit was never met";
  }
}

}  // namespace
