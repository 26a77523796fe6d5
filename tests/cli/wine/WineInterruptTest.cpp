// Ctrl-C reaching romtrim-cli.exe through its console under Wine, in the middle of a
// large restore: no working file is left, an input padded in place is cut back, and
// the run ends with the summary so far and 130. A process started from a pipe has no
// console under Wine: the test makes one of its own, runs the program on it, and sends
// the event to every process on it (itself ignoring it).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "WineCli.h"
#include "support/Images.h"
#include "support/Scratch.h"

namespace {

uint64_t LengthOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool HasWorkingFile(const std::string& folder) {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((folder + "\\~RomTrim-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

// A console of this process's own for the time of one test.
class OwnConsole {
 public:
  OwnConsole() {
    FreeConsole();
    m_made = AllocConsole() != 0;
    m_error = GetLastError();
  }
  ~OwnConsole() {
    FreeConsole();
    SetConsoleCtrlHandler(nullptr, FALSE);
  }
  bool Made() const { return m_made; }
  DWORD Error() const { return m_error; }

 private:
  bool m_made = false;
  DWORD m_error = 0;
};

struct StoppedRun {
  bool ready = false;  // ready() held before the event was sent
  DWORD status = 0xFFFFFFFF;
  DWORD milliseconds = 0;  // from the event to the exit
  std::string log;         // stdout and stderr
};

// Runs romtrim-cli.exe args in folder on this process's console, sends Ctrl-C to the
// console once ready() holds, and waits for the exit.
StoppedRun RunAndCtrlC(const std::string& args, const ScratchFolder& folder, const std::function<bool()>& ready) {
  StoppedRun run;
  const std::string logPath = folder / "run.log";
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  const HANDLE log = CreateFileA(logPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  if (log == INVALID_HANDLE_VALUE) return run;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = log;
  startup.hStdError = log;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process = {};
  std::string command = "\"" + CliPath() + "\" " + args;
  if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, folder.path().c_str(), &startup,
                     &process)) {
    for (DWORD start = GetTickCount(); !(run.ready = ready()) && GetTickCount() - start < 30000;) Sleep(1);
    // Ignored here only now: a child inherits the ignoring, as a POSIX child does SIG_IGN.
    SetConsoleCtrlHandler(nullptr, TRUE);
    const DWORD sent = GetTickCount();
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    // Not stopped within a minute: ended, and the test fails on its status (9, not 130).
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 9);
    run.milliseconds = GetTickCount() - sent;
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(log);
  run.log = Slurp(logPath);
  DeleteFileA(logPath.c_str());
  return run;
}

// 4 MiB of a DS image on a 512 MiB chip: a restore writes 508 MiB of fill.
Bytes SmallImageOfALargeChip() { return FilledDsImage(4u << 20, 4u << 20, 0x00, 12); }

struct CtrlCCase {
  const char* name;
  const char* args;
  bool inPlace;
};

void PrintTo(const CtrlCCase& c, std::ostream* out) { *out << c.name; }

class WineCtrlC : public ::testing::TestWithParam<CtrlCCase> {};

TEST_P(WineCtrlC, StopsTheRestoreAndLeavesEveryFileAsItWas) {
  const CtrlCCase& c = GetParam();
  ScratchFolder dir;
  const Bytes image = SmallImageOfALargeChip();
  ASSERT_TRUE(WriteFileBytes(dir / "big.nds", image));
  ASSERT_TRUE(CreateDirectoryA((dir / "out").c_str(), nullptr));
  OwnConsole console;
  ASSERT_TRUE(console.Made()) << "AllocConsole failed, error " << console.Error();
  const std::string input = dir / "big.nds";
  const std::string out = dir / "out";
  const StoppedRun run =
      RunAndCtrlC(c.args, dir, [&] { return c.inPlace ? LengthOf(input) > image.size() : HasWorkingFile(out); });
  ASSERT_TRUE(run.ready) << "the restore was never seen at work";
  EXPECT_EQ(run.status, 130u) << run.log;
  EXPECT_FALSE(HasWorkingFile(out));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"big.nds", "out"}));
  EXPECT_FALSE(PathExists(dir / "out\\big.nds"));
  Bytes now;
  ASSERT_TRUE(ReadFileBytes(input, now));
  EXPECT_TRUE(now == image) << "the input is not as it was: " << now.size() << " bytes";
  EXPECT_NE(run.log.find("romtrim: big.nds: interrupted"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("1 image (1 failed)"), std::string::npos) << run.log;
  std::printf("[ %s ] Ctrl-C to exit: %lu ms\n", c.name, static_cast<unsigned long>(run.milliseconds));
}

INSTANTIATE_TEST_SUITE_P(Restores, WineCtrlC,
                         ::testing::Values(CtrlCCase{"NewFile", "restore -o out big.nds", false},
                                           CtrlCCase{"InPlace", "restore -i big.nds", true}),
                         [](const ::testing::TestParamInfo<CtrlCCase>& info) { return info.param.name; });

}  // namespace
