#include "cli/FileIdentity.h"

#include <filesystem>
#include <system_error>

#include "cli/PathText.h"

#ifdef _WIN32
#include <windows.h>

#include "files/win32/WidePath.h"
#include "files/win32/WorkingFile.h"

bool FileIdentityOf(const std::string& path, std::string& identity) {
  // No access asked for: only the file's facts are read, whoever holds it.
  const HANDLE file = CreateFileW(ExtendedPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool got = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  // Some file systems give no file index; the path alone tells there.
  if (!got || (info.nFileIndexLow | info.nFileIndexHigh) == 0) return false;
  identity = std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) + ":" +
             std::to_string(info.nFileIndexLow);
  return true;
}

#else
#include <sys/stat.h>

bool FileIdentityOf(const std::string& path, std::string& identity) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  identity = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  return true;
}

#endif

std::string NormalisedPath(const std::string& path) {
  std::error_code error;
  std::filesystem::path normal = std::filesystem::weakly_canonical(PathOf(path), error);
  if (error) normal = std::filesystem::absolute(PathOf(path), error).lexically_normal();
  std::string text = PathText(normal);
#ifdef _WIN32
  text = Utf8Text(UpcasedName(WideText(text)));  // as the file system compares names
#endif
  return text;
}
