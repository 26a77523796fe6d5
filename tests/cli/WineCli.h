#pragma once
// What the Wine tests of romtrim-cli.exe share: where the program is, and a log read back.
#include <string>

// The program's path from ROMTRIM_CLI, in the backslashes of a Windows command line.
std::string CliPath();
// The whole file at path ("" when it cannot be read).
std::string Slurp(const std::string& path);
