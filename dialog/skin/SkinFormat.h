#pragma once
// The kit's skin format, read from the program's resources. skin/tools/make_skin.py
// writes it and documents the layout: a header, a table of named sections, and per
// section either property records, a 24-bit bitmap, or padding.
#include <windows.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

enum class SkinParseResult {
  Ok,
  TooShort,  // shorter than the header, or than the size the header gives
  BadMagic,
  BadVersion,
  BadSize,     // the header's size is not the data's size
  BadTable,    // the section table does not fit, or a count out of range
  BadSection,  // a section's name, kind or body lies outside the data
  BadRecord,   // a property record runs past its section, or a value has a wrong length
  BadBitmap,   // a bitmap's header and its pixel bytes disagree
};

// Property keys of a properties section.
enum SkinKey : WORD {
  kKeyBackTop = 1,
  kKeyBackBottom = 2,
  kKeyText = 3,
  kKeyFrame = 4,
  kKeyFrameWidth = 5,
  kKeyBandHeight = 6,
  kKeyBandBitmap = 7,
  kKeyFace = 8,
  kKeyFaceBottom = 9,
  kKeyFacePressed = 10,
  kKeyBorder = 11,
  kKeyFocus = 12,
  kKeyDisabledText = 13,
  kKeyButtonSection = 14,
};

// A 24-bit image, rows top-down, each row padded to 4 bytes (a DIB's layout).
struct SkinBitmap {
  int width = 0;
  int height = 0;
  std::vector<BYTE> pixels;
};

struct SkinSection {
  std::map<WORD, std::vector<BYTE>> values;  // raw value of each key

  bool Colour(WORD key, COLORREF& out) const;
  bool Number(WORD key, DWORD& out) const;
  bool Name(WORD key, std::string& out) const;
};

// A parsed skin: owns copies of everything, so the resource may go away.
class Skin {
 public:
  const SkinSection* Section(const std::string& name) const;
  const SkinBitmap* Bitmap(const std::string& name) const;

  std::map<std::string, SkinSection> sections;
  std::map<std::string, SkinBitmap> bitmaps;
};

// Reads a whole skin; on any result but Ok, out is left untouched.
SkinParseResult ParseSkin(const void* data, size_t size, Skin& out);
