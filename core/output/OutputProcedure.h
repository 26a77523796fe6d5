#pragma once
// The one procedure by which a trim and a restore put their result in place: the
// output is checked, then the input is changed where it stands (in place, asked for
// by the user) or a new file is built in a working file, flushed and moved over the
// output in one step. What a trim and a restore differ in, the bytes, is theirs
// (OutputContent); the rest of the shape is here once.
#include <string>

#include "core/FileApi.h"
#include "core/ImageFault.h"
#include "core/OutputTarget.h"
#include "core/PendingOutput.h"
#include "core/image/ImageInput.h"
#include "core/output/OutputChecks.h"
#include "core/output/OutputCompare.h"
#include "core/output/SafeOutput.h"

namespace romtrim {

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

// Before the input is even read: a new output that names the input, by its spelling
// or through a link, is OutputIsInput unless in place was asked for. outputAbsent,
// where given, is set when the system said nothing is at the output's name: PutOutput
// of the same trim takes that answer instead of asking again.
Fault CheckOutputTarget(FileSystem& files, const OutputTarget& target, bool* outputAbsent = nullptr);

// With the input open and measured: an output up to date (where the target keeps
// one) ends it, in a plan too; then every check, then, unless plan, the write. The
// input is closed before anything is changed in place, and before the working file
// is moved over the output (whose protection is cleared first, and put back on
// failure, where the target says Clear). CannotClone where the target asks for a
// clone (Always) that cannot be made; Cancelled before the input is changed or the
// output replaced once the target's flag is set. An output found missing (by its
// checks, or before by CheckOutputTarget: outputAbsent) is only ever made, never
// replaced: one that appears meanwhile is OutputExists, and stays as it is. With
// pending, a new output written whole is not flushed nor moved: pending takes it, and
// its Finish ends the work (done.written stays false until then).
Fault PutOutput(FileSystem& files, const OutputTarget& target, ImageInput& input, OutputContent& content, bool plan,
                OutputDone& done, bool outputAbsent = false, std::unique_ptr<PendingOutput>* pending = nullptr);

// The checks of a new output before anything is created, as PutOutput makes them
// (a streamed image makes the same): CheckNewOutput, then CheckClone of the input
// where the target asks for a clone. input is nullptr for bytes that are in no file
// (a stream): they share no blocks, and a clone asked for (Always) is CannotClone.
Fault CheckNewTarget(FileSystem& files, const OutputTarget& target, File* input, bool& exists,
                     bool outputAbsent = false);

// The working file, written whole and flushed, put over the output as PutOutput puts
// it: Cancelled once the target's flag is set (the last moment a stop takes the whole
// output back), the output's protection cleared where the target says Clear (and put
// back on failure), then moved into place (over an existing output only where one was
// found and may be replaced); done tells the clone and the folder's flush.
Fault MoveNewFile(FileSystem& files, const OutputTarget& target, SafeOutput& output, bool outputExists,
                  OutputDone& done);

}  // namespace romtrim
