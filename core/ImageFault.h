#pragma once
// The core's one result: what a trim, a restore, a check, a DAT look-up and each of
// their steps end with. A kind (ImageFault: None means done) and the system's own
// reason where the system gave one, as a result code and its text.
#include <cstdint>
#include <string>
#include <utility>

namespace romtrim {

class FileSystem;  // the file interface's (FileApi.h)

// Why an image was not trimmed (or not restored, or not looked up).
enum class ImageFault : uint8_t {
  None,             // done: what was asked is done, an output holding exactly its bytes
  InputOpen,        // the input could not be opened (missing, denied, held open)
  OutputOpen,       // the output could not be created or replaced
  OutputProtected,  // an existing output is read-only, hidden or system
  NotDsImage,       // a .nds file without a valid DS header (or too short to hold one)
  UsedSizePastEnd,  // a DS image shorter than its header says, beyond rounding
  TooLarge,         // an image of 4 GiB or more
  OutOfMemory,      // no buffer for the work
  ReadError,        // reading the input failed
  WriteError,       // writing, flushing or cutting the output failed
  DiskFull,         // the output's disk is full
  Changed,          // the input changed while it was being trimmed
  OutputExists,     // an output is there already and may not be replaced
  TailHoldsData,    // the bytes a DS trim would cut are not all fill
  OutputIsInput,    // the output names the input (or a link to it), and in place was not asked for
  NotRegularFile,   // the input, or what is at the output's name, is a folder, FIFO or device
  InTheWay,         // a file we did not make is at the working file's name (left as it is)
  OutputUnchecked,  // the system could not tell whether the output is there, or is the input
  CannotClone,      // a clone was asked for and the output's file system cannot make one
  Cancelled,        // stopped on request (a signal): the output not made, the input as it was
  OutputChanged,    // after the move the output's name holds another file than the one written
  // The size a restore would pad to is refused:
  CapacityBelowImage,  // the DS chip capacity is less than the image
  CapacityOverLimit,   // the DS chip capacity is more than RESTORE_LIMIT
  SizeBelowImage,      // the GBA size asked for is less than the image
  SizeOverLimit,       // the size (asked for, guessed or a DAT's) is more than RESTORE_LIMIT
  EmptyImage,          // an empty GBA file has no size to guess from
  OutputIsLink,        // a whole file's output name is a link (CheckWholeFile)
  HashFailed,          // the hash library failed to make a digest
  NoDat,               // a DAT look-up was asked for and no DAT was given
  // The command line's inputs beside the images (cli/):
  ArchiveUnreadable,  // a .zip or .7z the archive library cannot read (its reason)
  DatUnreadable,      // a DAT that cannot be read: the system's, the library's or our reason
  DatInvalid,         // a DAT whose text is no DAT, or holds a fault (what, in the reason)
  DatTooLarge,        // the DATs pass what a run may hold (the bound, in the reason)
  DatMissing,         // a folder or an archive holds no DAT (in the reason)
};

// A fault and the system's own reason for it (its text, e.g. "No space left on
// device"), where the system gave one. It compares with a bare kind as that kind.
struct Fault {
  ImageFault kind = ImageFault::None;
  std::string reason;  // empty where the system gave none, or the fault is ours

  Fault() = default;
  Fault(ImageFault ofKind) : kind(ofKind) {}  // one the system gave no reason for
  Fault(ImageFault ofKind, std::string systemReason) : kind(ofKind), reason(std::move(systemReason)) {}
  bool Failed() const { return kind != ImageFault::None; }
  bool operator==(ImageFault other) const { return kind == other; }
  bool operator!=(ImageFault other) const { return kind != other; }
};

// The first of two faults that is one (a later close does not hide an earlier write).
inline Fault FirstFault(Fault first, Fault second) { return first.Failed() ? first : second; }

// "DESCRIPTION: REASON", or the description alone where there is no reason.
std::string WithReason(const std::string& description, const std::string& reason);

// What an image that was written is told with when its folder could not be flushed
// after the move: the output is in place, only its name may not survive a crash.
extern const char* const FOLDER_NOT_FLUSHED_NOTE;

// The reason an output whose name (or its working file's) is longer than the system
// takes is not written with: the name is refused before the system is asked.
extern const char* const NAME_TOO_LONG_REASON;

// The fault as a face tells it, on one line: our text, then the system's reason
// ("the disk is full: No space left on device").
std::string DescribeFault(const Fault& fault);

// A short English reason, e.g. "the file could not be opened" (the system's reason is
// not in it: DescribeFault and DescribeOutputFault tell both). InTheWay is told with the working file's
// path after it (DescribeOutputFault).
const char* DescribeImageFault(ImageFault fault);

// The reason of a fault as the faces tell it, the system's after ours ("...: REASON"):
// InTheWay names what is in the way of the output's working file ("...: PATH");
// OutputProtected says what protected means on files' system, of the image itself
// where it is changed in place.
std::string DescribeOutputFault(FileSystem& files, const Fault& fault, const std::string& outputPath,
                                bool inPlace = false);

}  // namespace romtrim
