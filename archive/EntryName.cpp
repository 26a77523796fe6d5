#include "archive/EntryName.h"

#include <cstring>

const char* const ENTRY_NAME_UNUSABLE = "the archive entry has no usable name";
const char* const ARCHIVE_NAME_UNUSABLE = "the archive's name cannot be a folder name";

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// CON, NUL, COM1 and the like, with any extension: Windows opens the device. Its
// ports are numbered by a digit or by a superscript one, two or three (COM¹, in UTF-8).
bool IsDeviceName(const std::string& file) {
  std::string stem = file.substr(0, file.find('.'));
  for (char& c : stem) c = Upper(c);
  for (const char* device : {"CON", "PRN", "AUX", "NUL"})
    if (stem == device) return true;
  if (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0) return false;
  const std::string number = stem.substr(3);
  return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xC2\xB9" || number == "\xC2\xB2" ||
         number == "\xC2\xB3";
}

}  // namespace

bool IsUsableName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ') return false;
  for (const char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || std::strchr("/\\:*?\"<>|", c)) return false;
  }
  return !IsDeviceName(name);
}

bool IsFolderEntryName(const std::string& entryName) {
  return !entryName.empty() && (entryName.back() == '/' || entryName.back() == '\\');
}

bool EntryFileName(const std::string& entryName, std::string& file) {
  const size_t cut = entryName.find_last_of("/\\");
  file = cut == std::string::npos ? entryName : entryName.substr(cut + 1);
  return IsUsableName(file);
}
