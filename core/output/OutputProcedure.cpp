#include "core/output/OutputProcedure.h"

namespace romtrim {

namespace {

// A failure whose output's attributes could not be put back says so after its reason.
Fault WithRestored(Fault fault, const SystemError& restored) {
  if (restored.Failed())
    fault.reason +=
        (fault.reason.empty() ? "" : "; ") + std::string("its attributes were not put back: ") + restored.text;
  return fault;
}

Fault ChangeInPlace(FileSystem& files, const OutputTarget& target, OutputContent& content, bool plan) {
  const std::string& path = target.input;
  const Fault checked = CheckInPlace(files, path, target.protectedOutput);
  if (checked.Failed() || plan) return checked;
  if (Cancelled(target.cancel)) return ImageFault::Cancelled;
  SavedAttributes saved;
  if (target.protectedOutput == ProtectedOutput::Clear) {
    const SystemError cleared = files.ClearAttributes(path, saved);
    if (cleared.Failed()) return Fault(ImageFault::OutputOpen, cleared.text);
  }
  const Fault fault = content.ChangeInPlace(files, path);
  if (fault.Failed()) return WithRestored(fault, files.RestoreAttributes(path, saved));
  return fault;
}

// The input stays open while its bytes go into the working file. The output takes
// the input's permission bits, as an output of gzip does.
Fault WriteNewFile(FileSystem& files, const OutputTarget& target, ImageInput& input, OutputContent& content,
                   bool outputExists, OutputDone& done, std::unique_ptr<PendingOutput>* pending) {
  auto output = std::make_unique<SafeOutput>(files);
  Fault fault = output->Create(target.output, input.Permissions(), !outputExists);
  if (!fault.Failed()) fault = content.WriteNew(*output);
  if (!fault.Failed()) fault = output->SetPermissions(input.Permissions());
  if (!fault.Failed() && !pending) fault = output->Finish();
  fault = FirstFault(fault, input.Close());
  if (fault.Failed()) return fault;
  if (pending) {
    *pending = std::make_unique<PendingOutput>(files, target, std::move(output), outputExists);
    return fault;
  }
  return MoveNewFile(files, target, *output, outputExists, done);
}

}  // namespace

Fault MoveNewFile(FileSystem& files, const OutputTarget& target, SafeOutput& output, bool outputExists,
                  OutputDone& done) {
  // The last moment a stop can take back the whole output: the working file goes with output.
  if (Cancelled(target.cancel)) return ImageFault::Cancelled;
  SavedAttributes saved;
  if (outputExists && target.protectedOutput == ProtectedOutput::Clear) {
    SystemError error;
    const Answer held = files.IsHeldOpen(target.output, error);
    if (held == Answer::Yes) return Fault(ImageFault::OutputOpen, error.text);
    if (held == Answer::CouldNotTell) return Fault(ImageFault::OutputUnchecked, error.text);
    error = files.ClearAttributes(target.output, saved);
    if (error.Failed()) return Fault(ImageFault::OutputOpen, error.text);
  }
  // An output found missing is only made: one made since was never checked.
  const Fault fault = output.MoveIntoPlace(target.replaceExisting && outputExists);
  if (fault.Failed()) {
    // Once moved, the name is no longer the file whose attributes were saved.
    if (fault != ImageFault::OutputChanged) return WithRestored(fault, files.RestoreAttributes(target.output, saved));
    return fault;
  }
  done.cloned = output.Cloned();
  done.folderNotFlushed = !output.FolderFlushed();
  done.folderReason = output.FolderReason();
  return fault;
}

Fault CheckNewTarget(FileSystem& files, const OutputTarget& target, File* input, bool& exists, bool outputAbsent) {
  Fault fault =
      CheckNewOutput(files, target.output, target.replaceExisting, target.protectedOutput, exists, outputAbsent);
  if (fault.Failed()) return fault;
  if (input) return CheckClone(files, *input, target.output, target.clone);
  return target.clone == CloneMode::Always ? Fault(ImageFault::CannotClone) : Fault();
}

Fault CheckOutputTarget(FileSystem& files, const OutputTarget& target, bool* outputAbsent) {
  if (outputAbsent) *outputAbsent = false;
  if (target.inPlace) return ImageFault::None;
  return CheckOutputIsNotInput(files, target.input, target.output, outputAbsent);
}

Fault PutOutput(FileSystem& files, const OutputTarget& target, ImageInput& input, OutputContent& content, bool plan,
                OutputDone& done, bool outputAbsent, std::unique_ptr<PendingOutput>* pending) {
  done = OutputDone{};
  if (pending) pending->reset();
  Fault fault;
  if (target.inPlace) {
    // Closed before the check: our own handle would count as another program's.
    fault = input.Close();
    if (!fault.Failed()) fault = ChangeInPlace(files, target, content, plan);
  } else {
    // Before the working file is made: a second run over its own outputs writes nothing.
    if (target.keepSameOutput && !outputAbsent && OutputHolds(files, target.output, content, target.cancel)) {
      done.upToDate = true;
      return input.Close();
    }
    bool exists = false;
    fault = CheckNewTarget(files, target, input.Opened(), exists, outputAbsent);
    if (fault.Failed() || plan) return FirstFault(fault, input.Close());
    fault = WriteNewFile(files, target, input, content, exists, done, pending);
  }
  done.written = !fault.Failed() && !plan && !(pending && *pending);
  return fault;
}

}  // namespace romtrim
