#pragma once
// Real files on disk for the tests: a scratch folder per test, byte patterns, and
// small helpers that report the calling test's line on failure.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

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

// Deterministic bytes that are neither 0x00 nor 0xFF fill.
Bytes Pattern(size_t length, uint32_t seed = 1);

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

// Sets a little-endian 32-bit value at offset (the buffer grows as needed).
void PutU32(Bytes& bytes, size_t offset, uint32_t value);

// CRC-16/MODBUS, bit by bit: the DS header checksum, written apart from the program's.
uint16_t TestCrc16(const uint8_t* bytes, size_t length);
// Makes the first 0x160 bytes a valid DS header: the logo CRC field 0xCF56 and the
// header CRC over 0x000..0x15D. Call it after the last change to those bytes; an
// image shorter than 0x160 bytes is left as it is.
void SealDsHeader(Bytes& image);
