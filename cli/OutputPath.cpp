#include "cli/OutputPath.h"

std::string SuffixedName(const std::string& path, const char* suffix) {
  const size_t stem = path.size() >= 4 ? path.size() - 4 : 0;
  return path.substr(0, stem) + suffix + path.substr(stem);
}

std::string InFolder(FileSystem& files, const std::string& outputDir, const std::string& path) {
  return files.Join(outputDir, files.NameOf(path));
}
