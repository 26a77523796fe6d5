/*
 * Starts a program as a separate process and works its windows from outside. WaitForDialog polls
 * the top-level windows through MatchDialog and yields the handle that the click, text and chooser
 * functions take. Reading a list view also needs memory inside the other process, which
 * RemoteBlock holds for ListViewRows and RowText. RunningProgram owns the process and its handles.
 */
#include "UiDriver.h"

#include <commctrl.h>

#include "res/resource.h"

const char* const MAIN_CAPTION = "Tarsin/Kelvo Trim Tool 1.0 Beta";

namespace {

constexpr int CHOOSER_FILE_NAME = 0x47C;  // cmb13, the Explorer chooser's file-name box

// UTF-16 never needs more units than UTF-8 has bytes, so size + 1 holds the text and its
// terminator. The returned length counts the terminator: a 2-byte "é" gives 2 and is cut to 1
// unit. A failed conversion gives an empty string.
std::wstring Wide(const std::string& utf8) {
  std::wstring wide(utf8.size() + 1, L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
  wide.resize(length > 0 ? length - 1 : 0);
  return wide;
}

struct DialogSearch {
  DWORD pid;
  std::wstring caption;
  HWND owner;
  HWND found;
};

// TRUE moves EnumWindows on to the next window, FALSE ends it at the first match. The caption is
// compared as UTF-16, so Chinese text does not depend on the code page.
BOOL CALLBACK MatchDialog(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<DialogSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  char className[32] = {};
  GetClassNameA(window, className, sizeof(className));
  if (pid != search->pid || !IsWindowVisible(window) || std::string(className) != "#32770") return TRUE;
  if (search->owner && GetWindow(window, GW_OWNER) != search->owner) return TRUE;
  wchar_t caption[256] = {};
  GetWindowTextW(window, caption, 256);
  if (search->caption != caption) return TRUE;
  search->found = window;
  return FALSE;
}

// A block of memory in another process, freed when the object goes.
class RemoteBlock {
 public:
  // The process handle is borrowed and must stay open until the destructor has run.
  RemoteBlock(HANDLE process, SIZE_T size)
      : m_process(process), m_address(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {}
  ~RemoteBlock() {
    if (m_address) VirtualFreeEx(m_process, m_address, 0, MEM_RELEASE);
  }
  RemoteBlock(const RemoteBlock&) = delete;
  RemoteBlock& operator=(const RemoteBlock&) = delete;
  char* Address() const { return static_cast<char*>(m_address); }
  bool Write(SIZE_T offset, const void* data, SIZE_T size) const {
    return WriteProcessMemory(m_process, Address() + offset, data, size, nullptr);
  }
  bool Read(SIZE_T offset, void* data, SIZE_T size) const {
    return ReadProcessMemory(m_process, Address() + offset, data, size, nullptr);
  }

 private:
  HANDLE m_process;
  void* m_address;
};

std::string RowText(HWND list, const RemoteBlock& block, int row) {
  constexpr SIZE_T TEXT_OFFSET = 256;
  constexpr int TEXT_SIZE = 1024;
  LVITEMA item = {};
  item.iSubItem = 0;
  // The list view fills this buffer in its own process, so the pointer must be an address there.
  // The item lies at offset 0 and the text at 256 to 1279, within the 4096 bytes that ListViewRows
  // allocates.
  item.pszText = block.Address() + TEXT_OFFSET;
  item.cchTextMax = TEXT_SIZE;
  if (!block.Write(0, &item, sizeof(item))) return "<unwritable>";
  SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(block.Address()));
  char text[TEXT_SIZE + 1] = {};
  if (!block.Read(TEXT_OFFSET, text, TEXT_SIZE)) return "<unreadable>";
  return text;
}

}  // namespace

std::string ProgramPath() {
  std::string path = "Z:" ROMTRIM_EXE_UNIX_PATH;
  for (char& ch : path)
    if (ch == '/') ch = '\\';
  return path;
}

RunningProgram::RunningProgram() {
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  std::string commandLine = "\"" + ProgramPath() + "\"";
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &m_process))
    m_process = {};
}

RunningProgram::~RunningProgram() {
  if (!m_process.hProcess) return;
  // A timeout of 0 just asks whether it has ended. TerminateProcess returns before the process is
  // gone, hence the second wait.
  if (!WaitForExit(0)) {
    TerminateProcess(m_process.hProcess, 1);
    WaitForExit();
  }
  CloseHandle(m_process.hThread);
  CloseHandle(m_process.hProcess);
}

bool RunningProgram::WaitForExit(DWORD timeout) const {
  return WaitForSingleObject(m_process.hProcess, timeout) == WAIT_OBJECT_0;
}

HWND RunningProgram::MainDialog() const { return WaitForDialog(Id(), MAIN_CAPTION, nullptr); }

HWND WaitForDialog(DWORD pid, const std::string& caption, HWND owner, DWORD timeout) {
  DialogSearch search = {pid, Wide(caption), owner, nullptr};
  WaitFor(
      [&] {
        EnumWindows(&MatchDialog, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      timeout);
  return search.found;
}

bool WaitUntilGone(HWND window, DWORD timeout) {
  return WaitFor([&] { return !IsWindow(window) || !IsWindowVisible(window); }, timeout);
}

std::string WindowText(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

std::string MessageBoxText(HWND box) { return WindowText(GetDlgItem(box, 0xFFFF)); }

// Posted, since a handler that opens a modal dialog would keep a sent message from returning until
// that dialog closed.
void PostClick(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void ClickRadio(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// The file-name box nests a ComboBox that nests the Edit. True means the text was set and the
// click posted, not that the chooser has closed: a folder name makes it change folder and stay
// open.
bool ChooserOpen(HWND chooser, const std::string& typed) {
  HWND box = GetDlgItem(chooser, CHOOSER_FILE_NAME);
  HWND combo = box ? FindWindowExA(box, nullptr, "ComboBox", nullptr) : nullptr;
  HWND edit = combo ? FindWindowExA(combo, nullptr, "Edit", nullptr) : nullptr;
  if (!edit) return false;
  SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
  PostClick(chooser, IDOK);
  return true;
}

std::vector<std::string> ListViewRows(DWORD pid, HWND list) {
  std::vector<std::string> rows;
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return rows;
  {
    // The inner scope frees the block before CloseHandle takes away the handle its destructor
    // uses.
    RemoteBlock block(process, 4096);
    const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; block.Address() && row < count; ++row) rows.push_back(RowText(list, block, row));
  }
  CloseHandle(process);
  return rows;
}

int ProgressPos(HWND dialog) {
  return static_cast<int>(SendMessageA(GetDlgItem(dialog, IDC_PROGRESS), PBM_GETPOS, 0, 0));
}
