#pragma once
// The command line's whole run: options, the images, the work, the report; returns
// the exit status.
int RunRomtrim(int argc, const char* const* argv);
