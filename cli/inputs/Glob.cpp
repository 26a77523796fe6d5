/*
 * Matches wildcard patterns by walking pattern and text side by side, recursing at a star to try
 * each length it could take. Excludes::Excluded runs every pattern through this, choosing from its
 * slashes whether the name or the path below is compared; the first match decides.
 */
#include "cli/inputs/Glob.h"

namespace {

// A [...] set at pattern[at] ('[' itself); end is set past its ']'. false: no set here
// (an unclosed '[' is a plain character).
bool MatchSet(const std::string& pattern, size_t at, char c, bool& matched, size_t& end) {
  size_t i = at + 1;
  const bool negate = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negate) ++i;
  bool found = false;
  // A ']' in first place is a member, not the end: "[]a]" matches ']' or 'a'.
  for (bool first = true; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
    const char low = pattern[i];
    char high = low;
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      high = pattern[i + 2];
      i += 2;
    }
    if (c >= low && c <= high) found = true;
    ++i;
  }
  if (i >= pattern.size()) return false;
  end = i + 1;
  matched = found != negate && c != '/';
  return true;
}

bool Match(const std::string& p, size_t pi, const std::string& t, size_t ti) {
  while (pi < p.size()) {
    const char c = p[pi];
    if (c == '*') {
      const bool across = pi + 1 < p.size() && p[pi + 1] == '*';
      size_t next = pi + (across ? 2 : 1);
      // "a/**/b" also matches "a/b".
      if (across && next < p.size() && p[next] == '/' && Match(p, next + 1, t, ti)) return true;
      // Shortest run first, up to the end of the text. A single star stops at '/': "*.nds" on
      // "a/b.nds" fails at end 1, where "**.nds" goes on and matches.
      for (size_t end = ti;; ++end) {
        if (Match(p, next, t, end)) return true;
        if (end >= t.size() || (!across && t[end] == '/')) return false;
      }
    }
    if (ti >= t.size()) return false;
    if (c == '?') {
      if (t[ti] == '/') return false;
      ++pi;
      ++ti;
      continue;
    }
    bool matched = false;
    size_t end = 0;
    if (c == '[' && MatchSet(p, pi, t[ti], matched, end)) {
      if (!matched) return false;
      pi = end;
      ++ti;
      continue;
    }
    // A backslash makes the next character plain; as the pattern's last character it stands for
    // itself.
    if (c == '\\' && pi + 1 < p.size()) ++pi;
    if (p[pi] != t[ti]) return false;
    ++pi;
    ++ti;
  }
  return ti == t.size();
}

}  // namespace

bool GlobMatch(const std::string& pattern, const std::string& text) { return Match(pattern, 0, text, 0); }

bool Excludes::Excluded(const std::string& below, const std::string& name, bool isFolder) const {
  for (std::string pattern : m_patterns) {
    if (pattern.size() > 1 && pattern.back() == '/') {
      if (!isFolder) continue;
      pattern.pop_back();
    }
    // Tested after the trailing '/' is gone: "roms/" is compared with a folder's name at any
    // depth, "/roms/" only with the path "roms".
    if (pattern.find('/') == std::string::npos) {
      if (GlobMatch(pattern, name)) return true;
      continue;
    }
    if (pattern.front() == '/') pattern.erase(0, 1);
    if (GlobMatch(pattern, below)) return true;
  }
  return false;
}
