#pragma once
// The one procedure by which a trim and a restore put their result in place: the
// output is checked, then the input is changed where it stands (in place, asked for
// by the user) or a new file is built in a working file, flushed and moved over the
// output in one step. What a trim and a restore differ in, the bytes, is theirs
// (OutputContent); the rest of the shape is here once.
#include <string>

#include "core/FileApi.h"
#include "core/ImageFault.h"
#include "core/ImageInput.h"
#include "core/OutputChecks.h"
#include "core/OutputCompare.h"
#include "core/SafeOutput.h"

// Where one result goes.
struct OutputTarget {
  std::string input;
  std::string output;  // the new file; not used in place
  bool inPlace = false;
  ProtectedOutput protectedOutput = ProtectedOutput::Refuse;
  bool replaceExisting = true;        // false: an existing output is OutputExists
  CloneMode clone = CloneMode::Auto;  // Always: CannotClone where no clone can be made
  // Once set: Cancelled before the input is changed or the output replaced.
  const CancelFlag* cancel = nullptr;
  // An existing output that holds exactly the new bytes is up to date: left as it is,
  // whatever replaceExisting says (the command line; the dialog replaces outputs).
  bool keepSameOutput = false;
};

// What a trim or a restore writes (and, for a comparison, the bytes it would write).
class OutputContent : public NewBytes {
 public:
  virtual ~OutputContent() = default;
  // The new output's bytes, into the working file (its permissions are set after).
  virtual Fault WriteNew(SafeOutput& output) = 0;
  // Changes the file at path, the input, where it stands; it loses nothing it should
  // keep on any failure.
  virtual Fault ChangeInPlace(FileSystem& files, const std::string& path) = 0;
};

struct OutputDone {
  bool written = false;   // the output was written, or the input changed in place
  bool upToDate = false;  // the existing output held the new bytes already: nothing written
  bool cloned = false;    // a new file written shares the input's blocks
  // Written, but the folder could not be flushed after the move, for this reason.
  bool folderNotFlushed = false;
  std::string folderReason;
};

// Before the input is even read: a new output that names the input, by its spelling
// or through a link, is OutputIsInput unless in place was asked for.
Fault CheckOutputTarget(FileSystem& files, const OutputTarget& target);

// With the input open and measured: an output up to date (where the target keeps
// one) ends it, in a plan too; then every check, then, unless plan, the write. The
// input is closed before anything is changed in place, and before the working file
// is moved over the output (whose protection is cleared first, and put back on
// failure, where the target says Clear).
Fault PutOutput(FileSystem& files, const OutputTarget& target, ImageInput& input, OutputContent& content, bool plan,
                OutputDone& done);
