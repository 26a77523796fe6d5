// Shows one dialog and writes where the system draws its caption's close button, in
// screen pixels ("left top right bottom"), to the file named last; it ends when a file
// of that name with ".done" appended appears (or after a minute).
//   skin_caption_probe [--no-skin] HANDOVER_FILE
// With --no-skin the kit is not started: the caption is all the system's.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "skin/SkinKit.h"
#include "skin/SkinPaint.h"

namespace {

std::string g_done;
int g_ticks = 0;

INT_PTR CALLBACK ProbeDialog(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_TIMER) {
    if (GetFileAttributesA(g_done.c_str()) != INVALID_FILE_ATTRIBUTES || ++g_ticks > 600) DestroyWindow(dialog);
    return TRUE;
  }
  if (message == WM_DESTROY) PostQuitMessage(0);
  return message == WM_INITDIALOG;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  bool skin = !(argc > 2 && std::strcmp(argv[1], "--no-skin") == 0);
  std::string handover = argv[argc - 1];
  g_done = handover + ".done";
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (skin && !(SkinInitThread(instance) && SkinLoadFromResource(instance, "VOZORO", "SKINMAGIC") &&
                SkinSetDialogSection("Dialog")))
    return 3;

  // A dialog with a caption and a system menu, and so a close button: 160 x 60 units.
  alignas(4) WORD tmpl[32] = {};
  auto* header = reinterpret_cast<DLGTEMPLATE*>(tmpl);
  header->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  header->cx = 160;
  header->cy = 60;
  WORD* tail = tmpl + sizeof(DLGTEMPLATE) / sizeof(WORD);
  *tail++ = 0;  // no menu
  *tail++ = 0;  // the dialog class
  for (const char* c = "Close button"; *c; ++c) *tail++ = static_cast<WORD>(*c);
  *tail++ = 0;
  *tail++ = 8;  // the font: 8 point MS Shell Dlg
  for (const char* c = "MS Shell Dlg"; *c; ++c) *tail++ = static_cast<WORD>(*c);
  *tail++ = 0;
  HWND dialog = CreateDialogIndirectParamA(instance, header, nullptr, ProbeDialog, 0);
  if (!dialog) return 4;
  SetWindowPos(dialog, HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  UpdateWindow(dialog);
  SetTimer(dialog, 1, 100, nullptr);

  RECT button = CaptionCloseButton(dialog);
  RECT window;
  GetWindowRect(dialog, &window);
  OffsetRect(&button, window.left, window.top);
  std::string temp = handover + ".tmp";
  FILE* out = std::fopen(temp.c_str(), "w");
  if (!out) return 5;
  std::fprintf(out, "%ld %ld %ld %ld\n", button.left, button.top, button.right, button.bottom);
  std::fclose(out);
  MoveFileA(temp.c_str(), handover.c_str());

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return 0;
}
