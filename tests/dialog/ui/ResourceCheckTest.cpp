// The built RomTrim.exe's own resources, read back from the file: both dialog
// templates control by control, the system-menu string, the icon, the version
// block and the skin, each in language Chinese (PRC).
#include <windows.h>
// The Win32 headers below need windows.h first.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <winver.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DialogTemplate.h"
#include "res/resource.h"

namespace {

// Works out to 0x0804: sublanguage 2 shifted left ten bits, plus primary language 4. The same
// number returns as the first half of the string table key 080404B0 and in the Translation value.
const WORD ZH_CN = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
// ExpectControl adds these two bits to each wanted style, so the expectation tables list only what
// a control has beyond them.
const DWORD SHOWN = WS_CHILD | WS_VISIBLE;
// The resource types by number, for the wide resource functions.
const LPCWSTR TYPE_ICON = MAKEINTRESOURCEW(3);
const LPCWSTR TYPE_DIALOG = MAKEINTRESOURCEW(5);
const LPCWSTR TYPE_STRING = MAKEINTRESOURCEW(6);
const LPCWSTR TYPE_GROUP_ICON = MAKEINTRESOURCEW(14);
const LPCWSTR TYPE_VERSION = MAKEINTRESOURCEW(16);

// The parameter carries the address of the vector in Languages. Returning TRUE keeps the
// enumeration going; stopping after the first call would hide a second language.
BOOL CALLBACK AddLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) {
  reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
  return TRUE;
}

// Turns /a/b.exe into Z:\a\b.exe, which resolves where drive Z: is the Unix root, as in Wine's
// default set-up. The path must be absolute, or the result would depend on that drive's current
// directory.
std::string WindowsPath(std::string path) {
  for (char& ch : path)
    if (ch == '/') ch = '\\';
  return "Z:" + path;
}

// The module is loaded once for the suite and shared by its tests through s_module, which the
// static helpers read. With a null module the resource functions would search the running test
// program instead, so SetUp fails each test before its body can call a helper.
class ProgramResources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Mapped as data, the program runs no code and needs none of its DLLs; the handle serves for
    // reading resources, not for calling into the module.
    s_module = LoadLibraryExA(WindowsPath(ROMTRIM_EXE_UNIX_PATH).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }
  static void TearDownTestSuite() {
    if (s_module) FreeLibrary(s_module);
  }
  void SetUp() override { ASSERT_NE(s_module, nullptr) << "RomTrim.exe could not be loaded"; }

  // The bytes of one resource in language ZH_CN; empty when there is none.
  static std::vector<uint8_t> Bytes(LPCWSTR type, LPCWSTR name) {
    HRSRC found = FindResourceExW(s_module, type, name, ZH_CN);
    if (!found) return {};
    // LockResource only yields a pointer into the mapped module, so there is nothing to unlock.
    // The bytes are copied out and stay valid after the module is freed.
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(s_module, found)));
    return std::vector<uint8_t>(data, data + SizeofResource(s_module, found));
  }
  // A resource that does not exist leaves the vector empty, so comparing with a one-element list
  // catches both a missing resource and an extra language.
  static std::vector<WORD> Languages(LPCWSTR type, LPCWSTR name) {
    std::vector<WORD> languages;
    EnumResourceLanguagesW(s_module, type, name, &AddLanguage, reinterpret_cast<LONG_PTR>(&languages));
    return languages;
  }
  static DialogTemplateData Dialog(UINT id) {
    DialogTemplateData dialog;
    const std::vector<uint8_t> bytes = Bytes(TYPE_DIALOG, MAKEINTRESOURCEW(id));
    // ASSERT macros need a void function, so a failure here is recorded and the test runs on with
    // whatever the template holds. Callers must therefore assert the control count before
    // indexing.
    EXPECT_TRUE(!bytes.empty() && ParseDialogTemplate(bytes.data(), bytes.size(), dialog)) << "dialog " << id;
    return dialog;
  }

  static HMODULE s_module;
};

HMODULE ProgramResources::s_module = nullptr;

TEST_F(ProgramResources, EveryOwnResourceIsChinesePrcOnly) {
  const std::vector<WORD> only{ZH_CN};
  EXPECT_EQ(Languages(TYPE_DIALOG, MAKEINTRESOURCEW(IDD_ROMTRIM_DIALOG)), only);
  EXPECT_EQ(Languages(TYPE_DIALOG, MAKEINTRESOURCEW(IDD_ABOUTBOX)), only);
  // Strings are stored in blocks of sixteen, and block numbers start at 1: an id of 101 would lie
  // in block 101 / 16 + 1 = 7, at slot 101 % 16 = 5.
  EXPECT_EQ(Languages(TYPE_STRING, MAKEINTRESOURCEW(IDS_ABOUTBOX / 16 + 1)), only);
  EXPECT_EQ(Languages(TYPE_GROUP_ICON, MAKEINTRESOURCEW(IDR_MAINFRAME)), only);
  EXPECT_EQ(Languages(TYPE_VERSION, MAKEINTRESOURCEW(1)), only);
  EXPECT_EQ(Languages(L"SKINMAGIC", L"VOZORO"), only);
}

// One control as the template must hold it.
struct ExpectedControl {
  int id;
  const wchar_t* className;
  // Borrowed, not owned: a string passed in through c_str() must outlive the table that holds it.
  const wchar_t* text;
  // In dialog units, as the template stores them, not pixels.
  short x, y, cx, cy;
  DWORD style;
};

// A template names a class by string or, for the predefined ones, by ordinal; the
// system matches class names without regard to case (the resource compiler writes
// them in capitals).
std::wstring ClassName(const TemplateName& name) {
  if (!name.isOrdinal) return name.text;
  switch (name.ordinal) {
    case 0x80:
      return L"Button";
    case 0x82:
      return L"Static";
    default:
      // Gives a text that equals none of the expected class names, so an unforeseen ordinal fails
      // the comparison.
      return L"<ordinal " + std::to_wstring(name.ordinal) + L">";
  }
}

// Compared with the template by index, so the rows must keep the template's order. WS_GROUP on
// IDC_NEW_FILE but not on IDC_OVERWRITE puts both radio buttons in one group, where choosing one
// clears the other.
const ExpectedControl MAIN_CONTROLS[] = {
    {IDC_INPUT_LABEL, L"Static", L"Input file : (*.nds ; *.gba)", 10, 11, 193, 8, SS_LEFT | WS_GROUP},
    {IDC_INPUT_LIST, L"SysListView32", L"List1", 10, 22, 281, 61, LVS_REPORT | WS_BORDER | WS_TABSTOP},
    {IDC_MULT_INPUT, L"Button", L"Mult-Input...", 301, 22, 64, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDC_OUTPUT_LABEL, L"Static", L"Output file :", 10, 93, 227, 8, SS_LEFT | WS_GROUP},
    {IDC_OUTPUT_LIST, L"SysListView32", L"List2", 10, 104, 282, 57, LVS_REPORT | WS_BORDER | WS_TABSTOP},
    {IDC_MODE_GROUP, L"Button", L"", 301, 101, 64, 53, BS_GROUPBOX},
    {IDC_NEW_FILE, L"Button", L"New File", 306, 114, 48, 10, BS_AUTORADIOBUTTON | WS_GROUP},
    {IDC_OVERWRITE, L"Button", L"OverWrite", 306, 133, 52, 10, BS_AUTORADIOBUTTON},
    {IDC_TRIM_ROM, L"Button", L"Trim Rom", 160, 174, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDC_PROGRESS, L"msctls_progress32", L"Progress1", 7, 197, 358, 7, WS_BORDER},
};

// The checks are non-fatal, so one run reports each differing field, and the trace adds the
// control's id to each message.
void ExpectControl(const TemplateControl& got, const ExpectedControl& want) {
  SCOPED_TRACE(testing::Message() << "control " << want.id);
  EXPECT_EQ(got.id, want.id);
  EXPECT_EQ(_wcsicmp(ClassName(got.windowClass).c_str(), want.className), 0);
  EXPECT_FALSE(got.text.isOrdinal);
  EXPECT_EQ(got.text.text, want.text);
  EXPECT_EQ(got.x, want.x);
  EXPECT_EQ(got.y, want.y);
  EXPECT_EQ(got.cx, want.cx);
  EXPECT_EQ(got.cy, want.cy);
  EXPECT_EQ(got.style, SHOWN | want.style) << std::hex << got.style;
  EXPECT_EQ(got.exStyle, 0u);
  EXPECT_EQ(got.helpId, 0u);
  EXPECT_EQ(got.extraBytes, 0u);
}

TEST_F(ProgramResources, MainDialogTemplate) {
  const DialogTemplateData dialog = Dialog(IDD_ROMTRIM_DIALOG);
  EXPECT_TRUE(dialog.extended);
  EXPECT_EQ(dialog.style,
            static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));
  EXPECT_EQ(dialog.exStyle, static_cast<DWORD>(WS_EX_APPWINDOW));
  EXPECT_EQ(dialog.helpId, 0u);
  EXPECT_EQ((std::vector<short>{dialog.x, dialog.y, dialog.cx, dialog.cy}), (std::vector<short>{0, 0, 372, 211}));
  EXPECT_TRUE(!dialog.menu.isOrdinal && dialog.menu.text.empty());
  EXPECT_TRUE(!dialog.windowClass.isOrdinal && dialog.windowClass.text.empty());
  EXPECT_EQ(dialog.caption, L"Tarsin/Kelvo Trim Tool 1.0 Beta");
  EXPECT_EQ(dialog.pointSize, 8);
  // Weight, italic and charset exist only in the extended template format, which is why the About
  // box test, whose template is the classic kind, leaves them out.
  EXPECT_EQ(dialog.weight, 0);
  EXPECT_EQ(dialog.italic, 0);
  EXPECT_EQ(dialog.charset, DEFAULT_CHARSET);
  EXPECT_EQ(dialog.face, L"MS Sans Serif");
  // Must be fatal: the loop below indexes MAIN_CONTROLS by the template's own count and would run
  // past the table if the template had more controls.
  ASSERT_EQ(dialog.controls.size(), std::size(MAIN_CONTROLS));
  for (size_t i = 0; i < dialog.controls.size(); ++i) ExpectControl(dialog.controls[i], MAIN_CONTROLS[i]);
}

// The string of the version block's rights notice, which the About box shows too.
std::wstring VersionString(const std::vector<std::pair<std::wstring, std::wstring>>& strings, const wchar_t* key);
// Both functions are defined further down, after the version block parser they rest on.
std::vector<std::pair<std::wstring, std::wstring>> VersionStrings(const std::vector<uint8_t>& block);

TEST_F(ProgramResources, AboutBoxTemplate) {
  const DialogTemplateData dialog = Dialog(IDD_ABOUTBOX);
  EXPECT_FALSE(dialog.extended);
  EXPECT_EQ(dialog.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));
  EXPECT_EQ(dialog.exStyle, 0u);
  EXPECT_EQ((std::vector<short>{dialog.x, dialog.y, dialog.cx, dialog.cy}), (std::vector<short>{0, 0, 235, 55}));
  EXPECT_EQ(dialog.caption, L"关于 Tarsin Kelvo Trim Tool");
  EXPECT_EQ(dialog.pointSize, 9);
  EXPECT_EQ(dialog.face, L"宋体");
  ASSERT_EQ(dialog.controls.size(), 4u);

  const TemplateControl& icon = dialog.controls[0];
  EXPECT_TRUE(icon.text.isOrdinal);
  EXPECT_EQ(icon.text.ordinal, IDR_MAINFRAME);
  // The notice is read from the version block, so the dialog and the block must agree, while only
  // the year is pinned. If the string is absent, "<missing>" comes back and the year check fails.
  const std::wstring rights =
      VersionString(VersionStrings(Bytes(TYPE_VERSION, MAKEINTRESOURCEW(1))), L"LegalCopyright");
  EXPECT_NE(rights.find(L"2007"), std::wstring::npos);
  const ExpectedControl wanted[] = {
      {IDC_STATIC, L"Static", L"", 11, 17, 20, 20, SS_ICON},
      {IDC_STATIC, L"Static", L"Tarsin Kelvo Trim Tool 1.0 版", 40, 10, 119, 8, SS_LEFT | SS_NOPREFIX | WS_GROUP},
      {IDC_STATIC, L"Static", rights.c_str(), 40, 25, 119, 8, SS_LEFT | WS_GROUP},
      {IDOK, L"Button", L"确定", 178, 7, 50, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
  };
  // ExpectControl insists on a string text, but this control's text is the ordinal of its icon, so
  // a copy with that field reset is compared instead.
  TemplateControl iconAsText = icon;
  iconAsText.text = TemplateName();  // its ordinal was checked above
  ExpectControl(iconAsText, wanted[0]);
  for (size_t i = 1; i < 4; ++i) ExpectControl(dialog.controls[i], wanted[i]);
}

TEST_F(ProgramResources, SystemMenuString) {
  const std::vector<uint8_t> block = Bytes(TYPE_STRING, MAKEINTRESOURCEW(IDS_ABOUTBOX / 16 + 1));
  ASSERT_FALSE(block.empty());
  const auto* words = reinterpret_cast<const wchar_t*>(block.data());
  const wchar_t* end = words + block.size() / 2;
  // Each slot is a length word followed by that many characters with no NUL, and an unused slot is
  // a single zero word. A three-character string thus moves the pointer by four words, an empty
  // slot by one.
  for (int index = 0; index < IDS_ABOUTBOX % 16 && words < end; ++index) words += 1 + *words;
  ASSERT_LT(words, end);
  // The length word sets the string's extent, since no terminator follows it.
  EXPECT_EQ(std::wstring(words + 1, *words), L"关于 Tarsin Kelvo Trim Tool(&A)...");
}

TEST_F(ProgramResources, IconIsOne48By48TrueColourImage) {
  const std::vector<uint8_t> group = Bytes(TYPE_GROUP_ICON, MAKEINTRESOURCEW(IDR_MAINFRAME));
  // A 6-byte header plus one 14-byte entry. In the resource form an entry ends in a 2-byte image
  // id, where an .ico file has a 4-byte offset.
  ASSERT_EQ(group.size(), 6u + 14u);
  EXPECT_EQ(group[2] | group[3] << 8, 1);  // type: icon
  EXPECT_EQ(group[4] | group[5] << 8, 1);  // one image
  const uint8_t* entry = group.data() + 6;
  EXPECT_EQ(entry[0], 48);
  EXPECT_EQ(entry[1], 48);
  EXPECT_EQ(entry[6] | entry[7] << 8, 24);
  // The group only describes the image; its pixels are a separate icon resource under this id.
  const WORD imageId = static_cast<WORD>(entry[12] | entry[13] << 8);
  const std::vector<uint8_t> image = Bytes(TYPE_ICON, MAKEINTRESOURCEW(imageId));
  ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
  BITMAPINFOHEADER header;
  memcpy(&header, image.data(), sizeof(header));
  EXPECT_EQ(header.biWidth, 48);
  EXPECT_EQ(header.biHeight, 96);  // the colour image and its mask
  // A colour row takes 48 * 3 = 144 bytes, already a multiple of four, so it needs no padding. The
  // whole image is 40 + 6912 + 384 = 7336 bytes.
  EXPECT_EQ(header.biBitCount, 24);
  // 48 rows of colour, then 48 rows of the 1-bit mask padded to 8 bytes each.
  EXPECT_EQ(image.size(), sizeof(header) + 48u * 48u * 3u + 48u * 8u);
}

// One node of the version block: its key, its value bytes and its children.
struct VersionNode {
  std::wstring key;
  // 1 marks a text value, 0 a binary one; it decides the unit in which the value's length is
  // counted.
  uint16_t type = 0;
  std::vector<uint8_t> value;
  std::vector<VersionNode> children;
};

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
size_t Align4(size_t at) { return (at + 3) & ~static_cast<size_t>(3); }

// Reads the node at offset at, recursing for its children, and sets next to the offset just past
// it. On false, next is left unset and node may be partly filled.
bool ParseVersionNode(const std::vector<uint8_t>& bytes, size_t at, VersionNode& node, size_t& next) {
  if (at + 6 > bytes.size()) return false;
  const size_t length = bytes[at] | bytes[at + 1] << 8;
  const size_t valueLength = bytes[at + 2] | bytes[at + 3] << 8;
  node.type = static_cast<uint16_t>(bytes[at + 4] | bytes[at + 5] << 8);
  const size_t end = at + length;
  // The minimum of six, the header's size, also guarantees that each child moves the loop below
  // forward; a zero length would repeat forever.
  if (length < 6 || end > bytes.size()) return false;
  size_t p = at + 6;
  while (p + 1 < end && (bytes[p] | bytes[p + 1]))
    node.key += static_cast<wchar_t>(bytes[p] | bytes[p + 1] << 8), p += 2;
  // Steps over the key's NUL and then over the padding before the value.
  p = Align4(p + 2);
  // A text value's length counts 16-bit characters, a binary one's counts bytes: 11 characters
  // take 22 bytes.
  const size_t valueBytes = node.type == 1 ? valueLength * 2 : valueLength;
  if (p + valueBytes > end) return false;
  node.value.assign(bytes.begin() + p, bytes.begin() + p + valueBytes);
  p = Align4(p + valueBytes);
  while (p < end) {
    VersionNode child;
    size_t after = 0;
    if (!ParseVersionNode(bytes, p, child, after)) return false;
    node.children.push_back(child);
    // A node's length leaves out the padding after it, so the next sibling starts at the
    // rounded-up offset.
    p = Align4(after);
  }
  next = end;
  return true;
}

// Joins the bytes low byte first and stops at the first NUL, so a stored terminator does not end
// up in the text.
std::wstring TextValue(const VersionNode& node) {
  std::wstring text;
  for (size_t i = 0; i + 1 < node.value.size(); i += 2) {
    const wchar_t ch = static_cast<wchar_t>(node.value[i] | node.value[i + 1] << 8);
    if (!ch) break;
    text += ch;
  }
  return text;
}

VersionNode ParseVersion(const std::vector<uint8_t>& block) {
  VersionNode root;
  size_t next = 0;
  EXPECT_TRUE(ParseVersionNode(block, 0, root, next));
  return root;
}

// The match is exact, including case. The pointer leads into the given node's children, so that
// node must outlive it and stay unchanged.
const VersionNode* Child(const VersionNode& node, const wchar_t* key) {
  for (const VersionNode& child : node.children)
    if (child.key == key) return &child;
  return nullptr;
}

// Goes from the root to StringFileInfo to the table for language 0804 and code page 04B0, and
// copies out its entries in stored order. If either level is missing, the list is empty.
std::vector<std::pair<std::wstring, std::wstring>> VersionStrings(const std::vector<uint8_t>& block) {
  std::vector<std::pair<std::wstring, std::wstring>> strings;
  const VersionNode root = ParseVersion(block);
  const VersionNode* info = Child(root, L"StringFileInfo");
  const VersionNode* table = info ? Child(*info, L"080404B0") : nullptr;
  if (!table) return strings;
  for (const VersionNode& entry : table->children) strings.emplace_back(entry.key, TextValue(entry));
  return strings;
}

std::wstring VersionString(const std::vector<std::pair<std::wstring, std::wstring>>& strings, const wchar_t* key) {
  for (const auto& entry : strings)
    if (entry.first == key) return entry.second;
  // Tells an absent key from one that is present with an empty value, such as CompanyName.
  return L"<missing>";
}

TEST_F(ProgramResources, VersionBlock) {
  const std::vector<uint8_t> block = Bytes(TYPE_VERSION, MAKEINTRESOURCEW(1));
  ASSERT_FALSE(block.empty());
  const VersionNode root = ParseVersion(block);
  EXPECT_EQ(root.key, L"VS_VERSION_INFO");
  // Fatal, because the copy below reads the full size of the structure from these bytes.
  ASSERT_EQ(root.value.size(), sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  memcpy(&fixed, root.value.data(), sizeof(fixed));
  EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
  // Each field packs two version parts, the higher in the upper word: 0x00010000 and 0x00000001
  // together read 1.0.0.1.
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed.dwFileVersionLS, 0x00000001u);
  EXPECT_EQ(fixed.dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed.dwProductVersionLS, 0x00000001u);
  EXPECT_EQ(fixed.dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(fixed.dwFileFlags, 0u);
  EXPECT_EQ(fixed.dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
  EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed.dwFileSubtype, 0u);
  EXPECT_EQ(fixed.dwFileDateMS, 0u);
  EXPECT_EQ(fixed.dwFileDateLS, 0u);

  const std::wstring rights = VersionString(VersionStrings(block), L"LegalCopyright");
  EXPECT_NE(rights.find(L"2007"), std::wstring::npos);
  // Comparing whole lists also pins the order and rules out extra entries. The rights notice is
  // set against itself here, so its row checks only its place.
  const std::vector<std::pair<std::wstring, std::wstring>> expected = {
      {L"CompanyName", L""},
      {L"FileDescription", L"Tarsin Kelvo Trim Tool Microsoft 基础类应用程序"},
      {L"FileVersion", L"1, 0, 0, 1"},
      {L"InternalName", L"Tarsin Kelvo Trim Tool"},
      {L"LegalCopyright", rights},
      {L"LegalTrademarks", L""},
      {L"OriginalFilename", L"Tarsin Kelvo Trim Tool.EXE"},
      {L"ProductName", L"Tarsin Kelvo Trim Tool 应用程序"},
      {L"ProductVersion", L"1, 0, 0, 1"},
  };
  EXPECT_EQ(VersionStrings(block), expected);

  const VersionNode* variables = Child(root, L"VarFileInfo");
  const VersionNode* translation = variables ? Child(*variables, L"Translation") : nullptr;
  ASSERT_NE(translation, nullptr);
  EXPECT_EQ(translation->value, (std::vector<uint8_t>{0x04, 0x08, 0xB0, 0x04}));  // 0x0804, code page 1200
}

TEST_F(ProgramResources, SkinIsTheKitsDataFile) {
  HRSRC found = FindResourceExA(s_module, "SKINMAGIC", "VOZORO", ZH_CN);
  // Bytes returns an empty vector for a missing resource, and a file that cannot be opened also
  // reads as empty; without this check the two would compare equal.
  ASSERT_NE(found, nullptr);
  // Binary mode matters: text mode would turn CR LF pairs into LF and could stop at a 0x1A byte.
  std::ifstream file(WindowsPath(ROMTRIM_SKIN_UNIX_PATH), std::ios::binary);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const std::vector<uint8_t> onDisk((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(Bytes(L"SKINMAGIC", L"VOZORO"), onDisk);
}

}  // namespace
