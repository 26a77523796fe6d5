#pragma once
// ASCII letters folded as names, extensions and hex digits are compared: A-Z only, so a
// UTF-8 sequence is never changed.
namespace romtrim {

constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace romtrim
