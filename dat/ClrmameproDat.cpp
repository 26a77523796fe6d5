#include "dat/ClrmameproDat.h"

#include <vector>

#include "core/Ascii.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool IsWordChar(char c) { return !IsSpace(c) && c != '(' && c != ')' && c != '"'; }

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

  bool Next(Token& token, TextDatFault& fault) {
    while (m_at < m_text.size() && IsSpace(m_text[m_at])) ++m_at;
    token.offset = m_at;
    token.text.clear();
    if (m_at == m_text.size()) {
      token.type = Tok::End;
      return true;
    }
    const char c = m_text[m_at];
    if (c == '(' || c == ')') {
      token.type = c == '(' ? Tok::Open : Tok::Close;
      ++m_at;
      return true;
    }
    return c == '"' ? ReadQuoted(token, fault) : ReadWord(token, fault);
  }

 private:
  bool TooLong(const Token& token, TextDatFault& fault) {
    if (token.text.size() <= TEXT_DAT_TOKEN) return false;
    fault = {token.offset, "a token is longer than " + std::to_string(TEXT_DAT_TOKEN) + " bytes"};
    return true;
  }

  bool ReadWord(Token& token, TextDatFault& fault) {
    token.type = Tok::Word;
    const size_t start = m_at;
    while (m_at < m_text.size() && IsWordChar(m_text[m_at]) && m_at - start <= TEXT_DAT_TOKEN) ++m_at;
    token.text.assign(m_text, start, m_at - start);
    return !TooLong(token, fault);
  }

  // clrmamepro writes a quote inside a quoted text as \" (and a backslash as \\); a
  // quoted text ends on its line, so that one left open is told where it starts.
  bool ReadQuoted(Token& token, TextDatFault& fault) {
    token.type = Tok::Quoted;
    for (++m_at; m_at < m_text.size() && m_text[m_at] != '"' && m_text[m_at] != '\n'; ++m_at) {
      const char next = m_at + 1 < m_text.size() ? m_text[m_at + 1] : '\0';
      if (m_text[m_at] == '\\' && (next == '"' || next == '\\')) ++m_at;
      token.text += m_text[m_at];
      if (TooLong(token, fault)) return false;
    }
    if (m_at == m_text.size() || m_text[m_at] != '"') {
      fault = {token.offset, "a quoted text is not closed on its line"};
      return false;
    }
    ++m_at;
    return true;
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

  bool Run(TextDatFault& fault) {
    for (;;) {
      Token key;
      if (!m_lexer.Next(key, fault)) return false;
      switch (key.type) {
        case Tok::End:
          if (m_open.empty()) return true;
          fault = {m_open.back().offset, "the " + Quoted(m_open.back().key) + " block is not closed"};
          return false;
        case Tok::Close:
          if (!Close(key, fault)) return false;
          break;
        case Tok::Open:
          fault = {key.offset, "a \"(\" has no name before it"};
          return false;
        case Tok::Quoted:
          fault = {key.offset, "a quoted text stands where a name should"};
          return false;
        case Tok::Word:
          if (!Entry(key, fault)) return false;
          break;
      }
    }
  }

 private:
  // A name and what follows it: a value, a block, or (before a ")") nothing: a flag.
  bool Entry(const Token& key, TextDatFault& fault) {
    Token value;
    if (!m_lexer.Next(value, fault)) return false;
    switch (value.type) {
      case Tok::End:
        fault = {key.offset, Quoted(key.text) + " has no value"};
        return false;
      case Tok::Open:
        return Open(key, value, fault);
      case Tok::Close:
        if (Top() == Block::Rom && (Is(key.text, "baddump") || Is(key.text, "nodump") || Is(key.text, "verified")))
          m_rom.status = key.text;
        return Close(value, fault);
      case Tok::Word:
      case Tok::Quoted:
        Field(key.text, value.text);
        return true;
    }
    return true;
  }

  Block Top() const { return m_open.empty() ? Block::Other : m_open.back().block; }

  bool Open(const Token& key, const Token& paren, TextDatFault& fault) {
    if (m_open.size() >= TEXT_DAT_DEPTH) {
      fault = {paren.offset, "blocks nest more than " + std::to_string(TEXT_DAT_DEPTH) + " deep"};
      return false;
    }
    Block block = Block::Other;
    if (m_open.empty() && Is(key.text, "clrmamepro")) block = Block::Header;
    if (m_open.empty() && (Is(key.text, "game") || Is(key.text, "machine") || Is(key.text, "resource")))
      block = Block::Game;
    if (Top() == Block::Game && Is(key.text, "rom")) block = Block::Rom;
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
    return true;
  }

  bool Close(const Token& paren, TextDatFault& fault) {
    if (m_open.empty()) {
      fault = {paren.offset, "a \")\" closes no block"};
      return false;
    }
    const Block block = m_open.back().block;
    m_open.pop_back();
    if (block == Block::Rom) {
      if (m_roms.size() == TEXT_DAT_GAME_ROMS) {
        fault = {m_rom.offset, "a game lists more than " + std::to_string(TEXT_DAT_GAME_ROMS) + " roms"};
        return false;
      }
      m_roms.push_back(std::move(m_rom));
    }
    if (block != Block::Game) return true;
    ++m_header.games;
    // The game's name and description go to one rom at a time: a copy in each of its
    // roms at once would cost their length for every rom.
    for (RomFields& open : m_roms) {
      RomFields rom = std::move(open);
      rom.game = m_game;
      rom.description = m_description;
      rom.firstOfGame = &open == &m_roms.front();
      if (!m_onRom(rom, fault)) return false;
    }
    m_roms.clear();
    return true;
  }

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

bool ParseClrmamepro(const std::string& text, TextDatHeader& header, const OnTextDatRom& onRom, TextDatFault& fault) {
  header = TextDatHeader();
  return Parser(text, header, onRom).Run(fault);
}

bool LooksLikeClrmamepro(const std::string& text) {
  size_t at = PastBom(text);
  while (at < text.size() && IsSpace(text[at])) ++at;
  const size_t word = at;
  while (at < text.size() && IsWordChar(text[at]) && text[at] != '<') ++at;
  if (at == word) return false;
  while (at < text.size() && IsSpace(text[at])) ++at;
  return at < text.size() && text[at] == '(';
}

std::string LineColumn(const std::string& text, size_t offset) {
  size_t line = 1, column = 1;
  const size_t end = offset < text.size() ? offset : text.size();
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
