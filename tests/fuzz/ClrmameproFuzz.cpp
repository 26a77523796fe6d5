// libFuzzer over the clrmamepro reader: any bytes are a DAT's text (the first byte,
// where it is a digit, the rom at which the caller refuses). Checked against the text
// itself: every rom is told where its "rom" block starts, in the text's order, within
// its game (the first of each marked so), no more of one game than the bound; no
// field passes the token bound; a fault is told inside the text (or at its end); a
// refusal ends the reading with the caller's own fault; the header counts no more
// games than the text could hold.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dat/ClrmameproDat.h"

namespace {

void Require(bool rule, const char* what) {
  if (rule) return;
  std::fprintf(stderr, "rule broken: %s\n", what);
  std::abort();
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithRom(const std::string& text, size_t at) {
  return at + 3 <= text.size() && Lower(text[at]) == 'r' && Lower(text[at + 1]) == 'o' && Lower(text[at + 2]) == 'm';
}

bool Bounded(const RomFields& rom) {
  for (const std::string* field :
       {&rom.game, &rom.name, &rom.size, &rom.crc, &rom.md5, &rom.sha1, &rom.sha256, &rom.status, &rom.description})
    if (field->size() > TEXT_DAT_TOKEN) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t refuseAt = size > 0 && data[0] >= '1' && data[0] <= '9' ? data[0] - '0' : 0;
  LooksLikeClrmamepro(text);

  size_t roms = 0, firsts = 0, inGame = 0;
  bool started = false;
  size_t last = 0;
  const OnTextDatRom onRom = [&](const RomFields& rom) {
    Require(StartsWithRom(text, rom.offset), "a rom is told where its block starts");
    Require(!started || rom.offset > last, "the roms come in the text's order");
    Require(started || rom.firstOfGame, "the first rom told is the first of its game");
    Require(Bounded(rom), "no field is longer than a token may be");
    Require(rom.hasSize || rom.size.empty(), "a size is given where one is held");
    started = true;
    last = rom.offset;
    ++roms;
    if (rom.firstOfGame) ++firsts;
    inGame = rom.firstOfGame ? 1 : inGame + 1;
    Require(inGame <= TEXT_DAT_GAME_ROMS, "a game tells no more roms than it may hold");
    // The caller's own kind, not the text's: it must come back as it was given.
    if (roms == refuseAt) return TextDatFault(rom.offset, romtrim::Fault(romtrim::ImageFault::DatTooLarge, "refused"));
    return TextDatFault();
  };
  TextDatHeader header;
  const TextDatFault fault = ParseClrmamepro(text, header, onRom);
  const bool ok = !fault.Failed();
  Require(header.name.size() <= TEXT_DAT_TOKEN && header.version.size() <= TEXT_DAT_TOKEN,
          "the header's fields are tokens");
  Require(firsts <= header.games, "every game that tells a rom is counted");
  Require(header.games <= size / 6, "a game takes six bytes at the least: game()");
  if (refuseAt != 0 && roms >= refuseAt) {
    Require(!ok && fault.fault == romtrim::ImageFault::DatTooLarge && fault.fault.reason == "refused",
            "a refusal ends the reading with its own fault");
    Require(roms == refuseAt, "no rom is told after a refusal");
  }
  if (!ok) {
    Require(fault.offset <= size && !fault.fault.reason.empty(), "a fault is told inside the text");
    Require(fault.fault.reason.find('\n') == std::string::npos, "a fault is told on one line");
    Require(fault.fault == romtrim::ImageFault::DatInvalid || roms == refuseAt, "the text's own fault is DatInvalid");
    LineColumn(text, fault.offset);
  }
  return 0;
}
