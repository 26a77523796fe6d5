#include <algorithm>

#include "TrimImages.h"
#include "batch/AnsiFiles.h"
#include "batch/DialogTrim.h"
#include "core/output/SafeOutput.h"
#include "support/Links.h"
#include "support/OneTrim.h"

using namespace romtrim;

namespace {

FileSystem& SharedFiles() { return DialogFiles(); }

TEST(DialogFiles, TheFolderIsThePathUpToItsLastSeparator) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {
      {"C:\\Roms\\game.nds", "C:\\Roms"},
      {"C:\\Roms\\sub\\game.nds", "C:\\Roms\\sub"},
      {"C:/Roms/game.nds", "C:/Roms"},
      {"C:\\game.nds", "C:\\"},
      {"\\game.nds", "\\"},
      {"\\\\server\\share\\game.nds", "\\\\server\\share"},
      {"C:game.nds", "C:"},
      {"game.nds", "."},
  };
  FileSystem& files = DialogFiles();
  for (const auto& c : cases) {
    EXPECT_EQ(files.FolderOf(c.path), c.folder) << c.path;
    // The working file of an output goes beside it, in the same folder.
    const std::string beside = files.Join(files.FolderOf(c.path), "x");
    EXPECT_EQ(files.FolderOf(beside), c.folder) << c.path;
    EXPECT_EQ(files.NameOf(beside), "x") << c.path;
  }
}

TEST(DialogFiles, SameFileTellsOneFileByItsIdentity) {
  ScratchFolder dir;
  FileSystem& files = DialogFiles();
  const auto IsOutputTheInput = [&](const char* a, const char* b) {
    SystemError error;
    return files.SameFile(a, b, error) == Answer::Yes;
  };
  ASSERT_TRUE(WriteFileBytes(dir / "a.nds", Bytes{1}));
  ASSERT_TRUE(WriteFileBytes(dir / "b.nds", Bytes{1}));
  EXPECT_TRUE(IsOutputTheInput((dir / "a.nds").c_str(), (dir / "a.nds").c_str()));
  EXPECT_TRUE(IsOutputTheInput((dir / "a.nds").c_str(), (dir / "A.NDS").c_str()));
  EXPECT_TRUE(IsOutputTheInput((dir / "a.nds").c_str(), (dir.path() + "\\x\\..\\a.nds").c_str()));
  EXPECT_FALSE(IsOutputTheInput((dir / "a.nds").c_str(), (dir / "b.nds").c_str()));
  EXPECT_FALSE(IsOutputTheInput((dir / "a.nds").c_str(), (dir / "a_Trim.nds").c_str()));
  // A second name of the same file is the same file, whatever its path says.
  ASSERT_TRUE(CreateHardLinkA((dir / "link.nds").c_str(), (dir / "a.nds").c_str(), nullptr));
  EXPECT_TRUE(IsOutputTheInput((dir / "a.nds").c_str(), (dir / "link.nds").c_str()));
  // In another folder too: each folder's volume is asked for on its own.
  ASSERT_TRUE(CreateDirectoryA((dir / "other").c_str(), nullptr));
  ASSERT_TRUE(CreateHardLinkA((dir / "other\\link.nds").c_str(), (dir / "a.nds").c_str(), nullptr));
  EXPECT_TRUE(IsOutputTheInput((dir / "a.nds").c_str(), (dir / "other\\link.nds").c_str()));
  EXPECT_FALSE(IsOutputTheInput((dir / "b.nds").c_str(), (dir / "other\\link.nds").c_str()));
  // A missing input with an existing output is not the same file.
  EXPECT_FALSE(IsOutputTheInput((dir / "gone.nds").c_str(), (dir / "a.nds").c_str()));
}

// The dialog's names are the code page's: a folder is listed as FindFirstFileA lists it,
// a name the code page cannot hold (as "?") fails its open as CreateFileA fails it, and
// one it can hold opens.
TEST(DialogFiles, AFolderIsListedAndOpenedAsTheAnsiCallsDid) {
  ScratchFolder dir;
  FileSystem& files = DialogFiles();
  const std::wstring folder(dir.path().begin(), dir.path().end());
  for (const wchar_t* name : {L"\u0436\u4E00\u0E01.nds", L"plain.nds"}) {
    const HANDLE made = CreateFileW((folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
  }
  std::vector<std::string> ansi;
  WIN32_FIND_DATAA found;
  const HANDLE find = FindFirstFileA((dir.path() + "\\*").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    if (std::string(found.cFileName) != "." && std::string(found.cFileName) != "..") ansi.push_back(found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  std::vector<FolderEntry> entries;
  ASSERT_FALSE(files.ListFolder(dir.path(), entries).Failed());
  std::vector<std::string> listed;
  for (const FolderEntry& entry : entries) listed.push_back(entry.name);
  std::sort(ansi.begin(), ansi.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, ansi);
  for (const std::string& name : listed) {
    const std::string path = dir / name;
    const HANDLE opened =
        CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool ansiOpens = opened != INVALID_HANDLE_VALUE;
    if (ansiOpens) CloseHandle(opened);
    std::unique_ptr<File> file;
    EXPECT_EQ(!files.Open(path, OpenMode::Read, file).Failed(), ansiOpens) << path;
    EXPECT_EQ(ansiOpens, name == "plain.nds") << path;
  }
}

TEST(SafeOutput, LeavesNoTemporaryFileUnlessMovedIntoPlace) {
  ScratchFolder dir;
  const std::string output = dir / "out.nds";
  ASSERT_TRUE(WriteFileBytes(output, Bytes{9, 9}));
  FileSystem& files = DialogFiles();
  {
    SafeOutput temp(files);
    ASSERT_EQ(temp.Create(output), ImageFault::None);
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(temp.WriteAt(0, bytes, 3), ImageFault::None);
    EXPECT_EQ(dir.List().size(), 2u);  // the temporary file sits beside the output
  }
  EXPECT_EQ(dir.List(), std::vector<std::string>{"out.nds"});
  EXPECT_TRUE(HoldsBytes(output, Bytes{9, 9}));
}

// Where a trim of output keeps its unfinished copy.
std::string TemporaryPath(const std::string& output) {
  FileSystem& files = DialogFiles();
  return WorkingPath(files, output);
}

TEST(WorkingFileName, IsOneFixedLengthNamePerOutputInItsFolder) {
  const std::string name = TemporaryPath("C:\\Roms\\game_Trim.nds").substr(8);
  EXPECT_EQ(name.size(), 22u) << name;
  EXPECT_EQ(name.rfind("~RomTrim-", 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 5), ".part") << name;
  const struct {
    const char* output;
    const char* folder;
  } folders[] = {
      {"C:\\Roms\\game_Trim.nds", "C:\\Roms\\"},
      {"C:/Roms/game_Trim.nds", "C:/Roms\\"},
      {"C:\\game_Trim.nds", "C:\\"},
      {"C:game_Trim.nds", "C:"},
      {"game_Trim.nds", ".\\"},
      {"\\\\server\\share\\game_Trim.nds", "\\\\server\\share\\"},
  };
  for (const auto& c : folders) EXPECT_EQ(TemporaryPath(c.output), c.folder + name) << c.output;
  // One output however its name is spelt; another output, another name.
  EXPECT_EQ(TemporaryPath("C:\\Roms\\GAME_TRIM.NDS"), TemporaryPath("C:\\Roms\\game_Trim.nds"));
  EXPECT_NE(TemporaryPath("C:\\Roms\\game_Trim.gba"), TemporaryPath("C:\\Roms\\game_Trim.nds"));
  EXPECT_NE(TemporaryPath("C:\\Roms\\gamf_Trim.nds"), TemporaryPath("C:\\Roms\\game_Trim.nds"));
}

// The two rules, each with an image and its trimmed bytes.
struct RuleCase {
  const char* name;
  Fault (*trim)(const CString&, const CString&);
  Bytes image;
  size_t kept;
};

std::vector<RuleCase> RuleCases() {
  Bytes gba = Pattern(0x2400, 3);
  gba.resize(0x6000, 0xFF);
  return {{"game_Trim.nds", TrimNdsAlone, FilledDsImage(0x6000, 0x2345), 0x2345},
          {"game_Trim.gba", TrimGbaAlone, gba, 0x2400}};
}

// What a killed trim left is taken over by the next trim of the same output, and gone after it.
TEST(SafeOutput, TheNextTrimTakesOverAnUnfinishedCopy) {
  for (const RuleCase& c : RuleCases()) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    const std::string input = dir / "in.img";
    const std::string output = dir / c.name;
    ASSERT_TRUE(WriteFileBytes(input, c.image));
    ASSERT_TRUE(WriteFileBytes(TemporaryPath(output), Pattern(0x9000, 5)));  // longer than the trimmed image
    EXPECT_EQ(c.trim(input.c_str(), output.c_str()).kind, ImageFault::None);
    EXPECT_TRUE(HoldsBytes(output, Head(c.image, c.kept)));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{c.name, "in.img"}));
  }
}

// Another trim of the same output holds its unfinished copy: this one fails as an
// output failure and touches neither that copy nor the output.
TEST(SafeOutput, AnUnfinishedCopyHeldOpenIsAnOutputFailure) {
  for (const RuleCase& c : RuleCases()) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    const std::string input = dir / "in.img";
    const std::string output = dir / c.name;
    const std::string temp = TemporaryPath(output);
    ASSERT_TRUE(WriteFileBytes(input, c.image));
    ASSERT_TRUE(WriteFileBytes(output, Bytes(0x100, 0xEE)));
    ASSERT_TRUE(WriteFileBytes(temp, Bytes(0x80, 0x11)));
    const HANDLE held = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(c.trim(input.c_str(), output.c_str()).kind, ImageFault::OutputOpen);
    CloseHandle(held);
    EXPECT_TRUE(HoldsBytes(output, Bytes(0x100, 0xEE)));
    EXPECT_TRUE(HoldsBytes(temp, Bytes(0x80, 0x11)));
    EXPECT_TRUE(HoldsBytes(input, c.image));
  }
}

// A link or a folder at the working file's name is not ours: the trim fails, naming it,
// and every file keeps every byte. Symbolic links are the host's own (Wine shows them
// as plain files, and a delete by name once removed their targets).
TEST(SafeOutput, ALinkOrFolderAtTheWorkingNameIsRefusedAndNoFileChanges) {
  enum class Thing { HardToInput, HardToOther, SymbolicToInput, SymbolicToOther, SymbolicElsewhere, Folder };
  for (const Thing thing : {Thing::HardToInput, Thing::HardToOther, Thing::SymbolicToInput, Thing::SymbolicToOther,
                            Thing::SymbolicElsewhere, Thing::Folder}) {
    SCOPED_TRACE(static_cast<int>(thing));
    const bool symbolic =
        thing == Thing::SymbolicToInput || thing == Thing::SymbolicToOther || thing == Thing::SymbolicElsewhere;
    if (symbolic && !CanMakeHostLinks()) continue;
    for (const RuleCase& c : RuleCases()) {
      SCOPED_TRACE(c.name);
      ScratchFolder dir;
      ScratchFolder elsewhere;
      const std::string input = dir / "in.img";
      const std::string other = dir / "other.doc";
      const std::string away = elsewhere / "kept.doc";
      const std::string output = dir / c.name;
      const std::string working = TemporaryPath(output);
      ASSERT_TRUE(WriteFileBytes(input, c.image));
      ASSERT_TRUE(WriteFileBytes(other, Bytes(0x1234, 0x5A)));
      ASSERT_TRUE(WriteFileBytes(away, Bytes(0x4321, 0xA5)));
      bool made = false;
      switch (thing) {
        case Thing::HardToInput:
          made = CreateHardLinkA(working.c_str(), input.c_str(), nullptr);
          break;
        case Thing::HardToOther:
          made = CreateHardLinkA(working.c_str(), other.c_str(), nullptr);
          break;
        case Thing::SymbolicToInput:
          made = MakeHostLink(input, working);
          break;
        case Thing::SymbolicToOther:
          made = MakeHostLink(other, working);
          break;
        case Thing::SymbolicElsewhere:
          made = MakeHostLink(away, working);
          break;
        case Thing::Folder:
          made = CreateDirectoryA(working.c_str(), nullptr);
          break;
      }
      ASSERT_TRUE(made) << GetLastError();
      Trimmer trimmer(SharedFiles());
      TrimRequest request;
      request.kind = std::string(c.name).find(".nds") != std::string::npos ? ImageKind::Nds : ImageKind::Gba;
      request.input = input;
      request.output = output;
      TrimReport report;
      const Fault fault = trimmer.Trim(request, report);
      EXPECT_EQ(fault, ImageFault::InTheWay);
      EXPECT_EQ(DescribeOutputFault(SharedFiles(), fault, output), "a file that is not ours is in the way: " + working);
      EXPECT_TRUE(HoldsBytes(input, c.image));
      EXPECT_TRUE(HoldsBytes(other, Bytes(0x1234, 0x5A)));
      EXPECT_TRUE(HoldsBytes(away, Bytes(0x4321, 0xA5)));
      EXPECT_EQ(GetFileAttributesA(output.c_str()), INVALID_FILE_ATTRIBUTES);
      EXPECT_NE(GetFileAttributesA(working.c_str()), INVALID_FILE_ATTRIBUTES);
      if (symbolic) {
        EXPECT_TRUE(RemoveHostLink(working));
      }
    }
  }
}

// A host link met in a folder is a link, as natively, though Wine lists it as a plain
// file: into another folder or beside its target. A second name of a file (a hard
// link) is a file of its own, and a folder a folder.
TEST(DialogFiles, AFolderListsAHostLinkAsALink) {
  if (!CanMakeHostLinks()) GTEST_SKIP() << "no host links here";
  ScratchFolder dir;
  ScratchFolder away;
  ASSERT_TRUE(WriteFileBytes(away / "b.nds", Bytes(0x200, 0x11)));
  ASSERT_TRUE(WriteFileBytes(dir / "plain.nds", Bytes(0x200, 0x22)));
  ASSERT_TRUE(CreateHardLinkA((dir / "hard.nds").c_str(), (dir / "plain.nds").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((dir / "sub").c_str(), nullptr));
  ASSERT_TRUE(MakeHostLink(away / "b.nds", dir / "away.nds"));
  ASSERT_TRUE(MakeHostLink(dir / "plain.nds", dir / "beside.nds"));
  std::vector<FolderEntry> entries;
  ASSERT_FALSE(SharedFiles().ListFolder(dir.path(), entries).Failed());
  EXPECT_TRUE(RemoveHostLink(dir / "away.nds"));
  EXPECT_TRUE(RemoveHostLink(dir / "beside.nds"));
  const struct {
    const char* name;
    bool isLink;
    bool isFile;
  } expected[] = {
      {"away.nds", true, true},   {"beside.nds", true, true}, {"hard.nds", false, true},
      {"plain.nds", false, true}, {"sub", false, false},
  };
  ASSERT_EQ(entries.size(), sizeof expected / sizeof expected[0]);
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const FolderEntry& entry) { return entry.name == e.name; });
    ASSERT_NE(found, entries.end());
    EXPECT_EQ(found->isLink, e.isLink);
    EXPECT_EQ(found->isFile, e.isFile);
  }
  EXPECT_TRUE(HoldsBytes(away / "b.nds", Bytes(0x200, 0x11)));
}

// A new output at a name that is a host link replaces the link; the file it led to
// keeps its bytes and its read-only or hidden attribute, which Wine would clear through
// the link.
TEST(DialogFiles, ANewOutputAtALinkLeavesTheLinkedFileAsItWas) {
  if (!CanMakeHostLinks()) GTEST_SKIP() << "no host links here";
  for (const DWORD attribute : {DWORD{FILE_ATTRIBUTE_READONLY}, DWORD{FILE_ATTRIBUTE_HIDDEN}}) {
    SCOPED_TRACE(attribute);
    ScratchFolder dir;
    ScratchFolder away;
    const Bytes image = FilledDsImage(0x20000, 0x9000, 0x00, 0x00, 5);
    const Bytes victim = Pattern(0x3000, 6);
    const std::string input = dir / "game.nds";
    const std::string output = dir / "game_Trim.nds";
    const std::string target = away / "victim.nds";
    ASSERT_TRUE(WriteFileBytes(input, image));
    ASSERT_TRUE(WriteFileBytes(target, victim));
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), attribute));
    ASSERT_TRUE(MakeHostLink(target, output));
    const Fault fault = TrimNdsAlone(input.c_str(), output.c_str());
    EXPECT_EQ(fault, ImageFault::None) << fault.reason;
    EXPECT_TRUE(HoldsBytes(output, Bytes(image.begin(), image.begin() + 0x9000)));
    EXPECT_TRUE(HoldsBytes(target, victim));
    EXPECT_EQ(GetFileAttributesA(target.c_str()) & kProtectedAttributes, attribute);
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (fault != ImageFault::None) RemoveHostLink(output);
  }
}

// Readers share an image: a second reader opens it while the first reads, a writer
// does not; a file opened to be written is held alone.
TEST(DialogFiles, ReadersShareAnImageAWriterHoldsItAlone) {
  ScratchFolder dir;
  const std::string path = dir / "a.nds";
  ASSERT_TRUE(WriteFileBytes(path, Bytes(0x100, 0x33)));
  FileSystem& files = SharedFiles();
  std::unique_ptr<File> first;
  std::unique_ptr<File> second;
  std::unique_ptr<File> writer;
  ASSERT_FALSE(files.Open(path, OpenMode::Read, first).Failed());
  EXPECT_FALSE(files.Open(path, OpenMode::Read, second).Failed());
  SystemError refused = files.Open(path, OpenMode::ReadWrite, writer);
  EXPECT_EQ(refused.code, ERROR_SHARING_VIOLATION) << refused.text;
  first.reset();
  second.reset();
  ASSERT_FALSE(files.Open(path, OpenMode::ReadWrite, writer).Failed());
  refused = files.Open(path, OpenMode::Read, first);
  EXPECT_EQ(refused.code, ERROR_SHARING_VIOLATION) << refused.text;
}

// Clearing a protected output's attributes changes them alone: its times keep every
// 100 ns, as they were (a round trip through the file status cut them to seconds).
TEST(DialogFiles, ClearingTheAttributesKeepsTheTimesExact) {
  ScratchFolder dir;
  const std::string path = dir / "out.nds";
  ASSERT_TRUE(WriteFileBytes(path, Bytes(0x100, 0x11)));
  FILETIME times[3];
  ULARGE_INTEGER at;
  at.QuadPart = 132000000001234567ull;  // 2019, with a fraction of a second
  for (FILETIME& time : times) {
    time.dwLowDateTime = at.LowPart;
    time.dwHighDateTime = at.HighPart;
    at.QuadPart += 12345671;
  }
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(file, &times[0], &times[1], &times[2]));
  CloseHandle(file);
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  SavedAttributes saved;
  SharedFiles().ClearAttributes(path, saved);
  EXPECT_TRUE(saved.saved);
  EXPECT_EQ(GetFileAttributesA(path.c_str()) & (FILE_ATTRIBUTE_READONLY), 0u);
  WIN32_FILE_ATTRIBUTE_DATA after;
  ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &after));
  const FILETIME kept[3] = {after.ftCreationTime, after.ftLastAccessTime, after.ftLastWriteTime};
  // Wine takes a file's creation time from the host's status change, which any change
  // of attributes moves: the access and write times are the ones a host keeps.
  for (int i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kept[i].dwLowDateTime, times[i].dwLowDateTime);
    EXPECT_EQ(kept[i].dwHighDateTime, times[i].dwHighDateTime);
  }
  SharedFiles().RestoreAttributes(path, saved);
  EXPECT_EQ(GetFileAttributesA(path.c_str()) & (FILE_ATTRIBUTE_READONLY), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A stale working file of another user is not ours, as on POSIX: test.sh leaves a file
// of root's in a folder both may write (ROMTRIM_SHARED_UNIX), which Wine tells as owned
// by another. Moved to the working name for the trim, and back after.
TEST(SafeOutput, AnotherUsersFileAtTheWorkingNameIsLeftAlone) {
  const char* shared = std::getenv("ROMTRIM_SHARED_UNIX");
  if (!shared || !*shared) GTEST_SKIP() << "no file of another user (ROMTRIM_SHARED_UNIX)";
  std::string folder = std::string("Z:") + shared;
  for (char& c : folder)
    if (c == '/') c = '\\';
  const std::string planted = folder + "\\planted.doc";
  ScratchFolder dir;
  const std::string input = dir / "game.nds";
  const Bytes image = FilledDsImage(0x20000, 0x9000, 0x00, 0x00, 3);
  ASSERT_TRUE(WriteFileBytes(input, image));
  const std::string output = folder + "\\game_Trim.nds";
  const std::string working = TemporaryPath(output);
  Bytes before;
  ASSERT_TRUE(ReadFileBytes(planted, before));
  ASSERT_TRUE(MoveFileA(planted.c_str(), working.c_str())) << GetLastError();
  Trimmer trimmer(SharedFiles());
  TrimRequest request;
  request.kind = ImageKind::Nds;
  request.input = input;
  request.output = output;
  TrimReport report;
  const Fault fault = trimmer.Trim(request, report);
  const bool movedBack = MoveFileA(working.c_str(), planted.c_str());
  EXPECT_EQ(fault, ImageFault::InTheWay);
  EXPECT_EQ(DescribeOutputFault(SharedFiles(), fault, output), "a file that is not ours is in the way: " + working);
  EXPECT_TRUE(movedBack);
  EXPECT_TRUE(HoldsBytes(planted, before));
  EXPECT_EQ(GetFileAttributesA(output.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
