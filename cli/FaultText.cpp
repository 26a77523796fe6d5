/*
 * Words a protected output by the attributes the platform knows and by whose file it is;
 * DescribeOutputFault words the other faults.
 */
#include "cli/FaultText.h"

#include "core/ImageFault.h"

using namespace romtrim;

namespace {

#ifdef _WIN32
const char* const kProtected = "read-only, hidden or system";
#else
const char* const kProtected = "read-only";
#endif

}  // namespace

std::string DescribeWriteFault(FileSystem& files, const Fault& fault, const std::string& output, bool inPlace) {
  if (fault != ImageFault::OutputProtected) return DescribeOutputFault(files, fault, output);
  return WithReason(std::string(inPlace ? "the image is " : "the output is ") + kProtected, fault.reason);
}
