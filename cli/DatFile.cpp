#include "cli/DatFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pugixml.hpp>

#include "cli/ArchiveReader.h"
#include "cli/ClrmameproDat.h"
#include "cli/DatArchive.h"
#include "cli/PathText.h"
#include "cli/SystemFiles.h"
#include "core/ImageFault.h"
#include "core/ImageNames.h"

using namespace romtrim;

namespace {

// A fault in a DAT: where it is in the text (in bytes), and what.
using DatFault = TextDatFault;

// No DAT of real dumps lists more; a larger one would only cost memory.
constexpr size_t kMostRoms = 1u << 22;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (Lower(*a) != Lower(*b)) return false;
  return *a == *b;
}

bool IsHex(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A hash of exactly digits hex digits, in either case, as lowercase; empty when absent.
bool ReadHash(const RomFields& rom, const std::string& text, const char* name, size_t digits, std::string& hex,
              DatFault& fault) {
  hex = text;
  for (char& c : hex) c = Lower(c);
  if (hex.empty() || (hex.size() == digits && IsHex(hex))) return true;
  fault = {rom.offset, std::string("the rom's ") + name + " is not " + std::to_string(digits) + " hex digits"};
  return false;
}

bool ReadSize(const RomFields& rom, uint64_t& size, DatFault& fault) {
  const std::string& text = rom.size;
  size = 0;
  bool ok = !text.empty() && text.size() <= 19 && text.find_first_not_of("0123456789") == std::string::npos;
  if (ok) size = std::stoull(text);
  if (!ok) fault = {rom.offset, "the rom's size is not a number of bytes"};
  return ok;
}

// A DAT's roms checked alike in both forms, into the index.
class RomSink {
 public:
  RomSink(DatIndex& index, DatCatalog* catalog, size_t dat) : m_index(index), m_catalog(catalog), m_dat(dat) {}

  // false on a fault; a rom with no size or CRC-32 (a "nodump") cannot be matched and
  // is left out, as is one marked "nodump" that lists no stronger hash.
  bool Add(const RomFields& rom, DatFault& fault) {
    if (rom.firstOfGame) m_newGame = true;  // even when this rom is left out
    DatRom entry;
    std::string crc;
    if (!ReadHash(rom, rom.crc, "crc", 8, crc, fault) || !ReadHash(rom, rom.md5, "md5", 32, entry.md5, fault) ||
        !ReadHash(rom, rom.sha1, "sha1", 40, entry.sha1, fault) ||
        !ReadHash(rom, rom.sha256, "sha256", 64, entry.sha256, fault))
      return false;
    if (crc.empty() || !rom.hasSize) return true;
    if (SameNoCase(rom.status.c_str(), "nodump") && entry.md5.empty() && entry.sha1.empty() && entry.sha256.empty())
      return true;
    if (!ReadSize(rom, entry.size, fault)) return false;
    if (++m_roms > kMostRoms) {
      fault = {rom.offset, "the DAT lists more than " + std::to_string(kMostRoms) + " roms"};
      return false;
    }
    entry.crc32 = static_cast<uint32_t>(std::stoul(crc, nullptr, 16));
    entry.game = rom.game;
    entry.name = rom.name;
    entry.status = rom.status;
    if (m_catalog) {
      DatCatalog& games = *m_catalog;
      if (m_newGame || games.empty() || games.back().dat != m_dat)
        games.push_back({m_dat, rom.game, rom.description.empty() ? rom.game : rom.description, {}});
      m_newGame = false;
      games.back().roms.push_back(rom);
      entry.gameId = static_cast<uint32_t>(games.size() - 1);
    }
    m_index.Add(std::move(entry));
    return true;
  }

 private:
  DatIndex& m_index;
  DatCatalog* m_catalog;
  size_t m_dat;
  bool m_newGame = false;
  size_t m_roms = 0;
};

// The attribute of that name in any case; an empty one when there is none.
pugi::xml_attribute Attribute(const pugi::xml_node& node, const char* name) {
  for (pugi::xml_attribute a : node.attributes())
    if (SameNoCase(a.name(), name)) return a;
  return pugi::xml_attribute();
}

// Where an element starts: its '<', one before its name.
size_t Start(const pugi::xml_node& node) { return static_cast<size_t>(node.offset_debug() - 1); }

// One pass over the rom's attributes; of two names alike but for case the first counts.
RomFields XmlRom(const pugi::xml_node& rom, const std::string& game, const char* description) {
  RomFields fields;
  fields.game = game;
  fields.description = description;
  std::string* const slots[] = {&fields.name, &fields.size,   &fields.crc,   &fields.md5,
                                &fields.sha1, &fields.sha256, &fields.status};
  static const char* const names[] = {"name", "size", "crc", "md5", "sha1", "sha256", "status"};
  unsigned seen = 0;
  for (pugi::xml_attribute a : rom.attributes()) {
    for (unsigned i = 0; i < sizeof names / sizeof names[0]; ++i) {
      if ((seen & 1u << i) || !SameNoCase(a.name(), names[i])) continue;
      seen |= 1u << i;
      *slots[i] = a.value();
      break;
    }
  }
  fields.hasSize = (seen & 2u) != 0;
  fields.offset = Start(rom);
  return fields;
}

bool ReadXmlDat(const pugi::xml_document& document, DatIndex& index, RomSink& sink, DatHeader& header,
                DatFault& fault) {
  const pugi::xml_node root = document.document_element();
  if (!root) {
    fault = {0, "no XML element"};
    return false;
  }
  header.name = root.child("header").child_value("name");
  header.version = root.child("header").child_value("version");
  index.AddDat(header.name);
  for (pugi::xml_node game : root.children()) {
    if (std::strcmp(game.name(), "game") != 0 && std::strcmp(game.name(), "machine") != 0) continue;
    ++header.games;
    const std::string name = Attribute(game, "name").value();
    bool first = true;
    const char* const description = game.child_value("description");
    for (pugi::xml_node rom : game.children("rom")) {
      RomFields fields = XmlRom(rom, name, description);
      fields.firstOfGame = first;
      first = false;
      if (!sink.Add(fields, fault)) return false;
    }
  }
  return true;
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

// A UTF-16 DAT (by its byte order mark, or an ASCII character as its first unit) as
// UTF-8, so that the parser's offsets and the LINE:COLUMN told count in one text;
// false for other text (left as it is).
bool Utf16AsUtf8(const std::string& bytes, std::string& text) {
  const auto unit = [&](size_t at, bool big) {
    const unsigned char a = bytes[at], b = bytes[at + 1];
    return static_cast<uint32_t>(big ? a << 8 | b : b << 8 | a);
  };
  if (bytes.size() < 2) return false;
  const bool bigBom = bytes.compare(0, 2, "\xFE\xFF") == 0, littleBom = bytes.compare(0, 2, "\xFF\xFE") == 0;
  const auto ascii = [](char c) { return c > '\0' && static_cast<unsigned char>(c) < 0x80; };
  const bool big = bigBom || (bytes[0] == '\0' && ascii(bytes[1]));
  const bool little = littleBom || (ascii(bytes[0]) && bytes[1] == '\0');
  if (!big && !little) return false;
  text.clear();
  text.reserve(bytes.size() / 2);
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
  return true;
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
  // A file's length, where it has one, is room made at once (a large DAT grown by
  // doubling cost a tenth of its load); a FIFO has none.
  if (ok && std::fseek(file, 0, SEEK_END) == 0) {
    const long length = std::ftell(file);
    if (length > 0) text.reserve(static_cast<size_t>(length));
    ok = std::fseek(file, 0, SEEK_SET) == 0;
  }
  if (ok) errno = 0;  // a FIFO's refused seek is no fault
  char chunk[1 << 16];
  for (size_t got = 0; ok && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
  if (ok && std::ferror(file)) ok = false;
  const int error = errno;
  if (file) std::fclose(file);
  if (!ok) reason = error != 0 ? std::strerror(error) : "";
  return ok;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Past a UTF-8 byte order mark and white space: nothing, or "<".
bool LooksLikeXml(const std::string& text) {
  size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (at < text.size() && IsSpace(text[at])) ++at;
  return at == text.size() || text[at] == '<';
}

bool ReadXml(const std::string& text, bool converted, DatIndex& index, RomSink& sink, DatHeader& header,
             DatFault& fault) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size(), pugi::parse_default,
                                                             converted ? pugi::encoding_utf8 : pugi::encoding_auto);
  if (!parsed) {
    fault = {static_cast<size_t>(parsed.offset), std::string("the DAT is not valid XML: ") + parsed.description()};
    return false;
  }
  return ReadXmlDat(document, index, sink, header, fault);
}

// The DAT's own name goes to the index before its first rom: the header comes first.
bool ReadText(const std::string& text, DatIndex& index, RomSink& sink, DatHeader& header, DatFault& fault) {
  bool named = false;
  TextDatHeader read;
  const OnTextDatRom onRom = [&](const RomFields& rom, TextDatFault& romFault) {
    if (!named) index.AddDat(read.name);
    named = true;
    return sink.Add(rom, romFault);
  };
  const bool ok = ParseClrmamepro(text, read, onRom, fault);
  if (ok && !named) index.AddDat(read.name);
  header.name = read.name;
  header.version = read.version;
  header.games = read.games;
  return ok;
}

// A DAT's text, read from path or from an archive's entry (path is then ARCHIVE:ENTRY).
bool LoadDatText(const std::string& path, std::string text, DatIndex& index, RomSink& sink, DatHeader& header,
                 std::string& error) {
  std::string utf8;
  const bool converted = Utf16AsUtf8(text, utf8);
  if (converted) text.swap(utf8);
  header.path = path;
  DatFault fault;
  if (LooksLikeClrmamepro(text)) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    if (ReadText(text, index, sink, header, fault)) return true;
  } else if (LooksLikeXml(text)) {
    if (ReadXml(text, converted, index, sink, header, fault)) return true;
  } else {
    error = path + ": the DAT is neither Logiqx XML nor a clrmamepro DAT";
    return false;
  }
  error = path + ":" + LineColumn(text, fault.offset) + ": " + fault.what;
  return false;
}

bool LoadDat(const std::string& path, DatIndex& index, RomSink& sink, DatHeader& header, std::string& error) {
  std::string text, reason;
  if (!ReadWhole(path, text, reason)) {
    error = path + ": the DAT could not be read" + (reason.empty() ? "" : ": " + reason);
    return false;
  }
  return LoadDatText(path, std::move(text), index, sink, header, error);
}

bool IsDatName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = Lower(c);
  return tail == ".dat" || tail == ".xml";
}

// The DATs below folder, each folder's sorted by name as the walk over images sorts
// them; a link met here is not followed (a linked folder may lead back up the tree).
bool AddDatFolder(FileSystem& files, const std::string& folder, std::vector<std::string>& dats, std::string& error) {
  std::vector<FolderEntry> children;
  const SystemError listed = files.ListFolder(folder, children);
  if (listed.Failed()) {
    error = folder + ": " + WithReason("the folder could not be read", listed.text);
    return false;
  }
  std::sort(children.begin(), children.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return NameBefore(a.name, b.name); });
  for (const FolderEntry& child : children) {
    const std::string path = files.Join(folder, child.name);
    if (child.isLink) continue;
    if (child.isFolder && !AddDatFolder(files, path, dats, error)) return false;
    if (!child.isFolder && child.isFile && (IsDatName(child.name) || IsArchiveName(child.name))) dats.push_back(path);
  }
  return true;
}

// Each path a DAT, or a folder of them.
bool ExpandDatPaths(const std::vector<std::string>& paths, std::vector<std::string>& dats, std::string& error) {
  FileSystem& files = SystemFiles();
  for (const std::string& path : paths) {
    PathFacts facts;
    SystemError unknown;
    if (files.Look(path, facts, unknown) != Answer::Yes || !facts.isFolder) {
      dats.push_back(path);  // read as a file: what cannot be is told with its reason
      continue;
    }
    const size_t before = dats.size();
    if (!AddDatFolder(files, path, dats, error)) return false;
    if (dats.size() == before) {
      error = path + ": the folder holds no .dat or .xml file";
      return false;
    }
  }
  return true;
}

}  // namespace

bool LoadDats(const std::vector<std::string>& paths, DatIndex& index, std::vector<DatHeader>& headers,
              std::string& error, DatCatalog* catalog) {
  std::vector<std::string> dats;
  if (!ExpandDatPaths(paths, dats, error)) return false;
  for (const std::string& path : dats) {
    if (IsArchiveName(path)) {
      const OnDatEntry onDat = [&](const std::string& entry, const std::string& text, std::string& fault) {
        headers.emplace_back();
        headers.back().file = path;
        RomSink sink(index, catalog, headers.size() - 1);
        return LoadDatText(path + ":" + entry, text, index, sink, headers.back(), fault);
      };
      if (!ReadDatEntries(path, onDat, error)) return false;
      continue;
    }
    headers.emplace_back();
    RomSink sink(index, catalog, headers.size() - 1);
    if (!LoadDat(path, index, sink, headers.back(), error)) return false;
  }
  index.Seal();
  return true;
}
