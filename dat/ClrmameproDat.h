#pragma once
// clrmamepro's text DATs: `clrmamepro ( name "..." version "..." )` then blocks such as
// `game ( name "..." rom ( name "..." size N crc X md5 X sha1 X ) )`. A pure reader:
// text in, roms out; tokens it does not know are passed over, and its loops are bounded
// (nesting, token length, a game's roms) so that a hostile DAT costs only its own reading.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "core/ImageFault.h"

// A rom's fields as a DAT writes them, before they are checked (DatFile.cpp checks the
// ones of both forms alike).
struct RomFields {
  std::string game, name, size, crc, md5, sha1, sha256, status;
  std::string description;   // the game's; empty when it gives none
  bool firstOfGame = false;  // the first rom of its game
  bool hasSize = false;      // a size given, even an empty one
  size_t offset = 0;         // where the rom starts in the text, in bytes
};

struct TextDatHeader {
  std::string name, version;
  size_t games = 0;  // game, machine and resource blocks
};

// A fault in a DAT's text, as the core tells one, and where it is. None by default: a
// reading that ends with one that is not Failed() has read the whole text.
struct TextDatFault {
  romtrim::Fault fault;  // DatInvalid with what is wrong as its reason, for the text's own
  size_t offset = 0;     // in bytes

  TextDatFault() = default;
  TextDatFault(size_t at, romtrim::Fault ofFault) : fault(std::move(ofFault)), offset(at) {}
  bool Failed() const { return fault.Failed(); }
};

// The text's own fault at offset: DatInvalid, what is wrong as its reason.
inline TextDatFault InvalidText(size_t offset, std::string what) {
  return TextDatFault(offset, romtrim::Fault(romtrim::ImageFault::DatInvalid, std::move(what)));
}

constexpr size_t TEXT_DAT_DEPTH = 16;         // no real DAT nests more than 3 blocks
constexpr size_t TEXT_DAT_TOKEN = 64u << 10;  // bytes; a name, a hash or a description
// A game's roms are held until it closes (its name may come after them); no real game
// lists more than a few hundred.
constexpr size_t TEXT_DAT_GAME_ROMS = 1u << 16;

// Takes the text (UTF-8, no byte order mark); every rom goes to onRom once its game
// is closed, in the DAT's order. Ends with the first fault in the text, or with onRom's
// own (DatTooLarge for the run's bound, Cancelled for a stop) when it gives one.
using OnTextDatRom = std::function<TextDatFault(const RomFields& rom)>;
TextDatFault ParseClrmamepro(const std::string& text, TextDatHeader& header, const OnTextDatRom& onRom);

// Whether the text (past a byte order mark and white space) starts as a clrmamepro DAT
// does: a word, then "(".
bool LooksLikeClrmamepro(const std::string& text);

// "LINE:COLUMN" of offset in text (UTF-8), both from 1; a column counts characters.
std::string LineColumn(const std::string& text, size_t offset);
