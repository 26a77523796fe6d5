/*
 * Compares a file with expected bytes, and lists folders through ListFolder.
 */
#include "TrimCheck.h"

bool FileHolds(const std::string& path, const Bytes& bytes) {
  Bytes actual;
  return ReadBytes(path, actual) && actual == bytes;
}

std::vector<std::string> FilesIn(const std::string& folder) { return ListFolder(folder); }
