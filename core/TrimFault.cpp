/*
 * Turns a trim fault into a short fixed English phrase, and joins a phrase with the system's
 * reason where there is one. The phrases are string literals, so their pointers stay valid for the
 * whole run and no caller frees them.
 */
#include "core/TrimFault.h"

// The header's extern declaration gives this const pointer external linkage; without that include
// the name would be local to this source.
const char* const FOLDER_NOT_FLUSHED_NOTE = "written; the folder could not be flushed";

const char* DescribeTrimFault(TrimFault fault) {
  switch (fault) {
    case TrimFault::None:
      return "trimmed";
    case TrimFault::InputOpen:
      return "the file could not be opened";
    case TrimFault::OutputOpen:
      return "the output could not be written";
    case TrimFault::OutputProtected:
      return "the output is read-only, hidden or system";
    case TrimFault::NotDsImage:
      return "not a DS image: its header is not valid";
    case TrimFault::UsedSizePastEnd:
      return "the file is shorter than its header says (it may be incomplete)";
    case TrimFault::TooLarge:
      return "larger than 4 GiB";
    case TrimFault::OutOfMemory:
      return "not enough memory";
    case TrimFault::ReadError:
      return "reading the file failed";
    case TrimFault::WriteError:
      return "writing the output failed";
    case TrimFault::DiskFull:
      return "the disk is full";
    case TrimFault::Changed:
      return "the file changed while it was trimmed";
    case TrimFault::OutputExists:
      return "output exists";
    case TrimFault::TailHoldsData:
      return "the tail holds data: the bytes after its used size are not padding";
    case TrimFault::OutputIsInput:
      return "the output is the input";
    case TrimFault::NotRegularFile:
      return "not a regular file";
    case TrimFault::InTheWay:
      return "a file that is not ours is in the way";
    case TrimFault::OutputUnchecked:
      return "the output could not be checked";
    case TrimFault::CannotClone:
      return "this file system cannot clone";
  }
  // A value that matches no case ends here. The switch has no default label, so a compiler can
  // warn of an enumerator left out.
  return "unknown fault";
}

// An empty reason adds no colon: "the disk is full" stays as it is, while the reason "quota" gives
// "the disk is full: quota".
std::string WithReason(const std::string& description, const std::string& reason) {
  return reason.empty() ? description : description + ": " + reason;
}
