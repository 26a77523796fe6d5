/*
 * Gives tests a temporary folder that lives as long as its ScratchFolder, and helpers to list,
 * write, read, protect, identify and compare files. NewFolder makes the folder when the object is
 * constructed, and RemoveTree deletes it in the destructor. The helpers exist twice, on the Win32
 * ANSI calls and on the standard library with POSIX stat, while HoldsBytes is shared and rests on
 * ReadFileBytes. Reading, writing and SetReadOnly report failure as false, ListFolder as an empty
 * list and FileNumber as 0.
 */
#include "support/Scratch.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
namespace fs = std::filesystem;
#endif

namespace {

#ifdef _WIN32

std::string TempRoot() {
  char buffer[MAX_PATH] = {};
  const DWORD length = GetTempPathA(MAX_PATH, buffer);
  std::string path(buffer, length);
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

// An explicit parent wins, then a non-empty ROMTRIM_TEST_ROOT, then the system's temporary folder.
// The process id keeps test processes running side by side apart, and the atomic serial does so
// for folders within one process. A name left over from an earlier process with the same id fails
// with ERROR_ALREADY_EXISTS, and the next serial is tried.
std::string NewFolder(const std::string& under) {
  static std::atomic<unsigned> serial{0};
  const char* root = std::getenv("ROMTRIM_TEST_ROOT");
  const std::string base = !under.empty() ? under : root && *root ? std::string(root) : TempRoot();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string folder = base + "\\rtt" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(serial++);
    if (CreateDirectoryA(folder.c_str(), nullptr)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return folder;  // the tests fail on their first file
  }
  return base + "\\rtt-none";
}

#else

std::string NewFolder(const std::string& under) {
  static std::atomic<unsigned> serial{0};
  const char* root = std::getenv("ROMTRIM_TEST_ROOT");
  const fs::path base = !under.empty() ? fs::path(under) : root && *root ? fs::path(root) : fs::temp_directory_path();
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (;;) {
    const fs::path folder = base / ("rtcore-" + std::to_string(stamp % 1000000007) + "-" + std::to_string(serial++));
    std::error_code error;
    // create_directory returns false without an error when the folder already exists, which sends
    // the loop on to the next serial.
    if (fs::create_directory(folder, error)) return folder.string();
    if (error) return folder.string();  // the tests fail on their first file
  }
}

#endif

}  // namespace

ScratchFolder::ScratchFolder() : m_path(NewFolder("")) {}
ScratchFolder::ScratchFolder(const std::string& root) : m_path(NewFolder(root)) {}
ScratchFolder::~ScratchFolder() { RemoveTree(m_path); }
std::vector<std::string> ScratchFolder::List() const { return ListFolder(m_path); }

#ifdef _WIN32

std::string ScratchFolder::operator/(const std::string& name) const { return m_path + "\\" + name; }

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  const HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = data.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

// Works depth first, since RemoveDirectoryA refuses a folder that still has entries. Attributes
// are reset before each delete because a read-only file or folder would refuse it. A missing path
// is a no-op, and failed deletes are not reported.
void RemoveTree(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
    return;
  }
  WIN32_FIND_DATAA data;
  const HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      const std::string child = path + "\\" + name;
      SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(child);
      else
        DeleteFileA(child.c_str());
    } while (FindNextFileA(find, &data));
    // The search handle is closed before the folder is removed, because an open one keeps the
    // folder in use.
    FindClose(find);
  }
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryA(path.c_str());
}

bool WriteFileBytes(const std::string& path, const Bytes& bytes) {
  const HANDLE file =
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    // At most 64 MiB per call, which also keeps the count inside a DWORD: 150 MiB goes out as 64,
    // 64 and 22.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 26));
    DWORD put = 0;
    ok = WriteFile(file, bytes.data() + done, want, &put, nullptr) && put == want;
    done += put;
  }
  // CloseHandle stands first so that the handle is released even when a write failed.
  return CloseHandle(file) && ok;
}

bool ReadFileBytes(const std::string& path, Bytes& bytes) {
  bytes.clear();
  const HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(file, &size) != 0;
  if (ok) bytes.resize(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 26));
    DWORD got = 0;
    // A successful read of 0 bytes means the end of the file; counting it as failure stops the
    // loop from spinning when the file turns out shorter than its measured size.
    ok = ReadFile(file, bytes.data() + done, want, &got, nullptr) && got > 0;
    done += got;
  }
  CloseHandle(file);
  return ok;
}

bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool SetReadOnly(const std::string& path, bool readOnly) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  const DWORD changed = readOnly ? attributes | FILE_ATTRIBUTE_READONLY : attributes & ~FILE_ATTRIBUTE_READONLY;
  // Clearing the bit leaves 0 when it was the sole attribute; FILE_ATTRIBUTE_NORMAL is the value
  // for a file with none set.
  return SetFileAttributesA(path.c_str(), changed == 0 ? FILE_ATTRIBUTE_NORMAL : changed) != 0;
}

bool IsReadOnly(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

uint64_t FileNumber(const std::string& path) {
  // Access 0 asks for metadata alone, and full sharing lets the file be opened by others for
  // reading, writing or deletion meanwhile.
  const HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info = {};
  const bool read = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  return read ? (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow : 0;
}

#else

std::string ScratchFolder::operator/(const std::string& name) const { return (fs::path(m_path) / name).string(); }

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveTree(const std::string& path) {
  std::error_code error;
  // An entry gets its owner permissions before the iterator steps into it, so a folder made
  // unreadable can still be walked and emptied.
  for (const auto& entry : fs::recursive_directory_iterator(path, error))
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(path, error);
}

bool WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Flushing before the state is tested brings out errors of bytes that were still buffered; a
  // failed open also ends up as false here.
  return static_cast<bool>(out.flush());
}

bool ReadFileBytes(const std::string& path, Bytes& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool PathExists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

bool SetReadOnly(const std::string& path, bool readOnly) {
  std::error_code error;
  const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  // Protecting takes the write bit from owner, group and others, but unprotecting gives back the
  // owner's alone: 0666 becomes 0444, then 0644. IsReadOnly looks at the owner's bit to match.
  fs::permissions(path, readOnly ? write : fs::perms::owner_write,
                  readOnly ? fs::perm_options::remove : fs::perm_options::add, error);
  return !error;
}

bool IsReadOnly(const std::string& path) {
  std::error_code error;
  const auto perms = fs::status(path, error).permissions();
  return !error && (perms & fs::perms::owner_write) == fs::perms::none;
}

uint64_t FileNumber(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? static_cast<uint64_t>(status.st_ino) : 0;
}

#endif

::testing::AssertionResult HoldsBytes(const std::string& path, const Bytes& expected) {
  Bytes actual;
  if (!ReadFileBytes(path, actual)) return ::testing::AssertionFailure() << path << " cannot be read";
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << path << " holds " << actual.size() << " bytes, not " << expected.size();
  // This form of mismatch reads expected as far as actual runs, so the sizes must have been found
  // equal first.
  const auto at = std::mismatch(actual.begin(), actual.end(), expected.begin());
  if (at.first != actual.end())
    return ::testing::AssertionFailure() << path << " differs at byte " << (at.first - actual.begin());
  return ::testing::AssertionSuccess();
}
