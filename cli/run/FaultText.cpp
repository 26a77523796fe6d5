/*
 * Puts faults and thrown exceptions into words for the results, and holds the fixed texts that are
 * added to them.
 */
#include "cli/run/FaultText.h"

#include <new>

#include "core/ImageFault.h"
#include "files/system/SystemFiles.h"

using namespace romtrim;

const char* const INPUT_CHANGED_IN_RESTORE = "the file changed while it was restored";
const char* const UNEXPECTED_FAILURE = "an unexpected failure";
const char* const REPLACE_WITH_FORCE = " (use -f to replace it)";

std::string DescribeWriteFault(FileSystem& files, const Fault& fault, const std::string& output, bool inPlace) {
  return DescribeOutputFault(files, fault, output, inPlace);
}

std::string DescribeThrown(const std::exception& thrown) {
  // The text of a bad_alloc differs between standard libraries, so the fault's own wording is used
  // instead.
  if (dynamic_cast<const std::bad_alloc*>(&thrown)) return DescribeImageFault(ImageFault::OutOfMemory);
  const char* text = thrown.what();
  // An exception with no text of its own still gets a reason, so the line is not left blank after
  // the path.
  return text && *text ? text : UNEXPECTED_FAILURE;
}

std::string DescribeFixDatFault(const romtrim::Fault& fault, const std::string& path) {
  const std::string text = DescribeWriteFault(SystemFiles(), fault, path, false);
  return fault == romtrim::ImageFault::OutputExists ? text + REPLACE_WITH_FORCE : text;
}
