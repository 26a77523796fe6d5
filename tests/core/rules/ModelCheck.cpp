/*
 * Puts one image through the core's Trim and through ModelTrim, and turns each difference into a
 * test failure. The input goes into the scratch folder and is trimmed there; the verdict, the
 * files' bytes and the folder's listing are then compared in turn, and a mismatch is noted without
 * ending the checks. Both files are removed at the end, because the next image uses the same
 * folder and names.
 */
#include "ModelCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "Backend.h"
#include "support/RuleModel.h"

using namespace romtrim;

namespace {

// Reports a mismatch itself and also returns it, so the caller can go on with its other checks.
bool HasBytes(const std::string& path, const Bytes& expected, const std::string& what) {
  const ::testing::AssertionResult held = HoldsBytes(path, expected);
  if (!held) ADD_FAILURE() << what << ": " << held.message();
  return static_cast<bool>(held);
}

}  // namespace

ModelCheck::ModelCheck() : m_trimmer(SystemFiles()) {}

bool ModelCheck::Matches(ImageKind kind, bool inPlace, const Bytes& image, const std::string& label) {
  const bool ds = kind == ImageKind::Nds;
  const std::string inputName = ds ? "image.nds" : "image.gba";
  const std::string outputName = ds ? "image_Trim.nds" : "image_Trim.gba";
  const std::string input = m_dir / inputName;
  const std::string output = inPlace ? input : m_dir / outputName;
  // Has to come before the input is written: in place, output and input are the same path.
  std::remove(output.c_str());
  if (!WriteFileBytes(input, image)) {
    ADD_FAILURE() << label << ": cannot write the input";
    return false;
  }
  TrimRequest request;
  request.kind = kind;
  request.input = input;
  request.output = output;
  request.inPlace = inPlace;
  TrimReport report;
  const Fault fault = m_trimmer.Trim(request, report);
  const ModelResult model = ModelTrim(kind, image);
  const std::string how = label + (inPlace ? " (over the input, " : " (into a new file, ") + SystemFilesName() + ")";

  bool ok = true;
  std::vector<std::string> expectedFiles{inputName};
  if (model.trimmed) {
    if (fault.Failed()) {
      ADD_FAILURE() << how << ": not trimmed (" << DescribeImageFault(fault.kind) << "), the rules keep " << model.kept
                    << " bytes";
      ok = false;
    }
    // The call stands before "&& ok" so that it still runs, and reports, after an earlier
    // mismatch.
    ok = HasBytes(output, Bytes(image.begin(), image.begin() + static_cast<long>(model.kept)), how + " output") && ok;
    if (!inPlace) {
      ok = HasBytes(input, image, how + " input") && ok;
      expectedFiles.push_back(outputName);
    }
  } else {
    // A failure to open a file does not count as a refusal, since it tells nothing about the
    // image.
    if (!fault.Failed() || fault == ImageFault::InputOpen || fault == ImageFault::OutputOpen) {
      ADD_FAILURE() << how << ": the rules refuse this image, the core said \"" << DescribeImageFault(fault.kind)
                    << "\"";
      ok = false;
    }
    ok = HasBytes(input, image, how + " input") && ok;
  }
  // The lists are compared position by position, so the expected names are sorted first.
  std::sort(expectedFiles.begin(), expectedFiles.end());
  const std::vector<std::string> files = m_dir.List();
  if (files != expectedFiles) {
    ADD_FAILURE() << how << ": the folder holds " << files.size() << " files, expected " << expectedFiles.size();
    ok = false;
  }
  std::remove(output.c_str());
  std::remove(input.c_str());
  return ok;
}
