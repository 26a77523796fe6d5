/*
 * Turns the text of a clrmamepro DAT into rom records in one forward pass. The lexer cuts the text
 * into tokens; the parser pulls them as names and values, keeps a stack of open blocks and files
 * each value by the innermost one. A game's roms wait in memory until its block closes, then go to
 * the callback one by one. The first fault ends the pass and carries a byte offset, which
 * LineColumn can turn into a line and column.
 */
#include "dat/ClrmameproDat.h"

#include <vector>

#include "core/Ascii.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool IsWordChar(char c) { return !IsSpace(c) && c != '(' && c != ')' && c != '"'; }

// Case is ignored in word only, so name must be given in lower case. Both must end together: "ro"
// against "rom" leaves the loop at i = 2 with an m unmatched, and is false.
bool Is(const std::string& word, const char* name) {
  size_t i = 0;
  for (; i < word.size() && name[i]; ++i)
    if (romtrim::LowerAscii(word[i]) != name[i]) return false;
  return i == word.size() && !name[i];
}

std::string Quoted(const std::string& word) { return "\"" + word + "\""; }

enum class Tok { Open, Close, Word, Quoted, End };

struct Token {
  Tok type = Tok::End;
  size_t offset = 0;
  std::string text;
};

class Lexer {
 public:
  explicit Lexer(const std::string& text) : m_text(text) {}

  // The offset is taken after the white space, so that a fault points at the token itself. Once
  // the text is used up, each further call gives End again.
  TextDatFault Next(Token& token) {
    while (m_at < m_text.size() && IsSpace(m_text[m_at])) ++m_at;
    token.offset = m_at;
    token.text.clear();
    if (m_at == m_text.size()) {
      token.type = Tok::End;
      return {};
    }
    const char c = m_text[m_at];
    if (c == '(' || c == ')') {
      token.type = c == '(' ? Tok::Open : Tok::Close;
      ++m_at;
      return {};
    }
    return c == '"' ? ReadQuoted(token) : ReadWord(token);
  }

 private:
  static bool TooLong(const Token& token) { return token.text.size() > TEXT_DAT_TOKEN; }
  static TextDatFault TooLongFault(const Token& token) {
    return InvalidText(token.offset, "a token is longer than " + std::to_string(TEXT_DAT_TOKEN) + " bytes");
  }

  TextDatFault ReadWord(Token& token) {
    token.type = Tok::Word;
    // The loop below lets a word run one byte past the limit and no further: 65537 bytes are
    // enough for TooLong to see the excess without scanning the rest.
    const size_t start = m_at;
    while (m_at < m_text.size() && IsWordChar(m_text[m_at]) && m_at - start <= TEXT_DAT_TOKEN) ++m_at;
    token.text.assign(m_text, start, m_at - start);
    return TooLong(token) ? TooLongFault(token) : TextDatFault();
  }

  // clrmamepro writes a quote inside a quoted text as \" (and a backslash as \\); a
  // quoted text ends on its line, so that one left open is told where it starts.
  TextDatFault ReadQuoted(Token& token) {
    token.type = Tok::Quoted;
    for (++m_at; m_at < m_text.size() && m_text[m_at] != '"' && m_text[m_at] != '\n'; ++m_at) {
      const char next = m_at + 1 < m_text.size() ? m_text[m_at + 1] : '\0';
      if (m_text[m_at] == '\\' && (next == '"' || next == '\\')) ++m_at;
      token.text += m_text[m_at];
      if (TooLong(token)) return TooLongFault(token);
    }
    if (m_at == m_text.size() || m_text[m_at] != '"')
      return InvalidText(token.offset, "a quoted text is not closed on its line");
    ++m_at;
    return {};
  }

  const std::string& m_text;
  size_t m_at = 0;
};

enum class Block { Header, Game, Rom, Other };

struct OpenBlock {
  Block block;
  size_t offset;
  std::string key;
};

class Parser {
 public:
  Parser(const std::string& text, TextDatHeader& header, const OnTextDatRom& onRom)
      : m_lexer(text), m_header(header), m_onRom(onRom) {}

  TextDatFault Run() {
    for (;;) {
      Token key;
      TextDatFault fault = m_lexer.Next(key);
      if (fault.Failed()) return fault;
      switch (key.type) {
        case Tok::End:
          if (m_open.empty()) return {};
          return InvalidText(m_open.back().offset, "the " + Quoted(m_open.back().key) + " block is not closed");
        case Tok::Close:
          fault = Close(key);
          break;
        case Tok::Open:
          return InvalidText(key.offset, "a \"(\" has no name before it");
        case Tok::Quoted:
          return InvalidText(key.offset, "a quoted text stands where a name should");
        case Tok::Word:
          fault = Entry(key);
          break;
      }
      if (fault.Failed()) return fault;
    }
  }

 private:
  // A name and what follows it: a value, a block, or (before a ")") nothing: a flag.
  TextDatFault Entry(const Token& key) {
    Token value;
    const TextDatFault fault = m_lexer.Next(value);
    if (fault.Failed()) return fault;
    switch (value.type) {
      case Tok::End:
        return InvalidText(key.offset, Quoted(key.text) + " has no value");
      case Tok::Open:
        return Open(key, value);
      case Tok::Close:
        // The flag is stored before Close moves m_rom into the game's list. The lexer has already
        // taken the ")", so it is handed on to Close here; otherwise the block would stay open.
        if (Top() == Block::Rom && (Is(key.text, "baddump") || Is(key.text, "nodump") || Is(key.text, "verified")))
          m_rom.status = key.text;
        return Close(value);
      case Tok::Word:
      case Tok::Quoted:
        Field(key.text, value.text);
        return {};
    }
    return {};
  }

  Block Top() const { return m_open.empty() ? Block::Other : m_open.back().block; }

  TextDatFault Open(const Token& key, const Token& paren) {
    if (m_open.size() >= TEXT_DAT_DEPTH)
      return InvalidText(paren.offset, "blocks nest more than " + std::to_string(TEXT_DAT_DEPTH) + " deep");
    // A block counts only in its place: header and game at the top level, rom directly inside a
    // game. Anything else is Other: it stays on the stack so that its ")" is matched, but its
    // values are dropped.
    Block block = Block::Other;
    if (m_open.empty() && Is(key.text, "clrmamepro")) block = Block::Header;
    if (m_open.empty() && (Is(key.text, "game") || Is(key.text, "machine") || Is(key.text, "resource")))
      block = Block::Game;
    if (Top() == Block::Game && Is(key.text, "rom")) block = Block::Rom;
    // Without this, a game that gives no name or description would inherit the previous game's.
    if (block == Block::Game) {
      m_game.clear();
      m_description.clear();
      m_roms.clear();
    }
    if (block == Block::Rom) {
      m_rom = RomFields();
      m_rom.offset = key.offset;
    }
    m_open.push_back({block, key.offset, key.text});
    return {};
  }

  TextDatFault Close(const Token& paren) {
    if (m_open.empty()) return InvalidText(paren.offset, "a \")\" closes no block");
    const Block block = m_open.back().block;
    m_open.pop_back();
    if (block == Block::Rom) {
      // Tested before the push: 65536 roms are held, and the next one to close is the fault, told
      // where that rom starts.
      if (m_roms.size() == TEXT_DAT_GAME_ROMS)
        return InvalidText(m_rom.offset, "a game lists more than " + std::to_string(TEXT_DAT_GAME_ROMS) + " roms");
      m_roms.push_back(std::move(m_rom));
    }
    if (block != Block::Game) return {};
    ++m_header.games;
    // The game's name and description go to one rom at a time: a copy in each of its
    // roms at once would cost their length for every rom.
    for (RomFields& open : m_roms) {
      // Moved out, so that each rom's text is freed after its call; the reference the callback
      // gets is good only until it returns.
      RomFields rom = std::move(open);
      rom.game = m_game;
      rom.description = m_description;
      rom.firstOfGame = &open == &m_roms.front();
      TextDatFault fault = m_onRom(rom);
      if (fault.Failed()) return fault;
    }
    m_roms.clear();
    return {};
  }

  // A repeated key overwrites the earlier value. A game's values are used only when it closes, so
  // its name may follow its roms.
  void Field(const std::string& key, const std::string& value) {
    switch (Top()) {
      case Block::Header:
        if (Is(key, "name")) m_header.name = value;
        if (Is(key, "version")) m_header.version = value;
        break;
      case Block::Game:
        if (Is(key, "name")) m_game = value;
        if (Is(key, "description")) m_description = value;
        break;
      case Block::Rom:
        RomField(key, value);
        break;
      case Block::Other:
        break;
    }
  }

  // Status, flags and a bare flag share one field: the last one met stands.
  void RomField(const std::string& key, const std::string& value) {
    if (Is(key, "name")) m_rom.name = value;
    if (Is(key, "size")) {
      m_rom.size = value;
      m_rom.hasSize = true;
    }
    if (Is(key, "crc")) m_rom.crc = value;
    if (Is(key, "md5")) m_rom.md5 = value;
    if (Is(key, "sha1")) m_rom.sha1 = value;
    if (Is(key, "sha256")) m_rom.sha256 = value;
    if (Is(key, "status") || Is(key, "flags")) m_rom.status = value;
  }

  Lexer m_lexer;
  TextDatHeader& m_header;
  const OnTextDatRom& m_onRom;
  std::vector<OpenBlock> m_open;
  std::string m_game, m_description;
  std::vector<RomFields> m_roms;  // of the open game
  RomFields m_rom;                // the open rom
};

size_t PastBom(const std::string& text) { return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; }

}  // namespace

// A byte order mark must be gone by now: its bytes would join the first word, and the header block
// would not be recognised.
TextDatFault ParseClrmamepro(const std::string& text, TextDatHeader& header, const OnTextDatRom& onRom) {
  header = TextDatHeader();
  return Parser(text, header, onRom).Run();
}

bool LooksLikeClrmamepro(const std::string& text) {
  size_t at = PastBom(text);
  while (at < text.size() && IsSpace(text[at])) ++at;
  // The word also ends at "<", so XML, which starts with one, leaves it empty and is turned down
  // by the next test.
  const size_t word = at;
  while (at < text.size() && IsWordChar(text[at]) && text[at] != '<') ++at;
  if (at == word) return false;
  while (at < text.size() && IsSpace(text[at])) ++at;
  return at < text.size() && text[at] == '(';
}

std::string LineColumn(const std::string& text, size_t offset) {
  size_t line = 1, column = 1;
  // An offset past the end counts as the end. In "ab\ncd", offset 4 passes a, b, the line break
  // and c, which gives 2:2.
  const size_t end = offset < text.size() ? offset : text.size();
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // UTF-8 continuation bytes (10xxxxxx) do not get here, so a two-byte character moves the
      // column by one.
      ++column;
    }
  }
  return std::to_string(line) + ":" + std::to_string(column);
}
