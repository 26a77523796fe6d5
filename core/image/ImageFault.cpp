/*
 * Turns faults into the words shown for them: a fixed text for the kind, followed by the reason
 * where the fault carries one. Code that holds a whole Fault goes through DescribeFault, which
 * looks up the kind's text and joins the reason to it with WithReason.
 */
#include "core/ImageFault.h"

#include "core/RestoreLimit.h"

namespace romtrim {

const char* const FOLDER_NOT_FLUSHED_NOTE = "written; the folder could not be flushed";
const char* const NAME_TOO_LONG_REASON = "the name is too long";

// The text is a string literal, so the pointer stays valid for the program's whole run and nobody
// frees it. The switch has no default, which lets a compiler that checks enum switches point out a
// kind left without a text.
const char* DescribeImageFault(ImageFault fault) {
  switch (fault) {
    case ImageFault::None:
      // No fault reads as the success word, so a result can be described without testing it first.
      return "trimmed";
    case ImageFault::InputOpen:
      return "the file could not be opened";
    case ImageFault::OutputOpen:
      return "the output could not be written";
    case ImageFault::OutputProtected:
      return "the output is read-only, hidden or system";
    // Also given for a file under NDS_MIN_LENGTH, before any of its header is read.
    case ImageFault::NotDsImage:
      return "not a DS image: its header is not valid";
    case ImageFault::UsedSizePastEnd:
      return "the file is shorter than its header says (it may be incomplete)";
    // Lengths and offsets are 32-bit, so ImageInput::Open refuses 2^32 bytes and up.
    case ImageFault::TooLarge:
      return "4 GiB or larger";
    case ImageFault::OutOfMemory:
      return "not enough memory";
    // ImageInput also gives this kind when the length or permissions cannot be had, or when
    // closing fails.
    case ImageFault::ReadError:
      return "reading the file failed";
    case ImageFault::WriteError:
      return "writing the output failed";
    case ImageFault::DiskFull:
      return "the disk is full";
    case ImageFault::Changed:
      return "the file changed while it was trimmed";
    case ImageFault::OutputExists:
      return "output exists";
    case ImageFault::TailHoldsData:
      return "the tail holds data: the bytes after its used size are not padding";
    case ImageFault::OutputIsInput:
      return "the output is the input";
    case ImageFault::NotRegularFile:
      return "not a regular file";
    case ImageFault::InTheWay:
      return "a file that is not ours is in the way";
    case ImageFault::OutputUnchecked:
      return "the output could not be checked";
    case ImageFault::CannotClone:
      return "this file system cannot clone";
    case ImageFault::Cancelled:
      return "interrupted";
    case ImageFault::OutputChanged:
      return "the output was changed by another program during the trim";
    case ImageFault::CapacityBelowImage:
      return "the chip capacity (byte 0x14) is less than the image";
    case ImageFault::CapacityOverLimit:
      // The limit's text must be a string literal: it is joined to this one at compile time.
      return "the chip capacity (byte 0x14) is more than " ROMTRIM_RESTORE_LIMIT_TEXT;
    case ImageFault::SizeBelowImage:
      return "the size asked for is less than the image";
    case ImageFault::SizeOverLimit:
      return "the size is more than " ROMTRIM_RESTORE_LIMIT_TEXT;
    case ImageFault::EmptyImage:
      return "the file is empty";
    case ImageFault::OutputIsLink:
      return "the output is a link (name the file it leads to)";
    case ImageFault::HashFailed:
      return "the hash library failed";
    case ImageFault::NoDat:
      return "no DAT was given";
    case ImageFault::ArchiveUnreadable:
      return "the archive could not be read";
    case ImageFault::DatUnreadable:
      return "the DAT could not be read";
    case ImageFault::DatInvalid:
      return "the DAT is not valid";
    case ImageFault::DatTooLarge:
      return "the DATs are too large";
    case ImageFault::DatMissing:
      return "no .dat or .xml file is there";
  }
  return "unknown fault";
}

std::string DescribeFault(const Fault& fault) { return WithReason(DescribeImageFault(fault.kind), fault.reason); }

std::string WithReason(const std::string& description, const std::string& reason) {
  // "the disk is full" with the reason "quota" gives "the disk is full: quota"; without a reason
  // no colon is left hanging.
  return reason.empty() ? description : description + ": " + reason;
}

}  // namespace romtrim
