#pragma once
// Real files for the tests of both builds, through the standard library alone, so
// the same cases run natively and under Wine.
#include <string>
#include <vector>

#include "common/ImageBytes.h"

// A fresh folder under the system's temporary folder (or ROMTRIM_TEST_ROOT, or root),
// removed with everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  explicit ScratchFolder(const std::string& root);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return m_path; }
  // path() joined with name by the system's separator.
  std::string operator/(const std::string& name) const;
  // Names in the folder, sorted.
  std::vector<std::string> List() const;

 private:
  std::string m_path;
};

bool WriteFileBytes(const std::string& path, const Bytes& bytes);
// Reads a whole file; false when it cannot be read.
bool ReadFileBytes(const std::string& path, Bytes& bytes);
bool PathExists(const std::string& path);
// Read-only on or off (the read-only attribute on Windows, the write bits on POSIX).
bool SetReadOnly(const std::string& path, bool readOnly);
bool IsReadOnly(const std::string& path);
