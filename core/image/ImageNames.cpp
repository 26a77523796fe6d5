#include "core/ImageNames.h"

#include "core/Ascii.h"

namespace romtrim {

const char* const TRIM_SUFFIX = "_Trim";
const char* const RESTORED_SUFFIX = "_Restored";

namespace {

// text ends in end (given in lower case), ASCII letters in any case.
bool EndsWithNoCase(const std::string& text, const char* end) {
  const std::string tail(end);
  if (text.size() < tail.size()) return false;
  const size_t from = text.size() - tail.size();
  for (size_t i = 0; i < tail.size(); ++i)
    if (LowerAscii(text[from + i]) != tail[i]) return false;
  return true;
}

// The kind whose name ends in end + "nds" or end + "gba".
bool KindOfEnding(const std::string& name, const char* dot, ImageKind& kind) {
  const std::string prefix(dot);
  if (EndsWithNoCase(name, (prefix + "nds").c_str())) {
    kind = ImageKind::Nds;
    return true;
  }
  if (EndsWithNoCase(name, (prefix + "gba").c_str())) {
    kind = ImageKind::Gba;
    return true;
  }
  return false;
}

}  // namespace

bool KindOfName(const std::string& name, ImageKind& kind) {
  if (KindOfEnding(name, ".", kind)) return true;
  // DSi-enhanced dumps and SDK builds: DS images by their header, as a .nds is.
  if (!EndsWithNoCase(name, ".dsi") && !EndsWithNoCase(name, ".srl")) return false;
  kind = ImageKind::Nds;
  return true;
}

bool KindOfPick(const std::string& path, ImageKind& kind) { return KindOfEnding(path, "", kind); }

bool IsListedImageName(const std::string& name) {
  ImageKind kind = ImageKind::Nds;
  return name.size() > 4 && KindOfEnding(name, ".", kind);
}

std::string SuffixedName(const std::string& path, const char* suffix) {
  const size_t stem = path.size() >= 4 ? path.size() - 4 : 0;
  return path.substr(0, stem) + suffix + path.substr(stem);
}

std::string TrimOutputName(const std::string& path) { return SuffixedName(path, TRIM_SUFFIX); }

std::string RestoredOutputName(const std::string& path) { return SuffixedName(path, RESTORED_SUFFIX); }

bool NameBefore(const std::string& a, const std::string& b, NameFold fold) {
  if (fold) {
    const int order = fold(a.c_str(), b.c_str());
    if (order != 0) return order < 0;
  }
  return a < b;
}

}  // namespace romtrim
