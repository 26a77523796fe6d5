#pragma once
#include <windows.h>

#include <string>

// When the program started, as QueryPerformanceCounter counts.
extern LONGLONG g_benchMainStart;

// Picks every image in folder (table order = name order; earlier outputs left out),
// trims them with the program's batch under the given mode ("newfile" or
// "overwrite") and prints what it measured as key=value lines. Returns the exit code.
int RunBenchTrim(const std::string& mode, const std::string& folder);

// What Wine alone takes to show the closing box: a bare thread (no skin, no batch)
// shows "Trim OK !" over the same owner, watched the same way; prints seconds_to_box=.
int RunBareBox();
