#pragma once
// The end of a trim to a new output, left for later: the kept bytes are all in the
// working file, and what remains is its flush and its move over the output. A face
// that trims many images can flush one while it works on the next (the dialog's
// batch); the output appears at its name only after its bytes are on the disk, as in
// a trim made in one go.
#include <memory>

#include "core/FileApi.h"
#include "core/ImageFault.h"
#include "core/OutputTarget.h"

namespace romtrim {

class SafeOutput;

class PendingOutput {
 public:
  // Takes over output, the working file of target's output (outputExists: an output
  // was there at the checks).
  PendingOutput(FileSystem& files, const OutputTarget& target, std::unique_ptr<SafeOutput> output, bool outputExists);
  // Unfinished, the working file is removed: the output stays as it was.
  ~PendingOutput();
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  // The flush, then the move (MoveNewFile): the fault the trim ends with, and done as
  // the trim in one go tells it. Once only; nothing escapes as an exception.
  Fault Finish(OutputDone& done);

 private:
  FileSystem& m_files;
  OutputTarget m_target;
  std::unique_ptr<SafeOutput> m_output;
  bool m_outputExists;
};

}  // namespace romtrim
