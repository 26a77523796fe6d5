// The real program under Wine and Xvfb: picks in the real chooser, the two lists,
// the output mode, a batch with its bar and closing box, the About box, and a
// close while a batch runs.
#include <windows.h>
// The Win32 headers below need windows.h first.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiDriver.h"
#include "UiImages.h"
#include "res/resource.h"

namespace {

using Rows = std::vector<std::string>;

class MainDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_program.Started()) << "RomTrim.exe did not start: " << ProgramPath();
    m_main = m_program.MainDialog();
    ASSERT_NE(m_main, nullptr) << "no main dialog";
  }

  Rows InputRows() const { return ListViewRows(m_program.Id(), GetDlgItem(m_main, IDC_INPUT_LIST)); }
  Rows OutputRows() const { return ListViewRows(m_program.Id(), GetDlgItem(m_main, IDC_OUTPUT_LIST)); }
  bool ListsShow(const Rows& inputs, const Rows& outputs) const {
    return WaitFor([&] { return InputRows() == inputs && OutputRows() == outputs; }, 5000);
  }

  HWND OpenChooser() const {
    PostClick(m_main, IDC_MULT_INPUT);
    return WaitForDialog(m_program.Id(), "Open", m_main);
  }
  // Types into the chooser: first the folder (Open goes there), then the names.
  void Pick(const std::string& folder, const std::string& typedNames) const {
    HWND chooser = OpenChooser();
    ASSERT_NE(chooser, nullptr) << "no chooser";
    if (!folder.empty()) {
      ASSERT_TRUE(ChooserOpen(chooser, folder));
      Sleep(500);
      ASSERT_TRUE(IsWindowVisible(chooser)) << "a folder closed the chooser";
    }
    ASSERT_TRUE(ChooserOpen(chooser, typedNames));
    ASSERT_TRUE(WaitUntilGone(chooser)) << "the chooser stayed open";
  }
  void PickOne(const std::string& path) const { Pick("", path); }

  HWND WaitForBox(const std::string& caption, DWORD timeout = UI_WAIT_MS) const {
    return WaitForDialog(m_program.Id(), caption, m_main, timeout);
  }
  void Dismiss(HWND box) const {
    PostClick(box, IDOK);
    EXPECT_TRUE(WaitUntilGone(box));
  }
  bool TrimRomEnabled() const { return IsWindowEnabled(GetDlgItem(m_main, IDC_TRIM_ROM)) != FALSE; }
  int Checked(int id) const { return static_cast<int>(SendMessageA(GetDlgItem(m_main, id), BM_GETCHECK, 0, 0)); }

  ScratchFolder m_dir;
  RunningProgram m_program;
  HWND m_main = nullptr;
};

std::string Quoted(const std::vector<std::string>& names) {
  std::string typed;
  for (const std::string& name : names) typed += (typed.empty() ? "\"" : " \"") + name + "\"";
  return typed;
}

std::string TrimName(const std::string& path) {
  return path.substr(0, path.size() - 4) + "_Trim" + path.substr(path.size() - 4);
}

// (Wine answers WM_GETICON from another process with 0, so the window icon is not
// checked here; the About box shows the same icon resource.)
TEST_F(MainDialog, OpensWithEmptyListsAndNewFileChecked) {
  EXPECT_EQ(Checked(IDC_NEW_FILE), BST_CHECKED);
  EXPECT_EQ(Checked(IDC_OVERWRITE), BST_UNCHECKED);
  EXPECT_TRUE(ListsShow({}, {}));
  EXPECT_EQ(ProgressPos(m_main), 0);
  EXPECT_TRUE(TrimRomEnabled());
}

TEST_F(MainDialog, OneFilePickedIsTakenAsTheChooserGivesIt) {
  const std::string rom = m_dir / "Game One.nds";
  MakeNdsImage(rom, 4096, 1024, 1);
  PickOne(rom);
  EXPECT_TRUE(ListsShow({rom}, {TrimName(rom)})) << "inputs " << testing::PrintToString(InputRows());
}

TEST_F(MainDialog, SeveralFilesPickedInAFolderKeepTheChoosersOrder) {
  const std::vector<std::string> names = {"b.nds", "a.GBA", "c.nds"};
  for (const std::string& name : names) WriteFileBytes(m_dir / name, Pattern(2048));
  Pick(m_dir.path(), Quoted(names));
  Rows inputs, outputs;
  for (const std::string& name : names) inputs.push_back(m_dir / name), outputs.push_back(TrimName(m_dir / name));
  EXPECT_TRUE(ListsShow(inputs, outputs)) << "inputs " << testing::PrintToString(InputRows());
}

// R: is a scratch folder that the test set-up links in as a drive of the prefix.
TEST_F(MainDialog, SeveralFilesPickedInADrivesRootHaveOneSeparator) {
  const std::vector<std::string> names = {"root1.nds", "root2.gba"};
  Rows inputs;
  for (const std::string& name : names) {
    ASSERT_TRUE(WriteFileBytes("R:\\" + name, Pattern(2048))) << "drive R: is missing";
    inputs.push_back("R:\\" + name);
  }
  Pick("R:\\", Quoted(names));
  EXPECT_TRUE(ListsShow(inputs, {"R:\\root1_Trim.nds", "R:\\root2_Trim.gba"}))
      << "inputs " << testing::PrintToString(InputRows());
  for (const std::string& path : inputs) DeleteFileA(path.c_str());
}

TEST_F(MainDialog, RadioButtonsRenameEveryOutputWithoutStacking) {
  const std::vector<std::string> names = {"x.nds", "y.gba"};
  for (const std::string& name : names) WriteFileBytes(m_dir / name, Pattern(2048));
  Pick(m_dir.path(), Quoted(names));
  const Rows inputs = {m_dir / "x.nds", m_dir / "y.gba"};
  const Rows trimNames = {m_dir / "x_Trim.nds", m_dir / "y_Trim.gba"};
  ASSERT_TRUE(ListsShow(inputs, trimNames));

  struct Step {
    int radio;
    bool overWrite;
  };
  // Each click, the repeated one too, works the outputs out afresh from the inputs.
  const Step steps[] = {{IDC_OVERWRITE, true}, {IDC_OVERWRITE, true}, {IDC_NEW_FILE, false},
                        {IDC_NEW_FILE, false}, {IDC_OVERWRITE, true}, {IDC_NEW_FILE, false}};
  for (const Step& step : steps) {
    ClickRadio(m_main, step.radio);
    EXPECT_TRUE(ListsShow(inputs, step.overWrite ? inputs : trimNames)) << "after radio " << step.radio;
    EXPECT_EQ(Checked(IDC_OVERWRITE), step.overWrite ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(Checked(IDC_NEW_FILE), step.overWrite ? BST_UNCHECKED : BST_CHECKED);
  }

  // A pick made under OverWrite takes the inputs as outputs.
  ClickRadio(m_main, IDC_OVERWRITE);
  PickOne(inputs[0]);
  EXPECT_TRUE(ListsShow({inputs[0]}, {inputs[0]}));
}

TEST_F(MainDialog, ACancelledChooserChangesNothing) {
  const std::string rom = m_dir / "kept.nds";
  const TestImage image = MakeNdsImage(rom, 8192, 2048, 2);
  PickOne(rom);
  ASSERT_TRUE(ListsShow({rom}, {TrimName(rom)}));
  HWND chooser = OpenChooser();
  ASSERT_NE(chooser, nullptr);
  PostClick(chooser, IDCANCEL);
  ASSERT_TRUE(WaitUntilGone(chooser));
  EXPECT_TRUE(ListsShow({rom}, {TrimName(rom)}));

  // The table is still the one picked: Trim Rom trims it.
  PostClick(m_main, IDC_TRIM_ROM);
  HWND box = WaitForBox("OK");
  ASSERT_NE(box, nullptr);
  Dismiss(box);
  Bytes written;
  EXPECT_TRUE(ReadFileBytes(TrimName(rom), written));
  EXPECT_EQ(written, image.trimmed);
}

TEST_F(MainDialog, AConfirmedPickOfNothingTakenEmptiesBothLists) {
  const std::string rom = m_dir / "first.nds";
  MakeNdsImage(rom, 4096, 1024, 3);
  PickOne(rom);
  ASSERT_TRUE(ListsShow({rom}, {TrimName(rom)}));

  PickOne(m_dir / "missing.nds");  // the chooser returns it; the test-open refuses it
  EXPECT_TRUE(ListsShow({}, {}));
}

TEST_F(MainDialog, NamesThatAreNoImageAreLeftOutAndTold) {
  const std::vector<std::string> names = {"notes.txt", "game.nds", "data.bin"};
  for (const std::string& name : names) WriteFileBytes(m_dir / name, Pattern(2048));
  Pick(m_dir.path(), Quoted(names));
  HWND box = WaitForBox("Mult-Input");
  ASSERT_NE(box, nullptr) << "no message about the names left out";
  EXPECT_NE(MessageBoxText(box).find("2 of the picked files were left out"), std::string::npos) << MessageBoxText(box);
  Dismiss(box);
  EXPECT_TRUE(ListsShow({m_dir / "game.nds"}, {m_dir / "game_Trim.nds"}));
}

TEST_F(MainDialog, TrimRomRunsTheBatchWithItsBarAndClosingBox) {
  const std::vector<TestImage> images = {
      MakeNdsImage(m_dir / "one.nds", 3 << 20, 1 << 20, 4),
      MakeGbaImage(m_dir / "two.gba", 700, 324, 5),
      MakeNdsImage(m_dir / "three.nds", 3 << 20, (2 << 20) + 17, 6),
  };
  Pick(m_dir.path(), Quoted({"one.nds", "two.gba", "three.nds"}));
  ASSERT_TRUE(WaitFor([&] { return InputRows().size() == 3; }, 5000));

  PostClick(m_main, IDC_TRIM_ROM);
  std::vector<int> seen;
  HWND box = nullptr;
  WaitFor([&] {
    const int position = ProgressPos(m_main);
    if (seen.empty() || seen.back() != position) seen.push_back(position);
    box = WaitForDialog(m_program.Id(), "OK", m_main, 0);
    return box != nullptr;
  });
  ASSERT_NE(box, nullptr) << "no closing box";
  EXPECT_EQ(MessageBoxText(box), "Trim OK !");
  EXPECT_EQ(ProgressPos(m_main), 100);
  EXPECT_FALSE(TrimRomEnabled()) << "a second batch could start under the first";
  for (int position : seen)
    EXPECT_TRUE(position == 0 || position == 33 || position == 66 || position == 100) << position;

  Dismiss(box);
  EXPECT_TRUE(WaitFor([&] { return ProgressPos(m_main) == 0 && TrimRomEnabled(); }, 5000));
  for (const TestImage& image : images) {
    Bytes input, output;
    EXPECT_TRUE(ReadFileBytes(image.path, input) && input == image.content) << image.path << " changed";
    EXPECT_TRUE(ReadFileBytes(TrimName(image.path), output) && output == image.trimmed) << image.path;
  }
  EXPECT_EQ(m_dir.List(), (std::vector<std::string>{"one.nds", "one_Trim.nds", "three.nds", "three_Trim.nds", "two.gba",
                                                    "two_Trim.gba"}));
}

TEST_F(MainDialog, TrimRomWithNothingPickedRunsAnEmptyBatch) {
  PostClick(m_main, IDC_TRIM_ROM);
  HWND box = WaitForBox("OK");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(MessageBoxText(box), "Trim OK !");
  EXPECT_EQ(ProgressPos(m_main), 100);
  Dismiss(box);
  EXPECT_TRUE(WaitFor([&] { return ProgressPos(m_main) == 0 && TrimRomEnabled(); }, 5000));
  EXPECT_TRUE(m_dir.List().empty());
}

// A batch lives until its closing box is dismissed: while the box is up, the controls
// that would start a batch or change the table are off, and a click that reaches them
// all the same (posted, as a test can) changes nothing.
TEST_F(MainDialog, WhileABatchRunsThePickAndTheModeAreOffLikeTrimRom) {
  MakeGbaImage(m_dir / "a.gba", 2, 3, 7);
  MakeGbaImage(m_dir / "b.gba", 3, 2, 8);
  Pick(m_dir.path(), Quoted({"a.gba", "b.gba"}));
  const Rows inputs = {m_dir / "a.gba", m_dir / "b.gba"};
  const Rows outputs = {m_dir / "a_Trim.gba", m_dir / "b_Trim.gba"};
  ASSERT_TRUE(ListsShow(inputs, outputs));
  const int controls[] = {IDC_MULT_INPUT, IDC_NEW_FILE, IDC_OVERWRITE, IDC_TRIM_ROM};

  PostClick(m_main, IDC_TRIM_ROM);
  HWND box = WaitForBox("OK");
  ASSERT_NE(box, nullptr) << "no closing box";
  for (int id : controls) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(m_main, id))) << "control " << id;
  PostClick(m_main, IDC_MULT_INPUT);
  HWND chooser = WaitForDialog(m_program.Id(), "Open", m_main, 1000);
  EXPECT_EQ(chooser, nullptr) << "the chooser opened under a running batch";
  if (chooser) PostClick(chooser, IDCANCEL);
  // No BM_CLICK on the disabled radio: with every radio of its group disabled, Wine's
  // search for the next one in the group never ends.
  PostClick(m_main, IDC_OVERWRITE);
  Sleep(500);
  EXPECT_EQ(InputRows(), inputs);
  EXPECT_EQ(OutputRows(), outputs);
  EXPECT_EQ(Checked(IDC_NEW_FILE), BST_CHECKED);
  EXPECT_EQ(Checked(IDC_OVERWRITE), BST_UNCHECKED);

  Dismiss(box);
  EXPECT_TRUE(WaitFor(
      [&] {
        for (int id : controls)
          if (!IsWindowEnabled(GetDlgItem(m_main, id))) return false;
        return true;
      },
      5000))
      << "the controls did not come back with the batch's end";
  ClickRadio(m_main, IDC_OVERWRITE);
  EXPECT_TRUE(ListsShow(inputs, inputs)) << "the mode does not switch after the batch";
}

// The About box is modal over the main dialog, and each way of closing it returns there.
TEST_F(MainDialog, AboutBoxOpensFromTheSystemMenuAndCloses) {
  struct Close {
    const char* what;
    UINT message;
    WPARAM wParam;
  };
  const Close closes[] = {{"OK button", WM_COMMAND, IDOK}, {"Esc", WM_COMMAND, IDCANCEL}, {"close box", WM_CLOSE, 0}};
  for (const Close& close : closes) {
    PostMessageA(m_main, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    HWND about = WaitForDialog(m_program.Id(), "关于 Tarsin Kelvo Trim Tool", m_main);
    ASSERT_NE(about, nullptr) << close.what;
    EXPECT_FALSE(IsWindowEnabled(m_main)) << "the About box is not modal";
    HWND icon = GetWindow(about, GW_CHILD);
    EXPECT_NE(SendMessageA(icon, STM_GETICON, 0, 0), 0) << "no icon shown";
    wchar_t button[16] = {};
    GetWindowTextW(GetDlgItem(about, IDOK), button, 16);
    EXPECT_STREQ(button, L"确定");
    PostMessageA(about, close.message, close.wParam, 0);
    EXPECT_TRUE(WaitUntilGone(about)) << close.what;
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(m_main) != FALSE; }, 5000)) << close.what;
  }
  EXPECT_TRUE(IsWindowVisible(m_main));
}

// The ways a user or another program closes the main dialog, each as its messages
// arrive: Esc and Alt+F4 at the window with the keyboard focus (the dialog itself
// when none has it), Close on the system menu (also what the caption's close button
// and the taskbar send) and WM_CLOSE at the dialog.
struct CloseWay {
  const char* what;
  bool atFocus;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
const CloseWay CLOSE_WAYS[] = {
    {"WM_CLOSE from another program", false, WM_CLOSE, 0, 0},
    {"system menu Close", false, WM_SYSCOMMAND, SC_CLOSE, 0},
    {"Esc", true, WM_KEYDOWN, VK_ESCAPE, 1},
    {"Alt+F4", true, WM_SYSKEYDOWN, VK_F4, 1 | (KF_ALTDOWN << 16)},
};

// Picks the typed names of folder in the program's chooser; false when they were not all taken.
bool PickIn(const RunningProgram& program, HWND main, const std::string& folder, const std::string& typed,
            size_t count) {
  PostClick(main, IDC_MULT_INPUT);
  HWND chooser = WaitForDialog(program.Id(), "Open", main);
  if (!chooser || !ChooserOpen(chooser, folder)) return false;
  Sleep(500);
  if (!ChooserOpen(chooser, typed) || !WaitUntilGone(chooser)) return false;
  return WaitFor([&] { return ListViewRows(program.Id(), GetDlgItem(main, IDC_INPUT_LIST)).size() == count; });
}

void PostClose(HWND main, const CloseWay& way) {
  GUITHREADINFO input = {sizeof(input)};
  HWND target = main;
  if (way.atFocus && GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &input) && input.hwndFocus)
    target = input.hwndFocus;
  PostMessageA(target, way.message, way.wParam, way.lParam);
}

// Closing in the middle of a batch stops it after the file in hand: no output is left
// partly written, no input is harmed, and the program ends. Many small images make a
// batch whose jobs end faster than the dialog paints its bar: the close must still
// reach the dialog before the batch has run through.
TEST(CloseDuringABatch, StopsAfterTheImageInHandAndEndsTheProgram) {
  constexpr int COUNT = 150;
  for (const CloseWay& way : CLOSE_WAYS) {
    SCOPED_TRACE(way.what);
    ScratchFolder dir;
    RunningProgram program;
    HWND main = program.MainDialog();
    ASSERT_NE(main, nullptr);
    std::vector<TestImage> images;
    std::vector<std::string> names;
    for (int i = 0; i < COUNT; ++i) {
      names.push_back("c" + std::to_string(i) + ".nds");
      images.push_back(MakeNdsImage(dir / names.back(), 64 << 10, 40 << 10, 100 + i));
    }
    ASSERT_TRUE(PickIn(program, main, dir.path(), Quoted(names), COUNT));

    PostClick(main, IDC_TRIM_ROM);
    ASSERT_TRUE(WaitFor([&] { return ProgressPos(main) > 0; })) << "the batch did not start";
    PostClose(main, way);
    ASSERT_TRUE(program.WaitForExit()) << "the program did not end";
    DWORD code = 1;
    EXPECT_TRUE(GetExitCodeProcess(program.Handle(), &code) && code == 0) << "exit code " << code;

    size_t finished = 0;
    for (const TestImage& image : images) {
      Bytes input, output;
      EXPECT_TRUE(ReadFileBytes(image.path, input) && input == image.content) << image.path << " changed";
      if (!PathExists(TrimName(image.path))) continue;
      ++finished;
      EXPECT_TRUE(ReadFileBytes(TrimName(image.path), output) && output == image.trimmed)
          << "partly written " << image.path;
    }
    EXPECT_LT(finished, images.size()) << "the close was held back until the batch had run through";
    EXPECT_EQ(dir.List().size(), images.size() + finished) << "a temporary file was left behind";
  }
}

// A close that reaches the dialog once the batch has run through, its closing box up,
// ends the box and the program; what the batch wrote stays. Only another program can
// close it then: the dialog is disabled under the box (a system command to it goes
// unheeded) and the keyboard is the box's.
TEST(CloseDuringABatch, UnderTheClosingBoxEndsTheBoxAndTheProgram) {
  ScratchFolder dir;
  RunningProgram program;
  HWND main = program.MainDialog();
  ASSERT_NE(main, nullptr);
  const TestImage image = MakeGbaImage(dir / "boxed.gba", 3, 2, 40);
  ASSERT_TRUE(PickIn(program, main, dir.path(), "boxed.gba", 1));

  PostClick(main, IDC_TRIM_ROM);
  ASSERT_NE(WaitForDialog(program.Id(), "OK", main), nullptr) << "no closing box";
  PostMessageA(main, WM_CLOSE, 0, 0);
  ASSERT_TRUE(program.WaitForExit()) << "the program waited for the box";
  Bytes output;
  EXPECT_TRUE(ReadFileBytes(TrimName(image.path), output) && output == image.trimmed);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"boxed.gba", "boxed_Trim.gba"}));
}

// Enter, Esc, the close box and Close on the system menu each end the program at
// once, with nothing asked.
TEST(ProgramEnd, EveryWayOfClosingTheDialogEndsTheProgram) {
  const struct {
    const char* what;
    UINT message;
    WPARAM wParam;
  } closes[] = {{"Enter", WM_COMMAND, IDOK},
                {"Esc", WM_COMMAND, IDCANCEL},
                {"close box", WM_CLOSE, 0},
                {"system menu Close", WM_SYSCOMMAND, SC_CLOSE}};
  for (const auto& close : closes) {
    RunningProgram program;
    HWND main = program.MainDialog();
    ASSERT_NE(main, nullptr) << close.what;
    PostMessageA(main, close.message, close.wParam, 0);
    ASSERT_TRUE(program.WaitForExit(10000)) << close.what;
    DWORD code = 1;
    EXPECT_TRUE(GetExitCodeProcess(program.Handle(), &code) && code == 0) << close.what << " exit code " << code;
  }
}

}  // namespace
