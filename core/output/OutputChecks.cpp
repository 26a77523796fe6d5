#include "core/output/OutputChecks.h"

#include "core/output/SafeOutput.h"

namespace romtrim {

ProtectedOutput ProtectedOutputByKind(ImageKind kind) {
  return kind == ImageKind::Nds ? ProtectedOutput::Clear : ProtectedOutput::Refuse;
}

namespace {

// Yes; on CouldNotTell, fault is the output unchecked with the system's reason.
bool Asked(Answer answer, const SystemError& error, Fault& fault) {
  if (answer == Answer::CouldNotTell) fault = Fault(ImageFault::OutputUnchecked, error.text);
  return answer == Answer::Yes;
}

// The folder a new output's file will be made in, or where that folder is still to be
// made, the nearest one above it that is there: the folder will be made there, on its
// file system, by the real run.
std::string FolderMadeIn(FileSystem& files, const std::string& output) {
  std::string folder = files.FolderOf(output);
  SystemError error;
  while (files.Exists(folder, error) == Answer::No) {
    std::string above = files.FolderOf(folder);
    if (above == folder) break;
    folder = std::move(above);
  }
  return folder;
}

}  // namespace

Fault CheckOutputIsNotInput(FileSystem& files, const std::string& input, const std::string& output, bool* absent) {
  // One spelling is one file; a missing output is no file at all, and only two
  // spellings of existing files cost the system's word. A guess is never taken for it.
  if (input == output) return ImageFault::OutputIsInput;
  SystemError error;
  Answer answer = files.Exists(output, error);
  if (absent) *absent = answer == Answer::No;
  if (answer == Answer::Yes) answer = files.SameFile(input, output, error);
  switch (answer) {
    case Answer::No:
      return ImageFault::None;
    case Answer::Yes:
      return ImageFault::OutputIsInput;
    case Answer::CouldNotTell:
      break;
  }
  return Fault(ImageFault::OutputUnchecked, error.text);
}

bool WorkingPathFits(FileSystem& files, const std::string& output) {
  if (!files.PathFits(output)) return false;
  return files.PathFits(WorkingPath(files, output));
}

Fault CheckNewOutput(FileSystem& files, const std::string& output, bool replaceExisting,
                     ProtectedOutput protectedOutput, bool& exists, bool knownAbsent) {
  exists = false;
  SystemError error;
  // Under Wine each ask of a name that is not there reads the whole folder.
  const Answer there = knownAbsent ? Answer::No : files.Exists(output, error);
  if (there == Answer::CouldNotTell) return Fault(ImageFault::OutputUnchecked, error.text);
  exists = there == Answer::Yes;
  if (exists) {
    Fault fault;
    // A move over a FIFO or device would replace it: such a name is no output.
    if (Asked(files.IsSpecial(output, error), error, fault)) return Fault(ImageFault::NotRegularFile);
    if (fault.Failed()) return fault;
    if (!replaceExisting) return ImageFault::OutputExists;
    // A move over a folder fails after the whole copy: told before it.
    if (Asked(files.IsFolder(output, error), error, fault)) return Fault(ImageFault::NotRegularFile);
    if (fault.Failed()) return fault;
    const Fault usable = CheckInPlace(files, output, protectedOutput);
    if (usable.Failed()) return usable;
  }
  if (!WorkingPathFits(files, output)) return Fault(ImageFault::OutputOpen, NAME_TOO_LONG_REASON);
  // The working file is made in the output's folder: a read-only mount or a folder we
  // may not write in refuses it.
  switch (files.CanCreateIn(FolderMadeIn(files, output), error)) {
    case Answer::Yes:
      return ImageFault::None;
    case Answer::No:
      return Fault(ImageFault::OutputOpen, error.text);
    case Answer::CouldNotTell:
      break;
  }
  return Fault(ImageFault::OutputUnchecked, error.text);
}

Fault CheckClone(FileSystem& files, File& input, const std::string& output, CloneMode mode) {
  if (mode != CloneMode::Always) return ImageFault::None;
  SystemError error;
  switch (input.CanCloneInto(FolderMadeIn(files, output), error)) {
    case Answer::Yes:
      return ImageFault::None;
    case Answer::No:
      return ImageFault::CannotClone;
    case Answer::CouldNotTell:
      break;
  }
  return Fault(ImageFault::OutputUnchecked, error.text);
}

Fault CheckInPlace(FileSystem& files, const std::string& path, ProtectedOutput protectedOutput) {
  SystemError error;
  Fault fault;
  if (Asked(files.IsHeldOpen(path, error), error, fault)) return Fault(ImageFault::OutputOpen, error.text);
  if (fault.Failed() || protectedOutput != ProtectedOutput::Refuse) return fault;
  if (Asked(files.IsProtected(path, error), error, fault)) return Fault(ImageFault::OutputProtected);
  return fault;
}

}  // namespace romtrim
