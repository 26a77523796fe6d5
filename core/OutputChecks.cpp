#include "core/OutputChecks.h"

#include "core/SafeOutput.h"

TrimFault CheckOutputIsNotInput(FileSystem& files, const std::string& input, const std::string& output) {
  // One spelling is one file; a missing output is no file at all, and only two
  // spellings of existing files cost the system's word.
  if (input == output) return TrimFault::OutputIsInput;
  return files.Exists(output) && files.SameFile(input, output) ? TrimFault::OutputIsInput : TrimFault::None;
}

bool WorkingPathFits(FileSystem& files, const std::string& output) {
  if (!files.PathFits(output)) return false;
  return files.PathFits(WorkingPath(files, output));
}

TrimFault CheckNewOutput(FileSystem& files, const std::string& output, bool replaceExisting,
                         ProtectedOutput protectedOutput, bool& exists) {
  exists = files.Exists(output);
  // A move over a FIFO or device would replace it: such a name is no output.
  if (exists && files.IsSpecial(output)) return TrimFault::NotRegularFile;
  if (exists && !replaceExisting) return TrimFault::OutputExists;
  if (exists && files.IsHeldOpen(output)) return TrimFault::OutputOpen;
  if (exists && protectedOutput == ProtectedOutput::Refuse && files.IsProtected(output))
    return TrimFault::OutputProtected;
  if (!WorkingPathFits(files, output)) return TrimFault::OutputOpen;
  return TrimFault::None;
}

TrimFault CheckInPlace(FileSystem& files, const std::string& path, ProtectedOutput protectedOutput) {
  if (files.IsHeldOpen(path)) return TrimFault::OutputOpen;
  if (protectedOutput == ProtectedOutput::Refuse && files.IsProtected(path)) return TrimFault::OutputProtected;
  return TrimFault::None;
}
