/*
 * Puts an Action into the words the reports print, and turns a result into a failed one.
 */
#include "cli/run/ImageResult.h"

const char* ActionName(Action action) {
  switch (action) {
    case Action::Trimmed:
      return "trimmed";
    case Action::WouldTrim:
      return "would trim";
    case Action::AlreadyTrimmed:
      return "already trimmed";
    case Action::CopiedWhole:
      return "copied whole";
    case Action::WouldCopyWhole:
      return "would copy whole";
    case Action::Restored:
      return "restored";
    case Action::WouldRestore:
      return "would restore";
    case Action::AlreadyFull:
      return "already full";
    case Action::UpToDate:
      return "up to date";
    case Action::WouldFail:
      return "would fail";
    case Action::Verified:
      return "verified";
    case Action::Unknown:
      return "unknown";
    case Action::Skipped:
      return "skipped";
    case Action::Failed:
      return "failed";
  }
  // The switch has no default case, so a compiler can warn of an enumerator left out; only a value
  // outside the enum gets here.
  return "failed";
}

ImageResult& Fail(ImageResult& result, const romtrim::Fault& fault) { return Fail(result, DescribeFault(fault)); }

// Only action and reason change: a path, size or warnings set before stay in the failed result.
ImageResult& Fail(ImageResult& result, const std::string& reason) {
  result.action = Action::Failed;
  result.reason = reason;
  return result;
}
