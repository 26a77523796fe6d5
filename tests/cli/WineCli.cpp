/*
 * Stateless helpers: each call reads the environment or the file afresh.
 */
#include "WineCli.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

std::string CliPath() {
  // An unset variable gives null, which std::string must not be built from.
  std::string path = std::getenv("ROMTRIM_CLI") ? std::getenv("ROMTRIM_CLI") : "";
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string Slurp(const std::string& path) {
  // Binary mode keeps any \r\n as written.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
