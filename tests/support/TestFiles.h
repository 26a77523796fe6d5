#pragma once
// Real files on disk for the tests: a scratch folder per test, byte patterns, and
// small helpers that report the calling test's line on failure.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/ImageBytes.h"

// A fresh folder under the Windows temporary folder (or ROMTRIM_TEST_ROOT), removed
// with everything in it, attributes and all, when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return m_path; }
  // path() + "\" + name
  std::string operator/(const std::string& name) const { return m_path + "\\" + name; }
  // Names of the files in the folder, sorted.
  std::vector<std::string> List() const;

 private:
  std::string m_path;
};

void RemoveTree(const std::string& path);
// Names of the files and folders in a folder, sorted.
std::vector<std::string> ListFolder(const std::string& folder);

bool WriteBytes(const std::string& path, const Bytes& bytes);
// Reads a whole file; false when it cannot be read.
bool ReadBytes(const std::string& path, Bytes& bytes);
bool FileExists(const std::string& path);
DWORD Attributes(const std::string& path);

// Holds a file open without sharing, as another program would.
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& path, DWORD access = GENERIC_READ);
  ~HeldOpen();
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  bool ok() const { return m_handle != INVALID_HANDLE_VALUE; }

 private:
  HANDLE m_handle;
};

// Wine enforces read-only only for a user who is not root: tells whether a
// read-only file in dir refuses to be opened for writing here.
bool ReadOnlyIsEnforced(const std::string& dir);
