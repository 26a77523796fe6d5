#pragma once
// Where a trim or a restore puts its result, and what it did there: a request holds
// its target, a report what was done (OutputProcedure puts every result in place).
#include <cstdint>
#include <string>

#include "core/Cancel.h"
#include "core/FileApi.h"
#include "core/ImageFault.h"
#include "core/ImageKind.h"

namespace romtrim {

// How a trim treats an existing output that is read-only, hidden or system.
enum class ProtectedOutput : uint8_t {
  Clear,   // its attributes are cleared and it is replaced (put back if the trim fails)
  Refuse,  // OutputProtected, and it keeps every byte and attribute
};

// The dialog program's policy, asked for by kind: a DS image's protected output has its
// attributes cleared and is replaced, a GBA image's is refused and keeps its content.
ProtectedOutput ProtectedOutputByKind(ImageKind kind);

// Where one result goes.
struct OutputTarget {
  std::string input;
  std::string output;  // the new file; not used in place
  // Asked for by the user (the dialog's OverWrite, romtrim -i): the input itself is
  // changed. Otherwise an output that is the input, by its spelling or through a link,
  // is OutputIsInput and nothing is touched.
  bool inPlace = false;
  ProtectedOutput protectedOutput = ProtectedOutput::Refuse;
  bool replaceExisting = true;        // false: an existing output is OutputExists
  CloneMode clone = CloneMode::Auto;  // how a new file may share the input's blocks
  // Once set, the work stops between blocks: Cancelled, no output made, the input as
  // it was.
  const CancelFlag* cancel = nullptr;
  // An existing output that holds exactly the new bytes is up to date: left as it is,
  // whatever replaceExisting says (the command line; the dialog replaces outputs).
  bool keepSameOutput = false;
};

// What was done at the target.
struct OutputDone {
  bool written = false;   // the output was written, or the input changed in place
  bool upToDate = false;  // the existing output held the new bytes already: nothing written
  bool cloned = false;    // a new file written shares the input's blocks
  // Written, but the folder could not be flushed after the move (FOLDER_NOT_FLUSHED_NOTE),
  // for the system's reason.
  bool folderNotFlushed = false;
  std::string folderReason;
};

// A file made whole at once (the command line's fixdat), checked and put at path as a
// new output is. The checks: OutputIsLink for a link at path (to anything, or to
// nothing): it is neither replaced by a file nor written through; NotRegularFile for a
// folder, FIFO or device there; OutputExists for a file there unless replaceExisting;
// OutputProtected for a read-only one; OutputOpen where no file can be made beside it;
// OutputUnchecked where the system cannot tell. exists: a file is there to replace.
Fault CheckWholeFile(FileSystem& files, const std::string& path, bool replaceExisting, bool& exists);
// The checks again, then the bytes in a working file beside path, flushed and moved over
// it once whole; a path found empty is only made, so a file put there meanwhile stays
// (OutputExists), and a name swapped for another file after the move is OutputChanged.
Fault WriteWholeFile(FileSystem& files, const std::string& path, const std::string& bytes, bool replaceExisting,
                     OutputDone& done);

}  // namespace romtrim
