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

#include "common/Scratch.h"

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

  // Windows' own words for a file that may not be written; in place it is the image.
  ASSERT_TRUE(SetFileAttributesA((dir / "a_Trim.nds").c_str(), FILE_ATTRIBUTE_HIDDEN));
  run = RunCli("trim -f a.nds", dir);
  EXPECT_EQ(run.status, 1u);
  EXPECT_NE(run.out.find("romtrim: a.nds: the output is read-only, hidden or system"), std::string::npos) << run.out;
  run = RunCli("restore -i a_Trim.nds", dir);
  EXPECT_EQ(run.status, 1u);
  EXPECT_NE(run.out.find("romtrim: a_Trim.nds: the image is read-only, hidden or system"), std::string::npos)
      << run.out;
  ASSERT_TRUE(SetFileAttributesA((dir / "a_Trim.nds").c_str(), FILE_ATTRIBUTE_NORMAL));

  run = RunCli("restore -i a_Trim.nds", dir);
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_TRUE(Holds(dir / "a_Trim.nds", ds));

  // --progress draws off a console too: plain lines, no carriage return.
  run = RunCli("check --progress --no-verify a_Trim.nds b.gba", dir);
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_NE(run.out.find("/2 images, "), std::string::npos) << run.out;
  for (size_t at = run.out.find('\r'); at != std::string::npos; at = run.out.find('\r', at + 1))
    EXPECT_EQ(run.out.compare(at, 2, "\r\n"), 0) << "a carriage return in the line: " << run.out;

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
