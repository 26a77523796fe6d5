/*
 * Gives tests a throwaway folder on the real disk and small helpers to write, read, lock and
 * compare files in it. The folder is made in the constructor and its path stays fixed until the
 * destructor removes it. Most helpers turn a system error into a plain false, 0 or empty list
 * instead of throwing, so a test has to check the result.
 */
#include "common/Scratch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string NewFolder(const std::string& under) {
  // Shared by all folders of the process and atomic, so threads draw different numbers; the clock
  // stamp helps to keep separate runs apart.
  static std::atomic<unsigned> serial{0};
  const char* root = std::getenv("ROMTRIM_TEST_ROOT");
  // The caller's root wins, then a non-empty ROMTRIM_TEST_ROOT, then the system's temporary
  // folder. The chosen base must already exist, since only the last level is created.
  const fs::path base = !under.empty() ? fs::path(under) : root && *root ? fs::path(root) : fs::temp_directory_path();
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (;;) {
    const fs::path folder = base / ("rtcore-" + std::to_string(stamp % 1000000007) + "-" + std::to_string(serial++));
    std::error_code error;
    // False without an error means that the name is already taken, so the loop tries the next
    // serial number.
    if (fs::create_directory(folder, error)) return folder.string();
    if (error) return folder.string();  // the tests fail on their first file
  }
}

}  // namespace

ScratchFolder::ScratchFolder() : m_path(NewFolder("")) {}
ScratchFolder::ScratchFolder(const std::string& root) : m_path(NewFolder(root)) {}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  // Entries without write permission can block the removal, so the owner's rights come back first.
  // A folder gets them before the iterator steps into it.
  for (const auto& entry : fs::recursive_directory_iterator(m_path, error))
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(m_path, error);
}

std::string ScratchFolder::operator/(const std::string& name) const { return (fs::path(m_path) / name).string(); }

std::vector<std::string> ScratchFolder::List() const {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(m_path, error)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The flush brings out errors of buffered writes; a failed open also ends here as false.
  return static_cast<bool>(out.flush());
}

bool ReadFileBytes(const std::string& path, Bytes& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Replaces the old content; an empty file gives an empty buffer and true.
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
  // Turning it off gives back the owner's write bit alone: on POSIX, mode 664 becomes 444 and then
  // 644.
  fs::permissions(path, readOnly ? write : fs::perms::owner_write,
                  readOnly ? fs::perm_options::remove : fs::perm_options::add, error);
  return !error;
}

bool IsReadOnly(const std::string& path) {
  std::error_code error;
  const auto perms = fs::status(path, error).permissions();
  return !error && (perms & fs::perms::owner_write) == fs::perms::none;
}

// A number that stays with the file when it is renamed, or 0 on failure. Compare it only between
// files on one volume.
uint64_t FileIdentity(const std::string& path) {
#ifdef _WIN32
  // Access 0 asks for metadata only, and full sharing lets the open succeed beside other handles
  // that are in use.
  const HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info = {};
  const bool read = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  return read ? (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow : 0;
#else
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? static_cast<uint64_t>(status.st_ino) : 0;
#endif
}

::testing::AssertionResult HoldsBytes(const std::string& path, const Bytes& expected) {
  Bytes actual;
  if (!ReadFileBytes(path, actual)) return ::testing::AssertionFailure() << path << " cannot be read";
  // Sizes must match first, because mismatch reads expected for as many bytes as actual has.
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << path << " holds " << actual.size() << " bytes, not " << expected.size();
  const auto at = std::mismatch(actual.begin(), actual.end(), expected.begin());
  if (at.first != actual.end())
    return ::testing::AssertionFailure() << path << " differs at byte " << (at.first - actual.begin());
  return ::testing::AssertionSuccess();
}
