#pragma once
// trim --dat's verdict on an image, from its digests alone: a file's (DatVerifier::
// PlanTrim) and a stream's (StreamedImages::Trim) are judged by this one rule.
#include <string>

#include "core/DatMatch.h"
#include "core/DatVerify.h"

namespace romtrim {

// An image's digests, of its whole and of its first kept bytes, and whether the rest
// past those is fill.
class KeptDigests : public ImageDigests {
 public:
  // Whether every byte past the kept ones is fill.
  virtual Fault RestAll(uint8_t fill, bool& all) = 0;
};

// plan.length and plan.kept are set (the rule's): sets plan.verdict and plan.match.
// fileName is the image's to the name rule (the trimmed output's is the same to it).
Fault JudgeTrim(const DatIndex& index, const FillRunCrc& runs, KeptDigests& image, const std::string& fileName,
                DatTrimPlan& plan);

}  // namespace romtrim
