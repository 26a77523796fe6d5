/*
 * Parses a skin held in memory into named sections and bitmaps, and gives typed access to the raw
 * values. The header is checked first and yields the table's place and entry count; each entry
 * then leads to a body, which is read by its kind. The reader's accessors do no checking, so a
 * range has to pass Fits, or a size test, before it is read. The first failure ends the parse, and
 * its result goes back to the caller.
 */
#include "skin/SkinFormat.h"

#include <cstring>

namespace {

const size_t kHeaderSize = 16;
const size_t kEntrySize = 28;
const unsigned kMaxSections = 64;
const size_t kNameSize = 16;
const WORD kKindProperties = 1;
const WORD kKindBitmap = 2;
const WORD kKindPadding = 3;

// Bounds-checked little-endian reads over the skin's bytes.
class Reader {
 public:
  Reader(const BYTE* data, size_t size) : m_data(data), m_size(size) {}
  // Subtracts rather than adding offset and length, as the sum could wrap. With 100 bytes, offset
  // 90 and length 20 fail because 20 exceeds the 10 left.
  bool Fits(size_t offset, size_t length) const { return offset <= m_size && length <= m_size - offset; }
  WORD U16(size_t offset) const { return WORD(m_data[offset] | (m_data[offset + 1] << 8)); }
  DWORD U32(size_t offset) const { return DWORD(U16(offset)) | (DWORD(U16(offset + 2)) << 16); }
  const BYTE* At(size_t offset) const { return m_data + offset; }
  size_t Size() const { return m_size; }

 private:
  const BYTE* m_data;
  size_t m_size;
};

// The NUL must lie inside the 16-byte field, which limits a name to 15 characters; an empty name
// is refused.
bool ReadName(const BYTE* field, std::string& name) {
  const void* end = memchr(field, 0, kNameSize);
  if (!end || end == field) return false;
  name.assign(reinterpret_cast<const char*>(field), static_cast<const BYTE*>(end) - field);
  return true;
}

// Colours and metrics are 4 bytes; names end in a NUL. Unknown keys may hold anything.
bool ValueFits(WORD key, const BYTE* value, size_t length) {
  // Tested before the range below, which also covers these two keys and would demand 4 bytes of a
  // name.
  if (key == kKeyBandBitmap || key == kKeyButtonSection) return length > 0 && value[length - 1] == 0;
  if (key >= kKeyBackTop && key <= kKeyButtonSection) return length == 4;
  return true;
}

// Walks records of a 2-byte key, a 2-byte length and the value. The caller has checked the body's
// range, and at never passes end, so end - at cannot wrap. A repeated key replaces the earlier
// value, and an empty body leaves a section without values.
SkinParseResult ParseProperties(const Reader& r, size_t at, size_t size, SkinSection& out) {
  size_t end = at + size;
  while (at < end) {
    if (end - at < 4) return SkinParseResult::BadRecord;
    WORD key = r.U16(at);
    size_t length = r.U16(at + 2);
    at += 4;
    if (length > end - at || !ValueFits(key, r.At(at), length)) return SkinParseResult::BadRecord;
    out.values[key].assign(r.At(at), r.At(at) + length);
    at += length;
  }
  return SkinParseResult::Ok;
}

SkinParseResult ParseBitmap(const Reader& r, size_t at, size_t size, SkinBitmap& out) {
  if (size < 8) return SkinParseResult::BadBitmap;
  size_t width = r.U16(at), height = r.U16(at + 2);
  if (width == 0 || height == 0 || r.U16(at + 4) != 24) return SkinParseResult::BadBitmap;
  // Rounds the row up to a multiple of 4: a width of 5 gives 15 bytes of pixels and a stride of
  // 16, so with a height of 2 the body must be 8 + 32 = 40 bytes.
  size_t stride = (width * 3 + 3) & ~size_t(3);
  if (size - 8 != stride * height) return SkinParseResult::BadBitmap;
  out.width = int(width);
  out.height = int(height);
  out.pixels.assign(r.At(at + 8), r.At(at + size));
  return SkinParseResult::Ok;
}

SkinParseResult ParseSection(const Reader& r, size_t entry, Skin& skin) {
  std::string name;
  if (!ReadName(r.At(entry), name)) return SkinParseResult::BadSection;
  WORD kind = r.U16(entry + 16);
  size_t at = r.U32(entry + 20), size = r.U32(entry + 24);
  if (!r.Fits(at, size)) return SkinParseResult::BadSection;
  // Indexing creates the section or finds one of the same name, so two property bodies under one
  // name merge, the later values winning.
  if (kind == kKindProperties) return ParseProperties(r, at, size, skin.sections[name]);
  if (kind == kKindBitmap) return ParseBitmap(r, at, size, skin.bitmaps[name]);
  return kind == kKindPadding ? SkinParseResult::Ok : SkinParseResult::BadSection;
}

SkinParseResult ParseHeader(const Reader& r, unsigned& count, size_t& table) {
  if (r.Size() < kHeaderSize) return SkinParseResult::TooShort;
  if (memcmp(r.At(0), "VZSK", 4) != 0) return SkinParseResult::BadMagic;
  if (r.U16(4) != 1) return SkinParseResult::BadVersion;
  // A stated size above the real one means cut-off data; one below it means extra bytes and is
  // told apart as BadSize.
  if (r.U32(8) > r.Size()) return SkinParseResult::TooShort;
  if (r.U32(8) != r.Size()) return SkinParseResult::BadSize;
  count = r.U16(6);
  table = r.U32(12);
  if (count == 0 || count > kMaxSections || !r.Fits(table, count * kEntrySize)) return SkinParseResult::BadTable;
  return SkinParseResult::Ok;
}

}  // namespace

// Leaves out alone on failure, so a caller can put its default there first. The bytes 10 20 30 FF
// (hex) read as FF302010, and the mask leaves 302010: red 10, green 20, blue 30.
bool SkinSection::Colour(WORD key, COLORREF& out) const {
  DWORD value = 0;
  if (!Number(key, value)) return false;
  out = value & 0x00FFFFFF;
  return true;
}

bool SkinSection::Number(WORD key, DWORD& out) const {
  auto it = values.find(key);
  if (it == values.end() || it->second.size() != 4) return false;
  const std::vector<BYTE>& v = it->second;
  out = DWORD(v[0]) | (DWORD(v[1]) << 8) | (DWORD(v[2]) << 16) | (DWORD(v[3]) << 24);
  return true;
}

bool SkinSection::Name(WORD key, std::string& out) const {
  auto it = values.find(key);
  // The closing NUL is what stops the assign below inside the value; a NUL further in would end
  // the name earlier.
  if (it == values.end() || it->second.empty() || it->second.back() != 0) return false;
  out.assign(reinterpret_cast<const char*>(it->second.data()));
  return true;
}

const SkinSection* Skin::Section(const std::string& name) const {
  auto it = sections.find(name);
  return it == sections.end() ? nullptr : &it->second;
}

const SkinBitmap* Skin::Bitmap(const std::string& name) const {
  auto it = bitmaps.find(name);
  return it == bitmaps.end() ? nullptr : &it->second;
}

SkinParseResult ParseSkin(const void* data, size_t size, Skin& out) {
  if (!data) return SkinParseResult::TooShort;
  Reader r(static_cast<const BYTE*>(data), size);
  unsigned count = 0;
  size_t table = 0;
  SkinParseResult result = ParseHeader(r, count, table);
  // Filled apart from out, so a failure halfway through the table drops the partial skin and the
  // caller keeps the old one.
  Skin skin;
  for (unsigned i = 0; result == SkinParseResult::Ok && i < count; ++i)
    result = ParseSection(r, table + i * kEntrySize, skin);
  if (result == SkinParseResult::Ok) out = std::move(skin);
  return result;
}
