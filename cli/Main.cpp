#include "cli/Romtrim.h"

#ifdef _WIN32
#include <string>
#include <vector>

#include "files/win32/WidePath.h"

// Built with -municode: Windows hands the arguments over as UTF-16, so any name it
// can hold arrives whole; the program works in UTF-8.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> texts;
  for (int i = 0; i < argc; ++i) texts.push_back(romtrim::Utf8Text(argv[i]));
  std::vector<const char*> args;
  for (const std::string& text : texts) args.push_back(text.c_str());
  return RunRomtrim(argc, args.data());
}

#else

int main(int argc, char** argv) { return RunRomtrim(argc, argv); }

#endif
