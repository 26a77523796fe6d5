/*
 * Cuts, searches and formats byte strings. The cutting methods first clamp their arguments to the
 * text, so substr never gets a start past the end and cannot throw out_of_range.
 */
#include "afx/AfxString.h"

#include <mbstring.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {
int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }
}  // namespace

CString CString::Left(int count) const {
  return CString(m_text.substr(0, static_cast<size_t>(Clamp(count, 0, GetLength()))));
}

CString CString::Right(int count) const {
  const int n = Clamp(count, 0, GetLength());
  return CString(m_text.substr(static_cast<size_t>(GetLength() - n)));
}

CString CString::Mid(int first, int count) const {
  // The start is clamped first because the room left depends on it: Mid(4, 5) of "abcdef" gives
  // start 4, n 2 and "ef".
  const int start = Clamp(first, 0, GetLength());
  const int n = Clamp(count, 0, GetLength() - start);
  return CString(m_text.substr(static_cast<size_t>(start), static_cast<size_t>(n)));
}

// Multibyte-aware: a trail byte of a double-byte character never matches.
int CString::ReverseFind(char ch) const {
  const unsigned char* text = reinterpret_cast<const unsigned char*>(m_text.c_str());
  const unsigned char* at = _mbsrchr(text, static_cast<unsigned char>(ch));
  return at ? static_cast<int>(at - text) : -1;
}

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass uses up its argument list, so it gets a copy and the writing pass keeps the
  // original.
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed < 0) {
    m_text.clear();
  } else {
    // One byte more for the NUL. Writing to a separate buffer also lets an argument point into
    // this string's own text.
    std::vector<char> out(static_cast<size_t>(needed) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    m_text.assign(out.data(), static_cast<size_t>(needed));
  }
  va_end(args);
}
