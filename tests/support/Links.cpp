#include "support/Links.h"

#ifdef _WIN32
#include <windows.h>

namespace {

using UnixName = char*(CDECL*)(LPCWSTR);

UnixName WineUnixName() {
  return reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
}

// The path in the host's terms; empty when it has none (not under Wine).
std::string HostPath(const std::string& path) {
  const UnixName unixName = WineUnixName();
  if (!unixName) return "";
  const int count = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(count > 0 ? count : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], count);
  char* name = unixName(wide.c_str());
  if (!name) return "";
  std::string host(name);
  HeapFree(GetProcessHeap(), 0, name);
  return host;
}

// Starts a host program: Wine hands a Unix executable to the host and gives no
// process to wait for, so done tells when its work is seen (within a minute: a loaded
// machine may take seconds to start it; the wait ends as soon as it is seen).
template <typename Done>
bool RunHost(const std::string& command, Done done) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::string line = command;
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  if (process.hThread) CloseHandle(process.hThread);
  if (process.hProcess) CloseHandle(process.hProcess);
  for (int tries = 0; tries < 6000; ++tries) {
    if (done()) return true;
    Sleep(10);
  }
  return false;
}

// Something is at path, no link followed: a link shows in its folder's listing.
bool Listed(const std::string& path) {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

bool CanMakeHostLinks() { return WineUnixName() != nullptr; }

bool MakeHostLink(const std::string& target, const std::string& link) {
  const std::string from = HostPath(target);
  const std::string at = HostPath(link);
  return !from.empty() && !at.empty() &&
         RunHost("Z:\\bin\\ln -s " + Quoted(from) + " " + Quoted(at), [&] { return Listed(link); });
}

bool RemoveHostLink(const std::string& link) {
  const std::string at = HostPath(link);
  return !at.empty() && RunHost("Z:\\bin\\rm -f " + Quoted(at), [&] { return !Listed(link); });
}

bool RenameOnHost(const std::string& folder, const std::string& name, const std::string& newName) {
  const std::string host = HostPath(folder);
  if (host.empty()) return false;
  // The new name goes in a script's bytes: a command line would pass the code page's.
  const std::string script = folder + "\\rename-on-host.sh";
  const std::string text = "cd " + Quoted(host) + " && mv -n -- " + Quoted(name) + " " + Quoted(newName) + "\n";
  const HANDLE file = CreateFileA(script.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  const bool written =
      WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) && put == text.size();
  CloseHandle(file);
  const bool renamed =
      written && RunHost("Z:\\bin\\sh " + Quoted(HostPath(script)), [&] { return !Listed(folder + "\\" + name); });
  DeleteFileA(script.c_str());
  return renamed;
}

#else
#include <unistd.h>

#include <cstdio>

bool CanMakeHostLinks() { return true; }
bool MakeHostLink(const std::string& target, const std::string& link) {
  return symlink(target.c_str(), link.c_str()) == 0;
}
bool RemoveHostLink(const std::string& link) { return unlink(link.c_str()) == 0; }
bool RenameOnHost(const std::string& folder, const std::string& name, const std::string& newName) {
  return std::rename((folder + "/" + name).c_str(), (folder + "/" + newName).c_str()) == 0;
}
#endif
