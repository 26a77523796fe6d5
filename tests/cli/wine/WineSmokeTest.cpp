// romtrim-cli.exe as a console process under Wine, on real files through its wide
// back end: each command once, the JSON, and the exit statuses; names the ANSI code
// page cannot hold and paths past MAX_PATH, on the command line and found by -r.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "DatRuns.h"
#include "WineCli.h"
#include "core/output/SafeOutput.h"
#include "support/Images.h"
#include "support/Links.h"
#include "support/Scratch.h"
#include "support/TestFiles.h"

using namespace romtrim;

namespace {

Bytes DsImage() {
  Bytes image = Pattern(0x20000, 4);
  std::fill(image.begin() + 0x9000, image.end(), 0xFF);
  PutU32(image, 0x80, 0x9000);
  image[0x12] = 0;
  image[0x14] = 0;  // 128 KiB
  SealDsHeader(image);
  return image;
}

TEST(WineCli, EachCommandOnRealFiles) {
  ASSERT_FALSE(CliPath().empty()) << "ROMTRIM_CLI names no program";
  ScratchFolder dir;
  const Bytes ds = DsImage();
  Bytes gba = Pattern(0x8000, 5);
  std::fill(gba.begin() + 5000, gba.end(), 0x00);
  ASSERT_TRUE(WriteFileBytes(dir / "a.nds", ds));
  ASSERT_TRUE(WriteFileBytes(dir / "b.gba", gba));

  ExeRun run = RunCli("check --json .", dir);
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_NE(run.out.find(R"("kept":36864,"action":"would trim")"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(R"({"summary":{"command":"check","images":2,"would_trim":2)"), std::string::npos) << run.out;

  run = RunCli("trim -j 2 .", dir);
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_TRUE(HoldsBytes(dir / "a_Trim.nds", Bytes(ds.begin(), ds.begin() + 0x9000)));
  EXPECT_TRUE(HoldsBytes(dir / "b_Trim.gba", Bytes(gba.begin(), gba.begin() + 5120)));
  EXPECT_NE(run.out.find("2 images (2 trimmed)"), std::string::npos) << run.out;

  run = RunCli("trim a.nds", dir);  // the output is there now, as this trim would write it
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_NE(run.out.find("1 image (1 up to date)"), std::string::npos) << run.out;
  ASSERT_TRUE(WriteFileBytes(dir / "a_Trim.nds", Bytes(100, 0xEE)));
  run = RunCli("trim a.nds", dir);
  EXPECT_EQ(run.status, 1u);
  EXPECT_NE(run.out.find("romtrim: a_Trim.nds: output exists (use -f to replace it)"), std::string::npos) << run.out;

  // Windows' own words for a file that may not be written; in place it is the image.
  ASSERT_TRUE(SetFileAttributesA((dir / "a_Trim.nds").c_str(), FILE_ATTRIBUTE_HIDDEN));
  run = RunCli("trim -f a.nds", dir);
  EXPECT_EQ(run.status, 1u);
  EXPECT_NE(run.out.find("romtrim: a.nds: the output is read-only, hidden or system"), std::string::npos) << run.out;
  // The image itself again, to be refused in place for its attribute alone.
  ASSERT_TRUE(SetFileAttributesA((dir / "a_Trim.nds").c_str(), FILE_ATTRIBUTE_NORMAL));
  ASSERT_EQ(RunCli("trim -f a.nds", dir).status, 0u);
  ASSERT_TRUE(SetFileAttributesA((dir / "a_Trim.nds").c_str(), FILE_ATTRIBUTE_HIDDEN));
  run = RunCli("restore -i a_Trim.nds", dir);
  EXPECT_EQ(run.status, 1u);
  EXPECT_NE(run.out.find("romtrim: a_Trim.nds: the image is read-only, hidden or system"), std::string::npos)
      << run.out;
  ASSERT_TRUE(SetFileAttributesA((dir / "a_Trim.nds").c_str(), FILE_ATTRIBUTE_NORMAL));

  // Output folders made (the wide back end's MakeFolder), the tree below a folder mirrored.
  ASSERT_TRUE(CreateDirectoryA((dir / "tree").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((dir / "tree/usa").c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(dir / "tree/usa/game.dsi", ds));
  ASSERT_TRUE(WriteFileBytes(dir / "tree/top.gba", gba));
  run = RunCli("trim -r -o out\\new tree", dir);
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_TRUE(HoldsBytes(dir / "out/new/usa/game.dsi", Bytes(ds.begin(), ds.begin() + 0x9000)));
  EXPECT_TRUE(HoldsBytes(dir / "out/new/top.gba", Bytes(gba.begin(), gba.begin() + 5120)));
  run = RunCli("trim -r -o out\\new tree", dir);
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_NE(run.out.find("2 images (2 up to date)"), std::string::npos) << run.out;

  run = RunCli("restore -i a_Trim.nds", dir);
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_TRUE(HoldsBytes(dir / "a_Trim.nds", ds));

  // --progress draws off a console too: plain lines, no carriage return.
  run = RunCli("check --progress --no-verify a_Trim.nds b.gba", dir);
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_NE(run.out.find("/2 images, "), std::string::npos) << run.out;
  for (size_t at = run.out.find('\r'); at != std::string::npos; at = run.out.find('\r', at + 1))
    EXPECT_EQ(run.out.compare(at, 2, "\r\n"), 0) << "a carriage return in the line: " << run.out;

  run = RunCli("restore --fill 12 .", dir);
  EXPECT_EQ(run.status, 2u);
  EXPECT_NE(run.out.find("usage: romtrim"), std::string::npos) << run.out;
}

// No input is ever another job's output: by its name (its case folded, as Windows
// compares names) or through a hard link, that job fails and the other input keeps
// every byte, trimmed as itself.
TEST(WineCli, NoInputIsAnotherJobsOutput) {
  ScratchFolder dir;
  const Bytes ds = DsImage();
  Bytes other = ds;
  other[0x200] ^= 0x55;  // past the header: another image of the same shape
  const struct {
    const char* args;
    const char* kept;  // the other input
    const char* err;
    const char* trimmedAs;  // where its trim goes
  } cases[] = {
      {"trim -f a.nds a_Trim.nds", "a_Trim.nds", "romtrim: a.nds: the output is another input: a_Trim.nds",
       "a_Trim_Trim.nds"},
      {"trim -f -j 4 a.nds A_TRIM.NDS", "a_Trim.nds", "romtrim: a.nds: the output is another input: A_TRIM.NDS",
       "A_TRIM_Trim.NDS"},
      {"trim -f a.nds k.nds", "k.nds", "romtrim: a.nds: the output is another input: k.nds", "k_Trim.nds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    for (const std::string& name : dir.List()) DeleteFileA((dir / name).c_str());
    ASSERT_TRUE(WriteFileBytes(dir / "a.nds", ds));
    ASSERT_TRUE(WriteFileBytes(dir / c.kept, other));
    if (std::string(c.kept) == "k.nds") {
      ASSERT_TRUE(CreateHardLinkA((dir / "a_Trim.nds").c_str(), (dir / "k.nds").c_str(), nullptr));
    }
    const ExeRun run = RunCli(c.args, dir);
    EXPECT_EQ(run.status, 1u) << run.out;
    EXPECT_NE(run.out.find(c.err), std::string::npos) << run.out;
    EXPECT_TRUE(HoldsBytes(dir / c.kept, other));
    EXPECT_TRUE(HoldsBytes(dir / "a.nds", ds));
    EXPECT_TRUE(HoldsBytes(dir / c.trimmedAs, Bytes(other.begin(), other.begin() + 0x9000)));
  }
}

// A report that cannot be written (stdout a file opened for reading only: every write
// fails) is no success, in text and in JSON, though the image itself was fine.
// What is at the working file's name and is not provably our own plain file is left as
// it is, and so is every file it leads to: a host link into another folder (which Wine
// shows as a plain file), another user's file (test.sh leaves one of root's in
// ROMTRIM_SHARED_UNIX).
TEST(WineCli, WhatIsNotOursAtTheWorkingNameIsLeftAlone) {
  ScratchFolder dir;
  ScratchFolder out;
  ScratchFolder elsewhere;
  ASSERT_TRUE(WriteFileBytes(dir / "a.nds", DsImage()));
  const Bytes kept = Pattern(0x2345, 8);
  ASSERT_TRUE(WriteFileBytes(elsewhere / "kept.doc", kept));
  const char* shared = std::getenv("ROMTRIM_SHARED_UNIX");
  std::string sharedFolder = shared && *shared ? std::string("Z:") + shared : "";
  std::replace(sharedFolder.begin(), sharedFolder.end(), '/', '\\');
  struct Case {
    const char* name;
    std::string folder;  // the output folder (-o)
    std::string target;  // what the working name is made from
    bool link;
  } cases[] = {
      {"a host link into another folder", out.path(), elsewhere / "kept.doc", true},
      {"another user's file", sharedFolder, sharedFolder + "\\planted.doc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.folder.empty() || (c.link && !CanMakeHostLinks())) continue;  // nothing to plant here
    const std::string working = c.folder + "\\" + WorkingFileName("a.nds", true);
    Bytes before;
    ASSERT_TRUE(ReadFileBytes(c.target, before));
    ASSERT_TRUE(c.link ? MakeHostLink(c.target, working) : MoveFileA(c.target.c_str(), working.c_str()) != 0);
    const ExeRun run = RunCli("trim -o \"" + c.folder + "\" a.nds", dir);
    EXPECT_TRUE(c.link ? RemoveHostLink(working) : MoveFileA(working.c_str(), c.target.c_str()) != 0);
    EXPECT_EQ(run.status, 1u) << run.out;
    EXPECT_NE(run.out.find("romtrim: a.nds: a file that is not ours is in the way: " + working + "\r\n"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(HoldsBytes(c.target, before));
    EXPECT_FALSE(PathExists(c.folder + "\\a.nds"));
  }
}

// A host link to a file, met in a folder, is not followed, as natively: Wine lists it as
// a plain file, yet neither a cut in place nor a restore reaches the file it leads to.
TEST(WineCli, ALinkMetInAFolderIsNotFollowed) {
  if (!CanMakeHostLinks()) GTEST_SKIP() << "no host links here";
  ScratchFolder dir;
  const Bytes ds = DsImage();
  ASSERT_TRUE(CreateDirectoryA((dir / "r").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((dir / "B").c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(dir / "B\\b.nds", ds));
  ASSERT_TRUE(MakeHostLink(dir / "B\\b.nds", dir / "r\\l.nds"));
  for (const char* args : {"trim -i r", "trim -i -r r", "restore -i -r r", "trim r"}) {
    SCOPED_TRACE(args);
    const ExeRun run = RunCli(args, dir);
    EXPECT_EQ(run.status, 1u) << run.out;
    EXPECT_NE(run.out.find("romtrim: r\\l.nds: skipped: a link (named links are followed; links met in a folder are "
                           "not)\r\n"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(HoldsBytes(dir / "B\\b.nds", ds));
  }
  EXPECT_FALSE(PathExists(dir / "r\\l_Trim.nds"));
  EXPECT_TRUE(RemoveHostLink(dir / "r\\l.nds"));
}

// An image another program reads is read by this one too (a second check while the
// first reads); only a cut in place needs it alone, and is refused meanwhile.
TEST(WineCli, AnImageBeingReadIsReadAgainButNotCut) {
  ScratchFolder dir;
  const Bytes ds = DsImage();
  ASSERT_TRUE(WriteFileBytes(dir / "a.nds", ds));
  const HANDLE reader = CreateFileA((dir / "a.nds").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  ExeRun run = RunCli("check a.nds", dir);
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_NE(run.out.find("1 image (1 would trim)"), std::string::npos) << run.out;
  run = RunCli("trim a.nds", dir);
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_TRUE(HoldsBytes(dir / "a_Trim.nds", Bytes(ds.begin(), ds.begin() + 0x9000)));
  run = RunCli("trim -i a.nds", dir);
  EXPECT_EQ(run.status, 1u) << run.out;
  CloseHandle(reader);
  EXPECT_TRUE(HoldsBytes(dir / "a.nds", ds));
}

// A failure of the output checks says the system's reason: an output another program
// holds, and a dangling host link at the working name (which opens as nothing).
TEST(WineCli, AnOutputThatCannotBeUsedSaysWhy) {
  ScratchFolder dir;
  ASSERT_TRUE(WriteFileBytes(dir / "in.nds", DsImage()));
  ASSERT_TRUE(WriteFileBytes(dir / "in_Trim.nds", Bytes(100, 0xEE)));
  {
    HeldOpen held(dir / "in_Trim.nds");
    ASSERT_TRUE(held.ok());
    const ExeRun run = RunCli("trim -f in.nds", dir);
    EXPECT_EQ(run.status, 1u) << run.out;
    EXPECT_NE(run.out.find("romtrim: in.nds: the output could not be written: Sharing violation\r\n"),
              std::string::npos)
        << run.out;
  }
  EXPECT_TRUE(HoldsBytes(dir / "in_Trim.nds", Bytes(100, 0xEE)));
  if (!CanMakeHostLinks()) return;
  // Its target removed after it is made: Wine lists no dangling link, so none is seen.
  const std::string working = dir / WorkingFileName("in_Trim.nds", true);
  ASSERT_TRUE(WriteFileBytes(dir / "gone.nds", Bytes{1}));
  ASSERT_TRUE(MakeHostLink(dir / "gone.nds", working));
  ASSERT_TRUE(DeleteFileA((dir / "gone.nds").c_str()));
  const ExeRun run = RunCli("trim -f in.nds", dir);
  EXPECT_EQ(run.status, 1u) << run.out;
  EXPECT_NE(run.out.find("romtrim: in.nds: a file that is not ours is in the way: .\\" +
                         WorkingFileName("in_Trim.nds", true) + "\r\n"),
            std::string::npos)
      << run.out;
  EXPECT_FALSE(PathExists(dir / "gone.nds"));
  EXPECT_TRUE(HoldsBytes(dir / "in_Trim.nds", Bytes(100, 0xEE)));
  ASSERT_TRUE(WriteFileBytes(dir / "gone.nds", Bytes{1}));  // seen again, then removed
  EXPECT_TRUE(RemoveHostLink(working));
}

TEST(WineCli, AReportThatDoesNotReachStdoutIsNoSuccess) {
  ScratchFolder dir;
  ASSERT_TRUE(WriteFileBytes(dir / "a.nds", DsImage()));
  ASSERT_TRUE(WriteFileBytes(dir / "report.txt", Bytes()));
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  const HANDLE readOnly = CreateFileA((dir / "report.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inherit, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
  for (const char* args : {"check a.nds", "check --json a.nds"}) {
    SCOPED_TRACE(args);
    const ExeRun run = RunCli(args, dir, readOnly);
    EXPECT_EQ(run.status, 1u) << run.out;
    EXPECT_EQ(run.out.rfind("romtrim: writing the report failed: ", 0), 0u) << run.out;
  }
  CloseHandle(readOnly);
}

// Reads the first bytes of the pipe, as head -1 does, then closes it.
DWORD WINAPI ReadOnceAndClose(void* pipe) {
  char line[64];
  DWORD got = 0;
  ReadFile(static_cast<HANDLE>(pipe), line, sizeof line, &got, nullptr);
  CloseHandle(static_cast<HANDLE>(pipe));
  return 0;
}

// A reader that goes away, at once or after the first line: every command ends quietly
// with 1 (the pipe's ERROR_NO_DATA or ERROR_BROKEN_PIPE told as a reader gone, never
// "Invalid argument"), and starts no image after.
TEST(WineCli, AReaderThatStopsEarlyEndsTheRunQuietly) {
  ScratchFolder dir;
  ASSERT_TRUE(CreateDirectoryA((dir / "in").c_str(), nullptr));
  // Enough small images that the report overflows the pipe's buffer.
  Bytes gba = Pattern(0x800, 3);
  std::fill(gba.begin() + 0x400, gba.end(), 0xFF);
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(WriteFileBytes(dir / ("in\\" + std::to_string(1000 + i) + ".gba"), gba));
  for (bool atOnce : {true, false}) {
    for (const char* args : {"check in", "check --json in", "trim --json -j 1 -o out in"}) {
      SCOPED_TRACE(std::string(args) + (atOnce ? ", closed at once" : ", closed after a read"));
      CreateDirectoryA((dir / "out").c_str(), nullptr);
      SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
      HANDLE reader = nullptr, writer = nullptr;
      ASSERT_TRUE(CreatePipe(&reader, &writer, &inherit, 0));
      SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
      HANDLE thread = nullptr;
      if (atOnce)
        CloseHandle(reader);
      else
        thread = CreateThread(nullptr, 0, ReadOnceAndClose, reader, 0, nullptr);
      const ExeRun run = RunCli(args, dir, writer);
      CloseHandle(writer);
      if (thread) {
        WaitForSingleObject(thread, 10000);
        CloseHandle(thread);
      }
      EXPECT_EQ(run.status, 1u);
      EXPECT_EQ(run.out, "");  // stderr
      int outputs = 0;
      WIN32_FIND_DATAA found;
      const HANDLE search = FindFirstFileA((dir / "out\\*.gba").c_str(), &found);
      for (bool more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &found)) {
        ++outputs;
        DeleteFileA((dir / ("out\\" + std::string(found.cFileName))).c_str());
      }
      if (search != INVALID_HANDLE_VALUE) FindClose(search);
      // A closed reader is found at the first lines written: a worker may have gone on
      // to a few more images by then, never to the whole folder.
      if (atOnce) EXPECT_LT(outputs, 100);
      EXPECT_LT(outputs, 400);
    }
  }
}

// Files whose names the ANSI code page cannot hold, under the scratch folder: written
// and read by their wide names, the long ones in the extended form.
class WideTree {
 public:
  explicit WideTree(const ScratchFolder& root) : m_root(Wide(root.path(), CP_ACP)) {}
  ~WideTree() {
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
      if (!DeleteFileW(it->c_str())) RemoveDirectoryW(it->c_str());
  }
  WideTree(const WideTree&) = delete;
  WideTree& operator=(const WideTree&) = delete;

  // The full path of a name under the root; UTF-8 in, extended UTF-16 out.
  std::wstring Path(const std::string& name) const { return L"\\\\?\\" + m_root + L"\\" + Wide(name, CP_UTF8); }
  bool Folder(const std::string& name) {
    m_made.push_back(Path(name));
    return CreateDirectoryW(m_made.back().c_str(), nullptr) != 0;
  }
  bool Write(const std::string& name, const Bytes& bytes) {
    m_made.push_back(Path(name));
    const HANDLE file = CreateFileW(m_made.back().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    const bool written =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) && put == bytes.size();
    CloseHandle(file);
    return written;
  }
  // Whether the file holds exactly bytes; a written output is removed with the tree.
  bool Holds(const std::string& name, const Bytes& bytes) {
    m_made.push_back(Path(name));
    const HANDLE file =
        CreateFileW(m_made.back().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    Bytes actual(bytes.size() + 1);
    DWORD got = 0;
    const bool read = ReadFile(file, actual.data(), static_cast<DWORD>(actual.size()), &got, nullptr);
    CloseHandle(file);
    return read && got == bytes.size() && std::equal(bytes.begin(), bytes.end(), actual.begin());
  }

 private:
  std::wstring m_root;
  std::vector<std::wstring> m_made;  // in the order made: removed the other way round
};

// In JSON a path's backslashes are doubled.
std::string InJson(std::string path) {
  for (size_t at = 0; (at = path.find('\\', at)) != std::string::npos; at += 2) path.insert(at, 1, '\\');
  return "\"" + path + "\"";
}

TEST(WineCli, NamesTheCodePageCannotHold) {
  ASSERT_EQ(GetACP(), 1252u) << "the case is one of names outside the ANSI code page 1252";
  ScratchFolder dir;
  WideTree tree(dir);
  const Bytes ds = DsImage();
  const Bytes trimmed(ds.begin(), ds.begin() + 0x9000);
  ASSERT_TRUE(tree.Folder("ゲーム"));
  ASSERT_TRUE(tree.Write("ゲーム\\ポケモン.nds", ds));
  ASSERT_TRUE(tree.Write("ゲーム\\Ωmega.nds", ds));

  ExeRun run = RunCli("check --json ゲーム", dir);  // a folder named on the command line
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_NE(run.out.find(R"({"path":)" + InJson("ゲーム\\Ωmega.nds")), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(R"({"path":)" + InJson("ゲーム\\ポケモン.nds")), std::string::npos) << run.out;

  run = RunCli("trim --json -r .", dir);  // found by the walk
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_NE(run.out.find(R"("output":)" + InJson(".\\ゲーム\\ポケモン_Trim.nds")), std::string::npos) << run.out;
  EXPECT_TRUE(tree.Holds("ゲーム\\ポケモン_Trim.nds", trimmed));
  EXPECT_TRUE(tree.Holds("ゲーム\\Ωmega_Trim.nds", trimmed));

  run = RunCli("restore -i \"ゲーム\\Ωmega_Trim.nds\"", dir);  // a file named on the command line
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_NE(run.out.find("ゲーム\\Ωmega_Trim.nds"), std::string::npos) << run.out;
  EXPECT_TRUE(tree.Holds("ゲーム\\Ωmega_Trim.nds", ds));
}

// Two files of a Linux folder whose names differ only in case (Wine keeps the host's
// names) are two inputs, each its own file: both are checked, and the second trim,
// whose output name folds as the first's, fails saying so.
TEST(WineCli, TwoFilesWhoseNamesFoldAlikeAreTwoInputs) {
  const struct {
    const char* first;
    const char* second;
  } cases[] = {{"a.nds", "A.NDS"}, {"\u0436.nds", "\u0416.nds"}, {"\u03c9.nds", "\u03a9.nds"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    ScratchFolder dir;
    const Bytes first = DsImage();
    Bytes second = first;
    second[0x200] ^= 0x5A;
    WideTree tree(dir);
    ASSERT_TRUE(tree.Write(c.first, first));
    // Named by the host: Wine's own create would find the first file.
    ASSERT_TRUE(WriteFileBytes(dir / "second.tmp", second));
    ASSERT_TRUE(RenameOnHost(dir.path(), "second.tmp", c.second));
    const std::string both = std::string("\"") + c.first + "\" \"" + c.second + "\"";
    // check takes both, and tells trim's own refusal of the second.
    ExeRun run = RunCli("check " + both, dir);
    EXPECT_EQ(run.status, 0u) << run.out;
    EXPECT_NE(run.out.find("2 images (1 would trim, 1 would fail)"), std::string::npos) << run.out;
    run = RunCli("check .", dir);
    EXPECT_NE(run.out.find("2 images (1 would trim, 1 would fail)"), std::string::npos) << run.out;
    run = RunCli("trim " + both, dir);
    EXPECT_EQ(run.status, 1u) << run.out;
    EXPECT_NE(run.out.find(std::string("romtrim: ") + c.second + ": another input has the same output: " + c.first),
              std::string::npos)
        << run.out;
    const std::string output = std::string(c.first).insert(std::string(c.first).size() - 4, "_Trim");
    EXPECT_TRUE(tree.Holds(output, Bytes(first.begin(), first.begin() + 0x9000)));
    // Each by its exact name, which Wine finds before any other spelling.
    EXPECT_TRUE(DeleteFileW(tree.Path(output).c_str()));
    EXPECT_TRUE(DeleteFileW(tree.Path(c.second).c_str()));
  }
}

// Names that differ only in a letter's case beyond ASCII (É and é) are one name to
// the file system: the second image of one output is refused before anything is
// written, and the first one's trim is what the output holds.
TEST(WineCli, NamesDifferingOnlyInCaseShareOneOutput) {
  ScratchFolder dir;
  WideTree tree(dir);
  ASSERT_TRUE(tree.Folder("a") && tree.Folder("b") && tree.Folder("out"));
  const Bytes first = DsImage();
  Bytes second = first;
  second[0x200] ^= 0x5A;  // past the header: another image of the same shape
  ASSERT_TRUE(tree.Write("a\\\u00c9t\u00e9.nds", first));
  ASSERT_TRUE(tree.Write("b\\\u00e9t\u00e9.nds", second));
  const ExeRun run = RunCli("trim -o out \"a\\\u00c9t\u00e9.nds\" \"b\\\u00e9t\u00e9.nds\"", dir);
  EXPECT_EQ(run.status, 1u) << run.out;
  EXPECT_NE(run.out.find("b\\\u00e9t\u00e9.nds: another input has the same output: a\\\u00c9t\u00e9.nds"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(tree.Holds("out\\\u00c9t\u00e9.nds", Bytes(first.begin(), first.begin() + 0x9000)));
}

TEST(WineCli, PathsPastMaxPath) {
  ScratchFolder dir;
  WideTree tree(dir);
  const Bytes ds = DsImage();
  std::string folder;
  for (const char* part : {"Ελληνικά", "ゲーム", "collection"}) {
    folder += (folder.empty() ? "" : "\\") + std::string(part) + std::string(100, 'x');
    ASSERT_TRUE(tree.Folder(folder));
  }
  const std::string image = folder + "\\game.nds";
  ASSERT_TRUE(tree.Write(image, ds));
  const std::string full = dir.path() + "\\" + image;
  ASSERT_GT(full.size(), 300u);

  ExeRun run = RunCli("trim --json \"" + full + "\"", dir);  // named by its full path
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_NE(run.out.find(R"({"path":)" + InJson(full)), std::string::npos) << run.out;
  EXPECT_TRUE(tree.Holds(folder + "\\game_Trim.nds", Bytes(ds.begin(), ds.begin() + 0x9000)));

  run = RunCli("check --json -r .", dir);  // found by the walk, named relative to the folder
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_NE(run.out.find(R"("images":2,"would_trim":1,"already_trimmed":1)"), std::string::npos) << run.out;

  run = RunCli("restore -i \"" + folder + "\\game_Trim.nds\"", dir);
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_TRUE(tree.Holds(folder + "\\game_Trim.nds", ds));
}

// A run with stdout and stderr apart, as the native tests see them; args quoted each.
ExeRun RunCliApart(const std::vector<std::string>& args, const ScratchFolder& folder, std::string& err) {
  const std::string reportPath = folder / "stdout.log";
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  const HANDLE report =
      CreateFileA(reportPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  std::string line;
  for (const std::string& arg : args) line += (line.empty() ? "\"" : " \"") + arg + "\"";
  ExeRun run = RunCli(line, folder, report);
  CloseHandle(report);
  err = run.out;
  run.out = Slurp(reportPath);
  DeleteFileA(reportPath.c_str());
  return run;
}

// A text as the Windows build writes it: each line ended by CR LF.
std::string CrLf(const std::string& text) {
  std::string lines;
  for (const char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return lines;
}

// -c: the image's bytes reach stdout exactly (no text mode's CR before each LF), the
// lines go to stderr, and the private folder in TEMP goes with the run.
TEST(WineCli, ToStdoutTheImageByteForByte) {
  ScratchFolder dir;
  const Bytes ds = DsImage();
  ASSERT_TRUE(WriteFileBytes(dir / "a.nds", ds));
  std::string err;
  const ExeRun run = RunCliApart({"trim", "-c", "a.nds"}, dir, err);
  EXPECT_EQ(run.status, 0u) << err;
  EXPECT_TRUE(run.out == std::string(ds.begin(), ds.begin() + 0x9000)) << run.out.size() << " bytes";
  EXPECT_NE(err.find("a.nds -> stdout\r\n"), std::string::npos) << err;
  char temp[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((std::string(temp) + "romtrim-*").c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE) << found.cFileName;
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

// The DAT commands answer as romtrim does natively (CliDatRunsTest.cpp), to the byte
// but for the line ends.
TEST(WineCli, DatRunsAnswerAsNatively) {
  ScratchFolder dir;
  ASSERT_TRUE(WriteDatFixtures(dir));
  for (const DatRun& expected : DatRuns()) {
    SCOPED_TRACE(expected.name);
    std::string err;
    const ExeRun run = RunCliApart(expected.args, dir, err);
    EXPECT_EQ(run.status, static_cast<DWORD>(expected.status));
    EXPECT_EQ(run.out, CrLf(expected.out));
    EXPECT_EQ(err, CrLf(expected.err));
  }
  for (const auto& [name, bytes] : DatRunOutputs()) EXPECT_TRUE(HoldsBytes(dir / name, bytes)) << name;
  for (const std::string& name : DatRunRefusals()) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
}

TEST(WineCli, ABrokenDatIsNamedWithItsLineAndColumnAsNatively) {
  ScratchFolder dir;
  ASSERT_TRUE(WriteDatFixtures(dir));
  for (const BrokenDat& dat : BrokenDats()) {
    SCOPED_TRACE(dat.text);
    ASSERT_TRUE(WriteFileBytes(dir / "bad.dat", Bytes(dat.text.begin(), dat.text.end())));
    std::string err;
    const ExeRun run = RunCliApart({"verify", "--dat", "all.dat", "--dat", "bad.dat", "ds.nds"}, dir, err);
    EXPECT_EQ(run.status, 2u);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(err, CrLf(dat.err));
  }
}

// A DAT whose file name the ANSI code page cannot hold is read by its wide name, and
// named so in its faults.
TEST(WineCli, ADatNamedOutsideTheCodePage) {
  ScratchFolder dir;
  ASSERT_TRUE(WriteDatFixtures(dir));
  WideTree tree(dir);
  Bytes names;
  ASSERT_TRUE(ReadFileBytes(dir / "names.dat", names));
  ASSERT_TRUE(tree.Write("ゲーム.dat", names));
  std::string err;
  ExeRun run = RunCliApart({"verify", "--json", "--dat", "ゲーム.dat", "named.nds"}, dir, err);
  EXPECT_EQ(run.status, 0u) << err;
  EXPECT_NE(run.out.find(R"x("game":"ポケモン (Japan)")x"), std::string::npos) << run.out;
  ASSERT_TRUE(tree.Write("Ωmega.dat", Bytes{'<', 'x', '>'}));
  run = RunCliApart({"verify", "--dat", "Ωmega.dat", "named.nds"}, dir, err);
  EXPECT_EQ(run.status, 2u);
  EXPECT_EQ(err, "romtrim: Ωmega.dat:1:3: the DAT is not valid XML: Start-end tags mismatch\r\n");
}

// A device is no DAT (NUL read as an empty file once); a named pipe is, read to its
// writer's end however slowly it comes.
TEST(WineCli, ADatFromAPipeIsReadAndADeviceRefused) {
  ScratchFolder dir;
  ASSERT_TRUE(WriteDatFixtures(dir));
  std::string err;
  ExeRun run = RunCliApart({"verify", "--dat", "NUL", "ds.nds"}, dir, err);
  EXPECT_EQ(run.status, 2u);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(err, "romtrim: NUL: the DAT could not be read: it is neither a regular file nor a pipe\r\n");

  const char* const pipeName = "\\\\.\\pipe\\romtrim-dat-test";
  const HANDLE pipe =
      CreateNamedPipeA(pipeName, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 1 << 16, 0, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  Bytes dat;
  ASSERT_TRUE(ReadFileBytes(dir / "all.dat", dat));
  std::thread writer([&] {
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
    const size_t half = dat.size() / 2;  // in two writes, the second late
    DWORD put = 0;
    WriteFile(pipe, dat.data(), static_cast<DWORD>(half), &put, nullptr);
    Sleep(200);
    WriteFile(pipe, dat.data() + half, static_cast<DWORD>(dat.size() - half), &put, nullptr);
    FlushFileBuffers(pipe);
    CloseHandle(pipe);  // the writer's end: the reader's is the pipe's end
  });
  run = RunCliApart({"verify", "--dat", pipeName, "ds.nds"}, dir, err);
  // A run that never opened the pipe leaves the writer waiting for its reader: this is one.
  const HANDLE late = CreateFileA(pipeName, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (late != INVALID_HANDLE_VALUE) CloseHandle(late);
  writer.join();
  EXPECT_EQ(run.status, 0u) << err;
  EXPECT_EQ(err, "");
  EXPECT_NE(run.out.find("DAT: Both Systems (1): 2 games"), std::string::npos) << run.out;
}

}  // namespace

namespace {

// The digest cache of the Windows build: a second verify answers the same; a byte
// changed with its times put back moves the change time, so it is hashed again; a
// file that is not a romtrim cache is told once and left as it is; the default one is
// under %LOCALAPPDATA%.
TEST(WineCli, TheDigestCacheAsNatively) {
  ScratchFolder dir;
  ASSERT_TRUE(WriteDatFixtures(dir));
  // What changed a moment ago is kept at once (the cache's settle time 0 ms), not after
  // two seconds.
  ASSERT_TRUE(SetEnvironmentVariableA("ROMTRIM_CACHE_TIMES", "0,5000"));
  const std::vector<std::string> verify = {"verify",  "--json",   "--dat",  "all.dat",
                                           "--cache", "c.sqlite", "ds.nds", "gba.gba"};
  std::string err;
  const ExeRun first = RunCliApart(verify, dir, err);
  EXPECT_EQ(err, "");
  EXPECT_NE(first.out.find(R"("path":"ds.nds","kind":"nds","size":131072,"action":"verified")"), std::string::npos)
      << first.out;
  EXPECT_TRUE(PathExists(dir / "c.sqlite"));
  const ExeRun second = RunCliApart(verify, dir, err);
  EXPECT_EQ(err, "");
  EXPECT_EQ(second.out, first.out);

  HANDLE file = CreateFileA((dir / "ds.nds").c_str(), GENERIC_READ | GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME created, accessed, written;
  ASSERT_TRUE(GetFileTime(file, &created, &accessed, &written));
  OVERLAPPED at = {};
  at.Offset = 0x1000;
  DWORD put = 0;
  ASSERT_TRUE(WriteFile(file, "\x5a", 1, &put, &at));
  ASSERT_TRUE(SetFileTime(file, &created, &accessed, &written));
  CloseHandle(file);
  const ExeRun changed = RunCliApart(verify, dir, err);
  EXPECT_EQ(err, "");
  EXPECT_NE(changed.out.find(R"("path":"ds.nds","kind":"nds","size":131072,"action":"unknown")"), std::string::npos)
      << changed.out;

  const std::string garbage(4096, 'x');
  ASSERT_TRUE(WriteFileBytes(dir / "bad.sqlite", Bytes(garbage.begin(), garbage.end())));
  const std::vector<std::string> damaged = {"verify", "--json", "--dat", "all.dat", "--cache", "bad.sqlite", "gba.gba"};
  const ExeRun told = RunCliApart(damaged, dir, err);
  EXPECT_EQ(err, "romtrim: the digest cache is not used: bad.sqlite is not a romtrim cache\r\n");
  EXPECT_EQ(told.status, 0u);
  EXPECT_TRUE(HoldsBytes(dir / "bad.sqlite", Bytes(garbage.begin(), garbage.end())));
  EXPECT_FALSE(PathExists(dir / "bad.sqlite.damaged"));

  const char* local = std::getenv("LOCALAPPDATA");
  ASSERT_NE(local, nullptr);
  RunCliApart({"verify", "--dat", "all.dat", "gba.gba"}, dir, err);
  EXPECT_EQ(err, "");
  EXPECT_TRUE(PathExists(std::string(local) + "\\romtrim\\digests.sqlite"));
  SetEnvironmentVariableA("ROMTRIM_CACHE_TIMES", nullptr);
}

// The fixdat of the Windows build is an output as natively (CliFixDatTest.cpp): an
// existing file replaced only with -f, never a read-only one, never the cache by another
// case of its name; a folder takes one fixdat per DAT; none once the report's reader is
// gone. A host link at its name is refused, and the file it leads to keeps every byte.
TEST(WineCli, TheFixDatIsAnOutputAsNatively) {
  ScratchFolder dir;
  ScratchFolder elsewhere;
  ASSERT_TRUE(WriteDatFixtures(dir));
  const Bytes old(5, 'f');
  const Bytes kept = Pattern(0x345, 8);
  ASSERT_TRUE(WriteFileBytes(elsewhere / "kept.doc", kept));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* err;  // empty: written
  };
  const std::vector<Case> cases = {
      {"a file, not forced",
       {},
       "romtrim: fix.xml: the fixdat cannot be written: output exists (use -f to replace it)"},
      {"a file, forced", {"-f"}, ""},
      {"a read-only file, forced",
       {"-f"},
       "romtrim: fix.xml: the fixdat cannot be written: the output is read-only, hidden or system"},
      {"a folder, forced", {"-f"}, ""},  // it takes the DAT's own fixdat
      {"the cache by another case",
       {"-f", "--cache", "FIX.XML"},
       "romtrim: fix.xml: --fixdat would write over the digest cache: FIX.XML"},
      // The back end sees a host link for what it is (WideFolder): refused, as natively.
      {"a host link, forced",
       {"-f"},
       "romtrim: fix.xml: the fixdat cannot be written: the output is a link (name the file it leads to)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    const std::string at = dir / "fix.xml";
    if (name == "a folder, forced") {
      ASSERT_TRUE(CreateDirectoryA(at.c_str(), nullptr));
    } else if (name == "a host link, forced") {
      if (!CanMakeHostLinks()) continue;
      ASSERT_TRUE(MakeHostLink(elsewhere / "kept.doc", at));
    } else {
      ASSERT_TRUE(WriteFileBytes(at, old));
      if (name == "a read-only file, forced") {
        ASSERT_TRUE(SetReadOnly(at, true));
      }
    }
    std::vector<std::string> args = {"verify", "-q", "--dat", "status.dat", "--fixdat", "fix.xml"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (c.args.size() < 2) args.push_back("--no-cache");
    args.push_back("ds.nds");
    std::string err;
    const ExeRun run = RunCliApart(args, dir, err);
    if (*c.err) {
      EXPECT_EQ(run.status, 2u);
      EXPECT_EQ(err, c.err + std::string("\r\n"));
      if (name != "a host link, forced") {
        EXPECT_TRUE(HoldsBytes(at, old));
      }
    } else {
      EXPECT_EQ(run.status, 0u) << err;
      EXPECT_EQ(err, "");
      Bytes fixdat;
      ASSERT_TRUE(ReadFileBytes(name == "a folder, forced" ? at + "\\Status (missing).dat" : at, fixdat));
      EXPECT_NE(std::string(fixdat.begin(), fixdat.end()).find("<game name=\"Never Seen\">"), std::string::npos);
    }
    EXPECT_TRUE(HoldsBytes(elsewhere / "kept.doc", kept));
    SetReadOnly(at, false);
    if (name == "a host link, forced")
      EXPECT_TRUE(RemoveHostLink(at));
    else
      RemoveTree(at);
  }
  // The report's reader gone: the run is cut short, and FILE stays as it was.
  ASSERT_TRUE(WriteFileBytes(dir / "fix.xml", old));
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE reader = nullptr, writer = nullptr;
  ASSERT_TRUE(CreatePipe(&reader, &writer, &inherit, 0));
  CloseHandle(reader);
  const ExeRun run = RunCli("verify -f --no-cache --dat status.dat --fixdat fix.xml ds.nds", dir, writer);
  CloseHandle(writer);
  EXPECT_EQ(run.status, 1u);
  EXPECT_EQ(run.out, "romtrim: fix.xml: no fixdat written: the run did not finish\r\n");  // stderr
  EXPECT_TRUE(HoldsBytes(dir / "fix.xml", old));
}

}  // namespace
