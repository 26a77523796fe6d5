/*
 * Runs the command-line program as a child process and hands back its exit status and output.
 * RunCli builds the command from CliPath, widens it with Wide, sends the child's output to a log
 * in the working folder, then reads that log through Slurp and deletes it.
 */
#include "WineCli.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

// An unset variable gives an empty string, which callers can test for.
std::string FromEnvironment(const char* name) {
  std::string path = std::getenv(name) ? std::getenv(name) : "";
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string CliPath() { return FromEnvironment("ROMTRIM_CLI"); }

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::wstring Wide(const std::string& text, UINT codePage) {
  // One extra unit holds the terminator, which the -1 length makes the call convert and count:
  // "\xC3\xBC" gets 3 units, count is 2, and one remains. A failed call returns 0, giving an empty
  // string.
  std::wstring wide(text.size() + 1, L'\0');
  const int count = MultiByteToWideChar(codePage, 0, text.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
  wide.resize(count > 0 ? static_cast<size_t>(count) - 1 : 0);
  return wide;
}

ExeRun RunCli(const std::string& args, const std::string& folder, HANDLE report) {
  ExeRun run;
  const std::string outPath = folder + "\\out.log";
  // The child can write to the log only through an inheritable handle.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return run;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // With a report handle, run.out holds standard error alone.
  startup.hStdOutput = report != INVALID_HANDLE_VALUE ? report : out;
  startup.hStdError = out;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process = {};
  std::wstring command = Wide("\"" + CliPath() + "\" " + args, CP_UTF8);
  // The folder is a name of this process's own (ANSI) calls.
  if (CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, Wide(folder, CP_ACP).c_str(), &startup,
                     &process)) {
    WaitForSingleObject(process.hProcess, 120000);
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  // Closed before the delete, which an open handle without delete sharing would block.
  CloseHandle(out);
  run.out = Slurp(outPath);
  DeleteFileA(outPath.c_str());
  return run;
}
