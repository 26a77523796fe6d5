#pragma once
// One image trimmed by the core on real files, through the back end of the build, and
// every file checked against the plain model of the rules: the output's bytes, the
// input, and that the folder holds nothing else (no working file left behind).
#include <string>

#include "core/Trim.h"
#include "support/Scratch.h"

class ModelCheck {
 public:
  ModelCheck();
  // True when everything matched; each mismatch is a test failure that names label.
  bool Matches(romtrim::ImageKind kind, bool inPlace, const Bytes& image, const std::string& label);
  // Matches, for a sweep: false once a few cases have failed, so that one broken rule
  // does not flood the log.
  bool Sweep(romtrim::ImageKind kind, bool inPlace, const Bytes& image, const std::string& label) {
    return Matches(kind, inPlace, image, label) || ++m_failures < 5;
  }

 private:
  ScratchFolder m_dir;
  romtrim::Trimmer m_trimmer;
  int m_failures = 0;
};
