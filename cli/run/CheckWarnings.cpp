/*
 * Adds warnings to a checked image from what was already read of its header and tail, and records
 * that trim would refuse an image. A refusal by the run's claims goes through the same function as
 * one by trim's plan, but leaves a failed image untouched.
 */
#include "cli/run/CheckWarnings.h"

using namespace romtrim;

void AddCheckWarnings(ImageResult& result) {
  const ImageInfo& info = result.check.info;
  if (!info.hasHeader) return;
  if (info.kind == ImageKind::Gba) {
    if (!info.gba.fixedByteOk)
      result.warnings.push_back("the fixed byte at 0xB2 is not 0x96 (homebrew often lacks it)");
    if (!info.gba.complementOk)
      result.warnings.push_back("the header complement at 0xBD is wrong (homebrew often lacks it)");
    return;
  }
  if (!info.ds.headerCrcOk) result.warnings.push_back("the header CRC does not match");
  if (!info.ds.logoCrcOk) result.warnings.push_back("the logo CRC is not 0xCF56");
  if (info.ds.secureAreaCrc == CrcCheck::Differs)
    result.warnings.push_back("the secure-area CRC differs (as on a dump whose secure area was decrypted)");
  // tailAllFill may be unset, and an unset optional is not equal to false. The warning therefore
  // needs a tail that was judged and found to hold data.
  if (result.check.tailAllFill == false)
    result.warnings.push_back("the tail holds data: trim cuts it only with --cut-data");
}

void TrimWouldFail(ImageResult& result, const std::string& reason) {
  result.check.trim = "would fail: " + reason;
  // The trim line above is set even for a failed image, but its action and reason stay those of
  // the failure.
  if (result.action == Action::Failed) return;
  result.action = Action::WouldFail;
  result.reason = reason;
}

void RefuseByClaims(ImageResult& result, const std::string& reason) {
  if (result.action != Action::Failed) TrimWouldFail(result, reason);
}
