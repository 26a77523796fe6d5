/*
 * Writes a path under its key and, if a byte check finds it is not UTF-8, adds the exact bytes in
 * base64 beside it. An archive's entry goes through the same step twice.
 */
#include "cli/report/JsonPath.h"

#include "cli/run/ImageResult.h"

using Json = nlohmann::ordered_json;

namespace {

bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the character's length; 0 marks a stray continuation byte or a
    // lead above 0xF7.
    const size_t length = lead < 0x80           ? 1
                          : (lead >> 5) == 0x6  ? 2
                          : (lead >> 4) == 0xE  ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 0;
    // Tested before the loop below, so that text[i + k] stays in range when the text ends inside a
    // character.
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

std::string Base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes make 24 bits, read as four digits; missing bytes count as zero and show as '='.
    // The single byte 0x41 gives "QQ==".
    uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    text += kDigits[(group >> 18) & 63];
    text += kDigits[(group >> 12) & 63];
    text += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
  }
  return text;
}

}  // namespace

void AddPath(Json& line, const char* key, const std::string& path) {
  line[key] = path;
  if (!IsUtf8(path)) line[std::string(key) + "_bytes"] = Base64(path);
}

void AddEntryPaths(Json& line, const ImageResult& result) {
  if (result.archive.empty()) return;
  AddPath(line, "archive", result.archive);
  AddPath(line, "entry", result.entry);
}
