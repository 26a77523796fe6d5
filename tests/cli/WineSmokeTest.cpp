// romtrim-cli.exe as a console process under Wine, on real files through the Win32
// back end: each command once, the JSON, and the exit statuses.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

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

// Runs the program in folder with stdout and stderr both in one file.
ExeRun RunCli(const std::string& args, const ScratchFolder& folder) {
  ExeRun run;
  const std::string outPath = folder / "out.log";
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return run;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = out;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process = {};
  std::string command = "\"" + CliPath() + "\" " + args;
  if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, folder.path().c_str(), &startup,
                     &process)) {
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

}  // namespace
