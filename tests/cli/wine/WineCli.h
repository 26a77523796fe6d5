#pragma once
// What the Wine tests of romtrim-cli.exe share: where the program is, a run of it with
// its output read back, and the texts between UTF-8 and the wide calls.
#include <windows.h>

#include <string>

#include "support/Scratch.h"

// The path an environment variable names, in the backslashes of a Windows command line.
std::string FromEnvironment(const char* name);
// The program's path (ROMTRIM_CLI).
std::string CliPath();
// The whole file at path ("" when it cannot be read).
std::string Slurp(const std::string& path);
// text (in codePage) as the wide calls take it.
std::wstring Wide(const std::string& text, UINT codePage = CP_UTF8);

struct ExeRun {
  DWORD status = 0xFFFFFFFF;
  std::string out;
};

// Runs the program in folder with stdout and stderr both in one file, or stdout into
// report when one is given. args are UTF-8 and reach the program through the wide
// calls, as Explorer or a console hands them.
ExeRun RunCli(const std::string& args, const std::string& folder, HANDLE report = INVALID_HANDLE_VALUE);
inline ExeRun RunCli(const std::string& args, const ScratchFolder& folder, HANDLE report = INVALID_HANDLE_VALUE) {
  return RunCli(args, folder.path(), report);
}
