// What a trim or a restore may never do: write over its input when in place was not
// asked for, say in its plan what the real run would refuse, or call an output that
// is in place a failure. On real files through the back end of the build.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "Backend.h"
#include "core/Restore.h"
#include "core/Trim.h"
#include "support/Images.h"
#include "support/Scratch.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace romtrim;

namespace {

namespace fs = std::filesystem;

Bytes DsImage(size_t length, uint32_t used) { return FilledDsImage(length, used, 0x00, 0x00, 17); }

class Lossless : public ::testing::Test {
 protected:
  ScratchFolder dir;
  std::string input = dir / "game.nds";
  std::string output = dir / "game_Trim.nds";
  Bytes image = DsImage(0x9000, 0x4000);
  Trimmer trimmer{SystemFiles()};
  Restorer restorer{SystemFiles()};

  void SetUp() override { ASSERT_TRUE(WriteFileBytes(input, image)); }
  TrimRequest Request(const std::string& to) {
    TrimRequest request;
    request.input = input;
    request.output = to;
    return request;
  }
  RestoreRequest RestoreTo(const std::string& to) {
    RestoreRequest request;
    request.input = input;
    request.output = to;
    return request;
  }
};

// The output named by another spelling or a link of the input: refused before
// anything is read or written, whether an existing output may be replaced or not.
TEST_F(Lossless, AnOutputThatIsTheInputIsRefusedUnlessInPlaceWasAsked) {
  const std::string hard = dir / "hard_Trim.nds";
  const std::string other = dir / "./game.nds";
  fs::create_hard_link(input, hard);
  std::vector<std::pair<const char*, std::string>> cases{
      {"the same spelling", input}, {"another spelling", other}, {"a hard link", hard}};
#ifndef _WIN32
  const std::string soft = dir / "soft_Trim.nds";
  fs::create_symlink(input, soft);
  cases.push_back({"a symbolic link", soft});
#endif
  const std::vector<std::string> before = dir.List();
  for (const auto& c : cases) {
    for (const bool replace : {false, true}) {
      SCOPED_TRACE(std::string(c.first) + (replace ? ", replacing" : "") + " (" + SystemFilesName() + ")");
      for (const bool plan : {true, false}) {
        TrimRequest request = Request(c.second);
        request.replaceExisting = replace;
        TrimReport report;
        EXPECT_EQ(trimmer.Trim(request, report, plan), ImageFault::OutputIsInput);
        EXPECT_FALSE(report.written);
        RestoreRequest pad = RestoreTo(c.second);
        pad.replaceExisting = replace;
        RestoreReport padReport;
        EXPECT_EQ(restorer.Restore(pad, padReport, plan).kind, ImageFault::OutputIsInput);
        EXPECT_TRUE(HoldsBytes(input, image));
        EXPECT_EQ(dir.List(), before);
      }
    }
  }
  EXPECT_STREQ(DescribeImageFault(ImageFault::OutputIsInput), "the output is the input");
  // Asked for, the same file is cut where it stands, through any of its names.
  TrimRequest inPlace = Request(input);
  inPlace.input = hard;
  inPlace.inPlace = true;
  TrimReport report;
  EXPECT_EQ(trimmer.Trim(inPlace, report), ImageFault::None);
  EXPECT_TRUE(report.inPlace);
  EXPECT_TRUE(HoldsBytes(input, Head(image, 0x4000)));
}

// Every check the real run makes before it writes, made by the plan too: each case
// is planned, then run, and both must end alike; the plan touches nothing.
TEST_F(Lossless, APlanEndsAsTheRealRunWould) {
  Bytes data = image;
  data[0x8000] = 0x42;
  const std::string longName = dir / std::string(300, 'n');  // beyond any file name's limit
  struct Case {
    const char* name;
    std::function<void(TrimRequest&, RestoreRequest&)> setUp;
    ImageFault trim;
    ImageFault restore;
  };
  const std::vector<Case> cases{
      {"a new output", [](TrimRequest&, RestoreRequest&) {}, ImageFault::None, ImageFault::None},
      {"an output that exists",
       [&](TrimRequest& t, RestoreRequest& r) {
         ASSERT_TRUE(WriteFileBytes(output, Bytes(9, 1)));
         t.replaceExisting = r.replaceExisting = false;
       },
       ImageFault::OutputExists, ImageFault::OutputExists},
      {"a read-only output replaced",
       [&](TrimRequest& t, RestoreRequest& r) {
         ASSERT_TRUE(WriteFileBytes(output, Bytes(9, 1)));
         ASSERT_TRUE(SetReadOnly(output, true));
         t.replaceExisting = r.replaceExisting = true;
       },
       ImageFault::OutputProtected, ImageFault::OutputProtected},
      {"a read-only input in place",
       [&](TrimRequest& t, RestoreRequest& r) {
         ASSERT_TRUE(SetReadOnly(input, true));
         t.inPlace = r.inPlace = true;
       },
       ImageFault::OutputProtected, ImageFault::OutputProtected},
      {"the output is the input", [&](TrimRequest& t, RestoreRequest& r) { t.output = r.output = dir / "./game.nds"; },
       ImageFault::OutputIsInput, ImageFault::OutputIsInput},
      {"a tail that holds data", [&](TrimRequest&, RestoreRequest&) { ASSERT_TRUE(WriteFileBytes(input, data)); },
       ImageFault::TailHoldsData, ImageFault::None},
      {"no room for the working file's name",
       [&](TrimRequest& t, RestoreRequest& r) { t.output = r.output = longName; }, ImageFault::OutputOpen,
       ImageFault::OutputOpen},
  };
  for (const Case& c : cases) {
    for (const bool plan : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (plan ? ", planned" : ", run") + " (" + SystemFilesName() + ")");
      TrimRequest trim = Request(output);
      RestoreRequest pad = RestoreTo(output);
      const auto prepare = [&] {
        SetReadOnly(input, false);
        SetReadOnly(output, false);
        fs::remove(output);
        ASSERT_TRUE(WriteFileBytes(input, image));
        c.setUp(trim, pad);
      };
      prepare();
      Bytes original;
      ASSERT_TRUE(ReadFileBytes(input, original));
      std::vector<std::string> before = dir.List();
      TrimReport report;
      EXPECT_EQ(trimmer.Trim(trim, report, plan), c.trim);
      EXPECT_EQ(report.written, !plan && c.trim == ImageFault::None);
      if (plan) {
        EXPECT_EQ(dir.List(), before);
        EXPECT_TRUE(HoldsBytes(input, original));
      }
      prepare();
      before = dir.List();
      RestoreReport padReport;
      EXPECT_EQ(restorer.Restore(pad, padReport, plan).kind, c.restore);
      EXPECT_EQ(padReport.written, !plan && c.restore == ImageFault::None);
      if (plan) {
        EXPECT_EQ(dir.List(), before);
        EXPECT_TRUE(HoldsBytes(input, original));
      }
      SetReadOnly(input, false);
      SetReadOnly(output, false);
    }
  }
}

// The move stands once it is made: a folder that cannot be flushed after it is told,
// not taken for a failed trim.
class UnflushedFolder : public ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  SystemError Replace(const std::string& from, const std::string& to, bool replaceExisting) override {
    const SystemError moved = m_real.Replace(from, to, replaceExisting);
    if (moved.Failed()) return moved;
    return SystemError(FileError::MovedNotFlushed, 5, "Input/output error");
  }
};

TEST_F(Lossless, AFolderThatCannotBeFlushedAfterTheMoveIsANoteNotAFailure) {
  UnflushedFolder files(SystemFiles());
  Trimmer unflushed(files);
  TrimReport report;
  EXPECT_EQ(unflushed.Trim(Request(output), report), ImageFault::None);
  EXPECT_TRUE(report.written);
  EXPECT_TRUE(report.folderNotFlushed);
  EXPECT_TRUE(HoldsBytes(output, Head(image, 0x4000)));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"game.nds", "game_Trim.nds"}));
  EXPECT_STREQ(FOLDER_NOT_FLUSHED_NOTE, "written; the folder could not be flushed");

  Restorer padder(files);
  RestoreReport padReport;
  EXPECT_FALSE(padder.Restore(RestoreTo(dir / "game_Restored.nds"), padReport).Failed());
  EXPECT_TRUE(padReport.folderNotFlushed);
  // Through the real back end the folder is flushed.
  fs::remove(output);
  EXPECT_EQ(trimmer.Trim(Request(output), report), ImageFault::None);
  EXPECT_FALSE(report.folderNotFlushed);
}

#ifndef _WIN32
mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// A new output and one replaced take the input's permission bits, as gzip's do; in
// place a file keeps its own.
TEST_F(Lossless, AnOutputTakesTheInputsPermissionBits) {
  ASSERT_EQ(chmod(input.c_str(), 0640), 0);
  TrimReport report;
  EXPECT_EQ(trimmer.Trim(Request(output), report), ImageFault::None);
  EXPECT_EQ(ModeOf(output), 0640u);
  ASSERT_EQ(chmod(output.c_str(), 0666), 0);
  EXPECT_EQ(trimmer.Trim(Request(output), report), ImageFault::None);  // replaced
  EXPECT_EQ(ModeOf(output), 0640u);
  ASSERT_EQ(chmod(input.c_str(), 0604), 0);
  RestoreReport padReport;
  EXPECT_FALSE(restorer.Restore(RestoreTo(dir / "r.nds"), padReport).Failed());
  EXPECT_EQ(ModeOf(dir / "r.nds"), 0604u);
  TrimRequest inPlace = Request(input);
  inPlace.inPlace = true;
  EXPECT_EQ(trimmer.Trim(inPlace, report), ImageFault::None);
  EXPECT_EQ(ModeOf(input), 0604u);
}
#endif

}  // namespace
