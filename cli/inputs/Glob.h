#pragma once
// --exclude's patterns, as rsync and tar read them: `*` and `?` within one name, `**`
// across folders, `[...]` a set of characters (`[!...]` its complement). A pattern with
// no `/` is matched against each name of the walk; one with a `/` against the whole path
// below the folder named (a leading `/` only anchors it there); one ending in `/`
// matches folders only. A folder that matches is left out with all below it.
#include <string>
#include <vector>

// Whether pattern matches all of text (both UTF-8; bytes compared as they are).
bool GlobMatch(const std::string& pattern, const std::string& text);

class Excludes {
 public:
  explicit Excludes(std::vector<std::string> patterns) : m_patterns(std::move(patterns)) {}
  bool Empty() const { return m_patterns.empty(); }
  // below: the path below the folder named, `/` between its names; name: its last one.
  bool Excluded(const std::string& below, const std::string& name, bool isFolder) const;

 private:
  std::vector<std::string> m_patterns;
};
