#include "support/TestFiles.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::string TempRoot() {
  const char* root = std::getenv("ROMTRIM_TEST_ROOT");
  if (root && *root) return root;
  char buffer[MAX_PATH] = {};
  const DWORD length = GetTempPathA(MAX_PATH, buffer);
  std::string path(buffer, length);
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

}  // namespace

TempDir::TempDir() {
  static LONG counter = 0;
  const std::string root = TempRoot();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const LONG n = InterlockedIncrement(&counter);
    const std::string candidate = root + "\\rtt" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(n);
    if (CreateDirectoryA(candidate.c_str(), nullptr)) {
      m_path = candidate;
      return;
    }
  }
}

TempDir::~TempDir() {
  if (!m_path.empty()) RemoveTree(m_path);
}

std::vector<std::string> TempDir::List() const { return ListFolder(m_path); }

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

void RemoveTree(const std::string& path) {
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
    FindClose(find);
  }
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryA(path.c_str());
}

bool WriteBytes(const std::string& path, const Bytes& bytes) {
  const HANDLE file =
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 26));
    DWORD put = 0;
    ok = WriteFile(file, bytes.data() + done, want, &put, nullptr) && put == want;
    done += put;
  }
  return CloseHandle(file) && ok;
}

bool ReadBytes(const std::string& path, Bytes& bytes) {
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
    ok = ReadFile(file, bytes.data() + done, want, &got, nullptr) && got > 0;
    done += got;
  }
  CloseHandle(file);
  return ok;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

HeldOpen::HeldOpen(const std::string& path, DWORD access)
    : m_handle(CreateFileA(path.c_str(), access, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}

HeldOpen::~HeldOpen() {
  if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
}

bool ReadOnlyIsEnforced(const std::string& dir) {
  const std::string probe = dir + "\\readonly.probe";
  WriteBytes(probe, Bytes{1});
  SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_READONLY);
  const HANDLE file =
      CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool enforced = file == INVALID_HANDLE_VALUE;
  if (!enforced) CloseHandle(file);
  SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(probe.c_str());
  return enforced;
}
