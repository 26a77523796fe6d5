// romtrim-cli.exe as a console process under Wine, on real files through its wide
// back end: each command once, the JSON, and the exit statuses; names the ANSI code
// page cannot hold and paths past MAX_PATH, on the command line and found by -r.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/Links.h"
#include "common/Scratch.h"
#include "core/SafeOutput.h"

namespace {

struct ExeRun {
  DWORD status = 0xFFFFFFFF;
  std::string out;
};

std::string CliPath() {
  std::string path = std::getenv("ROMTRIM_CLI") ? std::getenv("ROMTRIM_CLI") : "";
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::wstring Wide(const std::string& text, UINT codePage) {
  std::wstring wide(text.size() + 1, L'\0');
  const int count = MultiByteToWideChar(codePage, 0, text.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
  wide.resize(count > 0 ? static_cast<size_t>(count) - 1 : 0);
  return wide;
}

// Runs the program in folder with stdout and stderr both in one file, or stdout into
// report when one is given. args are UTF-8 and reach the program through the wide
// calls, as Explorer or a console hands them.
ExeRun RunCli(const std::string& args, const ScratchFolder& folder, HANDLE report = INVALID_HANDLE_VALUE) {
  ExeRun run;
  const std::string outPath = folder / "out.log";
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return run;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = report != INVALID_HANDLE_VALUE ? report : out;
  startup.hStdError = out;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process = {};
  std::wstring command = Wide("\"" + CliPath() + "\" " + args, CP_UTF8);
  if (CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, Wide(folder.path(), CP_ACP).c_str(),
                     &startup, &process)) {
    WaitForSingleObject(process.hProcess, 120000);
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(out);
  run.out = Slurp(outPath);
  DeleteFileA(outPath.c_str());
  return run;
}

Bytes DsImage() {
  Bytes image = Pattern(0x20000, 4);
  std::fill(image.begin() + 0x9000, image.end(), 0xFF);
  PutU32(image, 0x80, 0x9000);
  image[0x12] = 0;
  image[0x14] = 0;  // 128 KiB
  SealDsHeader(image);
  return image;
}

bool Holds(const std::string& path, const Bytes& expected) {
  Bytes actual;
  return ReadFileBytes(path, actual) && actual == expected;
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
  EXPECT_TRUE(Holds(dir / "a_Trim.nds", Bytes(ds.begin(), ds.begin() + 0x9000)));
  EXPECT_TRUE(Holds(dir / "b_Trim.gba", Bytes(gba.begin(), gba.begin() + 5120)));
  EXPECT_NE(run.out.find("2 images (2 trimmed)"), std::string::npos) << run.out;

  run = RunCli("trim a.nds", dir);  // the output is there now
  EXPECT_EQ(run.status, 1u);
  EXPECT_NE(run.out.find("romtrim: a.nds: output exists"), std::string::npos) << run.out;

  run = RunCli("restore -i a_Trim.nds", dir);
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_TRUE(Holds(dir / "a_Trim.nds", ds));

  run = RunCli("restore --fill 12 .", dir);
  EXPECT_EQ(run.status, 2u);
  EXPECT_NE(run.out.find("usage: romtrim"), std::string::npos) << run.out;

  // This build reads no DAT, and says so before it touches an image.
  ASSERT_TRUE(WriteFileBytes(dir / "x.dat", Bytes{'<', 'd', '/', '>'}));
  for (const char* args : {"verify --dat x.dat .", "trim --dat x.dat -i a_Trim.nds"}) {
    run = RunCli(args, dir);
    EXPECT_EQ(run.status, 2u) << args;
    EXPECT_EQ(
        run.out.rfind("romtrim: this build has no verify: it was made without an XML library to read DAT files", 0), 0u)
        << args << ": " << run.out;
  }
  EXPECT_TRUE(Holds(dir / "a_Trim.nds", ds));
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
    EXPECT_TRUE(Holds(c.target, before));
    EXPECT_FALSE(PathExists(c.folder + "\\a.nds"));
  }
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

}  // namespace
