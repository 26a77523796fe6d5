#include "cli/DatFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pugixml.hpp>

#include "cli/PathText.h"

using namespace romtrim;

namespace {

// A fault in a DAT: where it is in the text, and what.
struct DatFault {
  ptrdiff_t offset = -1;
  std::string what;
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (Lower(*a) != Lower(*b)) return false;
  return *a == *b;
}

// The attribute of that name in any case; an empty one when there is none.
pugi::xml_attribute Attribute(const pugi::xml_node& node, const char* name) {
  for (pugi::xml_attribute a : node.attributes())
    if (SameNoCase(a.name(), name)) return a;
  return pugi::xml_attribute();
}

// Where an element starts: its '<', one before its name.
ptrdiff_t Start(const pugi::xml_node& node) { return node.offset_debug() - 1; }

bool IsHex(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A hash of exactly digits hex digits, in either case, as lowercase; empty when absent.
bool ReadHash(const pugi::xml_node& rom, const char* name, size_t digits, std::string& hex, DatFault& fault) {
  const pugi::xml_attribute attribute = Attribute(rom, name);
  hex.clear();
  for (const char* c = attribute.value(); *c; ++c) hex += Lower(*c);
  if (hex.empty() || (hex.size() == digits && IsHex(hex))) return true;
  fault = {Start(rom), std::string("the rom's ") + name + " is not " + std::to_string(digits) + " hex digits"};
  return false;
}

bool ReadSize(const pugi::xml_node& rom, uint64_t& size, DatFault& fault) {
  const std::string text = Attribute(rom, "size").value();
  size = 0;
  bool ok = !text.empty() && text.size() <= 19 && text.find_first_not_of("0123456789") == std::string::npos;
  if (ok) size = std::stoull(text);
  if (!ok) fault = {Start(rom), "the rom's size is not a number of bytes"};
  return ok;
}

// false on a fault; a rom with no size or CRC-32 (a "nodump") cannot be matched and is left out.
bool ReadRom(const pugi::xml_node& rom, const std::string& game, DatIndex& index, DatFault& fault) {
  DatRom entry;
  std::string crc;
  if (!ReadHash(rom, "crc", 8, crc, fault) || !ReadHash(rom, "md5", 32, entry.md5, fault) ||
      !ReadHash(rom, "sha1", 40, entry.sha1, fault) || !ReadHash(rom, "sha256", 64, entry.sha256, fault))
    return false;
  if (crc.empty() || Attribute(rom, "size").empty()) return true;
  if (!ReadSize(rom, entry.size, fault)) return false;
  entry.crc32 = static_cast<uint32_t>(std::stoul(crc, nullptr, 16));
  entry.game = game;
  entry.name = Attribute(rom, "name").value();
  entry.status = Attribute(rom, "status").value();
  index.Add(std::move(entry));
  return true;
}

bool ReadDat(const pugi::xml_document& document, DatIndex& index, DatFault& fault) {
  const pugi::xml_node root = document.document_element();
  if (!root) {
    fault = {0, "no XML element"};
    return false;
  }
  index.AddDat(root.child("header").child_value("name"));
  for (pugi::xml_node game : root.children()) {
    if (std::strcmp(game.name(), "game") != 0 && std::strcmp(game.name(), "machine") != 0) continue;
    const std::string name = Attribute(game, "name").value();
    for (pugi::xml_node rom : game.children("rom"))
      if (!ReadRom(rom, name, index, fault)) return false;
  }
  return true;
}

// "LINE:COLUMN" of offset in text (UTF-8), both from 1; a column counts characters.
std::string Where(const std::string& text, ptrdiff_t offset) {
  size_t line = 1, column = 1;
  const size_t end = offset < 0 ? 0 : static_cast<size_t>(offset) < text.size() ? offset : text.size();
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return std::to_string(line) + ":" + std::to_string(column);
}

void PutUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A UTF-16 DAT (by its byte order mark, or "<" as its first unit) as UTF-8, so that
// the parser's offsets and the LINE:COLUMN told count in one text; other text as it is.
std::string AsUtf8(const std::string& bytes) {
  const auto unit = [&](size_t at, bool big) {
    const unsigned char a = bytes[at], b = bytes[at + 1];
    return static_cast<uint32_t>(big ? a << 8 | b : b << 8 | a);
  };
  if (bytes.size() < 2) return bytes;
  const bool bigBom = bytes.compare(0, 2, "\xFE\xFF") == 0, littleBom = bytes.compare(0, 2, "\xFF\xFE") == 0;
  const bool big = bigBom || (bytes[0] == '\0' && bytes[1] == '<');
  const bool little = littleBom || (bytes[0] == '<' && bytes[1] == '\0');
  if (!big && !little) return bytes;
  std::string text;
  for (size_t at = bigBom || littleBom ? 2 : 0; at + 1 < bytes.size(); at += 2) {
    uint32_t c = unit(at, big);
    if (c >= 0xD800 && c < 0xDC00 && at + 3 < bytes.size()) {
      const uint32_t low = unit(at + 2, big);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        at += 2;
      }
    }
    PutUtf8(text, c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
  }
  return text;
}

// The file's bytes; false with the system's reason (e.g. "Is a directory") when it
// cannot be read. Read as a stream: a FIFO (a shell's <(...)) is a DAT too.
bool ReadWhole(const std::string& path, std::string& text, std::string& reason) {
  errno = 0;
#ifdef _WIN32
  std::FILE* file = _wfopen(PathOf(path).c_str(), L"rb");
#else
  std::FILE* file = std::fopen(PathOf(path).c_str(), "rb");
#endif
  bool ok = file != nullptr;
  char chunk[1 << 16];
  for (size_t got = 0; ok && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
  if (ok && std::ferror(file)) ok = false;
  const int error = errno;
  if (file) std::fclose(file);
  if (!ok) reason = error != 0 ? std::strerror(error) : "";
  return ok;
}

bool LoadDat(const std::string& path, DatIndex& index, std::string& error) {
  std::string text, reason;
  if (!ReadWhole(path, text, reason)) {
    error = path + ": the DAT could not be read" + (reason.empty() ? "" : ": " + reason);
    return false;
  }
  const std::string utf8 = AsUtf8(text);
  const bool converted = utf8.size() != text.size() || utf8 != text;
  text = utf8;
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size(), pugi::parse_default,
                                                             converted ? pugi::encoding_utf8 : pugi::encoding_auto);
  DatFault fault;
  if (!parsed) fault = {parsed.offset, std::string("the DAT is not valid XML: ") + parsed.description()};
  if (parsed && ReadDat(document, index, fault)) return true;
  error = path + ":" + Where(text, fault.offset) + ": " + fault.what;
  return false;
}

}  // namespace

bool LoadDats(const std::vector<std::string>& paths, DatIndex& index, std::string& error) {
  for (const std::string& path : paths)
    if (!LoadDat(path, index, error)) return false;
  index.Seal();
  return true;
}
