// Walks the real program through the scenes of the README's screenshots. It waits
// at each scene until scripts/screenshots.sh has taken its picture:
// ui_shot_driver <folder for the images> <folder for the hand-over files>
// At a scene it writes <scene>.ready and goes on once <scene>.done exists.
#include <cstdio>
#include <string>
#include <vector>

#include "UiDriver.h"
#include "UiImages.h"
#include "res/resource.h"

namespace {

std::string g_handOver;

bool Scene(const std::string& name) {
  const std::string ready = g_handOver + "\\" + name + ".ready";
  if (!WriteFileBytes(ready, Bytes{'1'})) return false;
  std::printf("scene %s\n", name.c_str());
  std::fflush(stdout);
  return WaitFor([&] { return PathExists(g_handOver + "\\" + name + ".done"); }, 60000);
}

std::string Quoted(const std::vector<std::string>& names) {
  std::string typed;
  for (const std::string& name : names) typed += (typed.empty() ? "\"" : " \"") + name + "\"";
  return typed;
}

bool PickAll(HWND main, DWORD pid, const std::string& folder, const std::vector<std::string>& names) {
  PostClick(main, IDC_MULT_INPUT);
  HWND chooser = WaitForDialog(pid, "Open", main);
  if (!chooser || !ChooserOpen(chooser, folder)) return false;
  Sleep(500);
  return ChooserOpen(chooser, Quoted(names)) && WaitUntilGone(chooser) &&
         WaitFor([&] { return ListViewRows(pid, GetDlgItem(main, IDC_INPUT_LIST)).size() == names.size(); });
}

// A large DS image written a block at a time, so it never sits in memory whole; 0xFF
// padding after its used size, so that the batch trims it.
bool MakeLargeNdsImage(const std::string& path, uint32_t size, uint32_t used) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  Bytes block = Pattern(1 << 20, 7);
  std::fill(block.begin(), block.begin() + 0x200, 0);
  PutU32(block, 0x80, used);
  SealDsHeader(block);
  bool ok = true;
  for (uint32_t at = 0; ok && at < size; at += 1 << 20) {
    if (at + (1u << 20) > used) std::fill(block.begin() + (at < used ? used - at : 0), block.end(), 0xFF);
    DWORD written = 0;
    ok = WriteFile(file, block.data(), 1 << 20, &written, nullptr) && written == (1u << 20);
    if (at == 0) block = Pattern(1 << 20, 8);
  }
  CloseHandle(file);
  return ok;
}

// Two small images, then large ones: the bar is mid-way while those are trimmed.
std::vector<std::string> MakeImages(const std::string& folder) {
  MakeNdsImage(folder + "\\0001 - Puzzle Quest.nds", 8 << 20, 5 << 20, 1);
  MakeGbaImage(folder + "\\0002 - Racing Cup.gba", 3000, 1096, 2);
  const std::vector<std::string> large = {"0003 - Dragon Saga.nds", "0004 - Star Pilot.nds", "0005 - Deep Sea.nds",
                                          "0006 - Castle Run.nds"};
  for (const std::string& name : large) MakeLargeNdsImage(folder + "\\" + name, 256u << 20, 200u << 20);
  std::vector<std::string> names = {"0001 - Puzzle Quest.nds", "0002 - Racing Cup.gba"};
  names.insert(names.end(), large.begin(), large.end());
  return names;
}

bool RunBatchScenes(HWND main, DWORD pid) {
  PostClick(main, IDC_TRIM_ROM);
  if (!WaitFor([&] { return ProgressPos(main) >= 33; }, 60000) || !Scene("batch")) return false;
  HWND box = WaitForDialog(pid, "OK", main, 120000);
  if (!box || !Scene("done")) return false;
  PostClick(box, IDOK);
  return WaitUntilGone(box);
}

bool AboutScene(HWND main, DWORD pid) {
  PostMessageA(main, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
  HWND about = WaitForDialog(pid, "关于 Tarsin Kelvo Trim Tool", main);
  if (!about || !Scene("about")) return false;
  PostClick(about, IDOK);
  return WaitUntilGone(about);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  g_handOver = argv[2];
  const std::vector<std::string> names = MakeImages(argv[1]);
  RunningProgram program;
  HWND main = program.Started() ? program.MainDialog() : nullptr;
  if (!main) return 3;
  const bool ok = Scene("start") && PickAll(main, program.Id(), argv[1], names) && Scene("listed") &&
                  RunBatchScenes(main, program.Id()) && AboutScene(main, program.Id());
  PostMessageA(main, WM_CLOSE, 0, 0);
  program.WaitForExit();
  return ok ? 0 : 1;
}
