#pragma once
// Images and checks shared by the trim tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/Scratch.h"
#include "support/TestFiles.h"

// The file index of an existing file: unchanged when a file was cut where it stands.
inline ULONGLONG FileIndex(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  BY_HANDLE_FILE_INFORMATION info = {};
  if (file == INVALID_HANDLE_VALUE) return 0;
  GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  return (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

const DWORD kProtectedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
