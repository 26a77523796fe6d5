#pragma once
// Real files for the tests of both builds: a scratch folder per test and the files in
// it. On Windows through the ANSI calls, so that a name in the code page (936's
// double-byte names among them) means what it means to the dialog; on POSIX through
// the standard library.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/Bytes.h"

// A fresh folder under the system's temporary folder (or ROMTRIM_TEST_ROOT, or root),
// removed with everything in it, read-only files and all, when the object goes.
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

// Names of the files and folders in folder, sorted ("." and ".." left out).
std::vector<std::string> ListFolder(const std::string& folder);
// Removes the file or folder at path, and everything in a folder, read-only files and all.
void RemoveTree(const std::string& path);

bool WriteFileBytes(const std::string& path, const Bytes& bytes);
// Reads a whole file; false when it cannot be read.
bool ReadFileBytes(const std::string& path, Bytes& bytes);
bool PathExists(const std::string& path);
// Read-only on or off (the read-only attribute on Windows, the write bits on POSIX).
bool SetReadOnly(const std::string& path, bool readOnly);
bool IsReadOnly(const std::string& path);
// The system's number for the file at path (the inode, the file index); 0 when it
// cannot be read. Unchanged when a file was cut where it stands.
uint64_t FileNumber(const std::string& path);

// Expects the file at path to hold exactly expected: tells the first byte that differs.
::testing::AssertionResult HoldsBytes(const std::string& path, const Bytes& expected);
