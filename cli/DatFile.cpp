#include "cli/DatFile.h"

#include <cstring>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "cli/PathText.h"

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

// "LINE:COLUMN" of offset in text, both from 1.
std::string Where(const std::string& text, ptrdiff_t offset) {
  size_t line = 1, column = 1;
  const size_t end = offset < 0 ? 0 : static_cast<size_t>(offset) < text.size() ? offset : text.size();
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return std::to_string(line) + ":" + std::to_string(column);
}

bool LoadDat(const std::string& path, DatIndex& index, std::string& error) {
  std::ifstream in(PathOf(path), std::ios::binary);
  std::stringstream read;
  if (in) read << in.rdbuf();
  if (!in || in.bad()) {
    error = path + ": the DAT could not be read";
    return false;
  }
  const std::string text = read.str();
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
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
