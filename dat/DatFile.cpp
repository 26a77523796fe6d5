#include "dat/DatFile.h"

#include <algorithm>
#include <cstring>
#include <pugixml.hpp>

#include "archive/ArchiveReader.h"
#include "core/Ascii.h"
#include "core/ImageFault.h"
#include "core/ImageNames.h"
#include "dat/ClrmameproDat.h"
#include "dat/DatArchive.h"
#include "dat/DatBudget.h"
#include "files/system/PathText.h"
#include "files/system/SystemFiles.h"

using namespace romtrim;

namespace {

bool SameNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (LowerAscii(*a) != LowerAscii(*b)) return false;
  return *a == *b;
}

bool IsHex(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A hash of exactly digits hex digits, in either case, as lowercase; empty when absent.
TextDatFault ReadHash(const RomFields& rom, const std::string& text, const char* name, size_t digits,
                      std::string& hex) {
  hex = text;
  for (char& c : hex) c = LowerAscii(c);
  if (hex.empty() || (hex.size() == digits && IsHex(hex))) return {};
  return InvalidText(rom.offset,
                     std::string("the rom's ") + name + " is not " + std::to_string(digits) + " hex digits");
}

TextDatFault ReadSize(const RomFields& rom, uint64_t& size) {
  const std::string& text = rom.size;
  size = 0;
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
    return InvalidText(rom.offset, "the rom's size is not a number of bytes");
  size = std::stoull(text);
  return {};
}

// A DAT's roms checked alike in both forms, into the index; the run's bound and its
// stop looked at for each.
class RomSink {
 public:
  RomSink(DatIndex& index, DatBudget& budget, const DatLoadOptions& options, size_t dat)
      : m_index(index), m_budget(budget), m_catalog(options.catalog), m_cancel(options.cancel), m_dat(dat) {}

  // The rom's fault, if any; a rom with no size or CRC-32 (a "nodump") cannot be
  // matched and is left out, as is one marked "nodump" that lists no stronger hash.
  TextDatFault Add(const RomFields& rom) {
    if (rom.firstOfGame) m_newGame = true;  // even when this rom is left out
    if (Cancelled(m_cancel)) return TextDatFault(rom.offset, ImageFault::Cancelled);
    DatRom entry;
    std::string crc;
    TextDatFault fault = ReadHash(rom, rom.crc, "crc", 8, crc);
    if (!fault.Failed()) fault = ReadHash(rom, rom.md5, "md5", 32, entry.md5);
    if (!fault.Failed()) fault = ReadHash(rom, rom.sha1, "sha1", 40, entry.sha1);
    if (!fault.Failed()) fault = ReadHash(rom, rom.sha256, "sha256", 64, entry.sha256);
    if (fault.Failed()) return fault;
    if (crc.empty() || !rom.hasSize) return {};
    if (SameNoCase(rom.status.c_str(), "nodump") && entry.md5.empty() && entry.sha1.empty() && entry.sha256.empty())
      return {};
    fault = ReadSize(rom, entry.size);
    if (fault.Failed()) return fault;
    // Each rom keeps its game's name: past the first, a copy the text does not hold,
    // counted as text (a long name over many roms would cost its length for each).
    std::string why;
    if (!m_budget.TakeRom(why) || (!rom.firstOfGame && !m_budget.TakeBytes(rom.game.size(), why)))
      return TextDatFault(rom.offset, Fault(ImageFault::DatTooLarge, why));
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
      games.back().roms.back().game.clear();  // the game's own fields: not kept again for each rom
      games.back().roms.back().description.clear();
      entry.gameId = static_cast<uint32_t>(games.size() - 1);
    }
    m_index.Add(std::move(entry));
    return {};
  }

 private:
  DatIndex& m_index;
  DatBudget& m_budget;
  DatCatalog* m_catalog;
  const CancelFlag* m_cancel;
  size_t m_dat;
  bool m_newGame = false;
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

TextDatFault ReadXmlDat(const pugi::xml_document& document, DatIndex& index, RomSink& sink, DatHeader& header) {
  const pugi::xml_node root = document.document_element();
  if (!root) return InvalidText(0, "no XML element");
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
      const TextDatFault fault = sink.Add(fields);
      if (fault.Failed()) return fault;
    }
  }
  return {};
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

// The file's bytes, read through the file interface in pieces: a regular file, or a
// pipe where one is asked for (a shell's <(...)); the fault when it cannot be, when it
// passes its own bound or the run's, or once cancel is set.
Fault ReadWhole(const std::string& path, StreamFrom from, DatBudget& budget, const CancelFlag* cancel,
                std::string& text) {
  const auto unread = [](std::string reason) { return Fault(ImageFault::DatUnreadable, std::move(reason)); };
  const auto take = [&](uint64_t bytes) {
    std::string why;
    return budget.TakeBytes(bytes, why) ? Fault() : Fault(ImageFault::DatTooLarge, why);
  };
  std::unique_ptr<ReadStream> stream;
  const SystemError opened = SystemFiles().OpenStream(path, from, cancel, stream);
  if (opened == FileError::Cancelled) return ImageFault::Cancelled;
  if (opened == FileError::NotRegular) return unread("it is neither a regular file nor a pipe");
  if (opened.Failed()) return unread(opened.text.empty() ? "system error " + std::to_string(opened.code) : opened.text);
  const std::string tooLarge = LargerThanDatText();
  // A file's length is room made at once (a large DAT grown by doubling cost a tenth of
  // its load), and what passes a bound is refused before it is read.
  uint64_t length = 0;
  if (stream->Length(length)) {
    if (length > MAX_DAT_ENTRY_BYTES) return unread(tooLarge);
    if (!budget.Fits(length)) return take(length);
    text.reserve(static_cast<size_t>(length));
  }
  std::vector<char> piece(1u << 16);
  for (uint32_t got = 0;;) {
    const SystemError read = stream->Read(piece.data(), static_cast<uint32_t>(piece.size()), got);
    if (read == FileError::Cancelled) return ImageFault::Cancelled;
    if (read.Failed()) return unread(read.text);
    if (got == 0) break;
    if (text.size() + got > MAX_DAT_ENTRY_BYTES) return unread(tooLarge);
    if (!budget.Fits(text.size() + got)) return take(text.size() + got);
    text.append(piece.data(), got);
  }
  return take(text.size());
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where the text starts past a UTF-8 byte order mark and white space.
size_t FirstCharacter(const std::string& text) {
  size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (at < text.size() && IsSpace(text[at])) ++at;
  return at;
}

bool LooksLikeXml(const std::string& text) {
  const size_t at = FirstCharacter(text);
  return at < text.size() && text[at] == '<';
}

TextDatFault ReadXml(const std::string& text, bool converted, DatIndex& index, RomSink& sink, DatHeader& header) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size(), pugi::parse_default,
                                                             converted ? pugi::encoding_utf8 : pugi::encoding_auto);
  if (parsed.status == pugi::status_out_of_memory) return TextDatFault(0, ImageFault::OutOfMemory);
  if (!parsed)
    return InvalidText(static_cast<size_t>(parsed.offset),
                       std::string("the DAT is not valid XML: ") + parsed.description());
  return ReadXmlDat(document, index, sink, header);
}

// The DAT's own name goes to the index before its first rom: the header comes first.
TextDatFault ReadText(const std::string& text, DatIndex& index, RomSink& sink, DatHeader& header) {
  bool named = false;
  TextDatHeader read;
  const OnTextDatRom onRom = [&](const RomFields& rom) {
    if (!named) index.AddDat(read.name);
    named = true;
    return sink.Add(rom);
  };
  const TextDatFault fault = ParseClrmamepro(text, read, onRom);
  if (!fault.Failed() && !named) index.AddDat(read.name);
  header.name = read.name;
  header.version = read.version;
  header.games = read.games;
  return fault;
}

// A DAT's text, read from path or from an archive's entry (path is then ARCHIVE:ENTRY).
DatFault LoadDatText(const std::string& path, std::string text, DatIndex& index, RomSink& sink, DatHeader& header) {
  std::string utf8;
  const bool converted = Utf16AsUtf8(text, utf8);
  if (converted) text.swap(utf8);
  header.path = path;
  if (FirstCharacter(text) == text.size()) return DatFault(Fault(ImageFault::DatInvalid, "the DAT is empty"), path);
  TextDatFault fault;
  if (LooksLikeClrmamepro(text)) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    fault = ReadText(text, index, sink, header);
  } else if (LooksLikeXml(text)) {
    fault = ReadXml(text, converted, index, sink, header);
  } else {
    return DatFault(Fault(ImageFault::DatInvalid, "the DAT is neither Logiqx XML nor a clrmamepro DAT"), path);
  }
  if (!fault.Failed()) return DatFault();
  // A stop or no memory is no place in the text.
  if (fault.fault == ImageFault::Cancelled || fault.fault == ImageFault::OutOfMemory)
    return DatFault(fault.fault.kind, path);
  return DatFault(fault.fault, path + ":" + LineColumn(text, fault.offset));
}

// A DAT named itself, or met in a folder (a regular file only).
struct DatPath {
  std::string path;
  bool walked = false;
};

DatFault LoadDat(const DatPath& dat, DatIndex& index, RomSink& sink, DatHeader& header, DatBudget& budget,
                 const CancelFlag* cancel) {
  std::string text;
  const StreamFrom from = dat.walked ? StreamFrom::File : StreamFrom::FileOrPipe;
  const Fault read = ReadWhole(dat.path, from, budget, cancel, text);
  if (read.Failed()) return DatFault(read, dat.path);
  return LoadDatText(dat.path, std::move(text), index, sink, header);
}

bool IsDatName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = LowerAscii(c);
  return tail == ".dat" || tail == ".xml";
}

// The DATs below folder, each folder's sorted by name as the walk over images sorts
// them; a link met here is not followed (a linked folder may lead back up the tree),
// and a file by a DAT's name that is no regular file is skipped (a FIFO would wait).
DatFault AddDatFolder(FileSystem& files, const std::string& folder, const DatLoadOptions& options,
                      std::vector<DatPath>& dats) {
  std::vector<FolderEntry> children;
  const SystemError listed = files.ListFolder(folder, children);
  if (listed.Failed()) return DatFault(Fault(ImageFault::ReadError, listed.text), folder);
  std::sort(children.begin(), children.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return NameBefore(a.name, b.name); });
  for (const FolderEntry& child : children) {
    if (Cancelled(options.cancel)) return DatFault(ImageFault::Cancelled);
    const std::string path = files.Join(folder, child.name);
    if (child.isLink) continue;
    if (child.isFolder) {
      DatFault fault = AddDatFolder(files, path, options, dats);
      if (fault.Failed()) return fault;
    }
    if (child.isFolder || !child.isFile || !(IsDatName(child.name) || IsArchiveName(child.name))) continue;
    SystemError unknown;
    if (files.IsSpecial(path, unknown) == Answer::Yes) {
      if (options.skipped) options.skipped->push_back(path + ": skipped: not a regular file");
      continue;
    }
    dats.push_back({path, true});  // one that could not be told is opened as a regular file only
  }
  return DatFault();
}

// Each path a DAT, or a folder of them.
DatFault ExpandDatPaths(const std::vector<std::string>& paths, const DatLoadOptions& options,
                        std::vector<DatPath>& dats) {
  FileSystem& files = SystemFiles();
  for (const std::string& path : paths) {
    PathFacts facts;
    SystemError unknown;
    if (files.Look(path, facts, unknown) != Answer::Yes || !facts.isFolder) {
      dats.push_back({path, false});  // read as a file: what cannot be is told with its reason
      continue;
    }
    const size_t before = dats.size();
    DatFault fault = AddDatFolder(files, path, options, dats);
    if (fault.Failed()) return fault;
    if (dats.size() == before)
      return DatFault(Fault(ImageFault::DatMissing, "the folder holds no .dat or .xml file"), path);
  }
  return DatFault();
}

// The DAT files' lengths together within the run's bound, before any is read: DATs
// that pass it fail at once, not after a gigabyte of reading. What each holds is
// counted again as it is read (a pipe, an archive's entries, a file that grew).
DatFault FilesFit(const std::vector<DatPath>& dats) {
  DatBudget lengths;
  std::string why;
  for (const DatPath& dat : dats) {
    PathFacts facts;
    SystemError unknown;
    if (IsArchiveName(dat.path) || SystemFiles().Look(dat.path, facts, unknown) != Answer::Yes) continue;
    if (facts.size > MAX_DAT_ENTRY_BYTES) continue;  // told as too large itself, when it is read
    if (!lengths.TakeBytes(facts.size, why)) return DatFault(Fault(ImageFault::DatTooLarge, why), dat.path);
  }
  return DatFault();
}

}  // namespace

std::string DescribeDatFault(const DatFault& fault) {
  switch (fault.fault.kind) {
    case ImageFault::Cancelled:
      return DescribeImageFault(ImageFault::Cancelled);
    case ImageFault::ReadError:
      return fault.where + ": " + WithReason("the folder could not be read", fault.fault.reason);
    case ImageFault::DatInvalid:
    case ImageFault::DatTooLarge:
    case ImageFault::DatMissing:
      if (!fault.fault.reason.empty()) return fault.where + ": " + fault.fault.reason;
      break;
    default:
      break;
  }
  return fault.where + ": " + DescribeFault(fault.fault);
}

DatFault LoadDats(const std::vector<std::string>& paths, DatIndex& index, std::vector<DatHeader>& headers,
                  const DatLoadOptions& options) {
  std::vector<DatPath> dats;
  DatFault fault = ExpandDatPaths(paths, options, dats);
  if (!fault.Failed()) fault = FilesFit(dats);
  if (fault.Failed()) return fault;
  DatBudget budget;
  for (const DatPath& dat : dats) {
    if (Cancelled(options.cancel)) return DatFault(ImageFault::Cancelled);
    if (IsArchiveName(dat.path)) {
      const OnDatEntry onDat = [&](const std::string& entry, const std::string& text) {
        headers.emplace_back();
        headers.back().file = dat.path;
        RomSink sink(index, budget, options, headers.size() - 1);
        return LoadDatText(dat.path + ":" + entry, text, index, sink, headers.back());
      };
      fault = ReadDatEntries(dat.path, onDat, budget, options.cancel);
    } else {
      headers.emplace_back();
      RomSink sink(index, budget, options, headers.size() - 1);
      fault = LoadDat(dat, index, sink, headers.back(), budget, options.cancel);
    }
    if (Cancelled(options.cancel)) return DatFault(ImageFault::Cancelled);
    if (fault.Failed()) return fault;
  }
  if (Cancelled(options.cancel)) return DatFault(ImageFault::Cancelled);
  index.Seal();
  return DatFault();
}
