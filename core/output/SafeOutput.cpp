#include "core/output/SafeOutput.h"

#include <cstdio>

#include "core/Ascii.h"

namespace romtrim {

namespace {

// FNV-1a over the name, with ASCII letters folded on a case-blind file system so that
// two spellings of one name meet at one working file there.
uint32_t NameHash(const std::string& name, bool foldCase) {
  uint32_t hash = 2166136261u;
  for (const char c : name) {
    const unsigned char byte = static_cast<unsigned char>(foldCase ? LowerAscii(c) : c);
    hash = (hash ^ byte) * 16777619u;
  }
  return hash;
}

}  // namespace

std::string WorkingFileName(const std::string& outputName, bool foldCase) {
  char name[32];
  std::snprintf(name, sizeof name, "~RomTrim-%08X.part", static_cast<unsigned>(NameHash(outputName, foldCase)));
  return name;
}

std::string WorkingPath(FileSystem& files, const std::string& outputPath) {
  const std::string name = files.CaseFolded(files.NameOf(outputPath));
  return files.Join(files.FolderOf(outputPath), WorkingFileName(name, files.NamesFoldCase()));
}

std::string DescribeOutputFault(FileSystem& files, const Fault& fault, const std::string& outputPath, bool inPlace) {
  std::string text = DescribeImageFault(fault.kind);
  if (fault == ImageFault::InTheWay) text += ": " + WorkingPath(files, outputPath);
  if (fault == ImageFault::OutputProtected)
    text = std::string(inPlace ? "the image is " : "the output is ") + files.ProtectedMeaning();
  return WithReason(text, fault.reason);
}

Fault WriteFault(const SystemError& error) {
  return Fault(error == FileError::DiskFull ? ImageFault::DiskFull : ImageFault::WriteError, error.text);
}

// Only a name that still holds our open file is removed: another program may have put
// a link there, and a delete by name through a link Wine shows as a file removes its
// target.
SafeOutput::~SafeOutput() {
  SystemError error;
  const bool ours = m_file && !m_working.empty() && m_file->IsAt(m_working, error) == Answer::Yes;
  if (m_file) m_file->Close();
  if (ours) m_files.Remove(m_working);  // failing, it leaves our own file, which the next trim takes over
}

Fault SafeOutput::Create(const std::string& outputPath, uint32_t permissions, bool outputMissing) {
  if (!m_files.PathFits(outputPath)) return Fault(ImageFault::OutputOpen, NAME_TOO_LONG_REASON);
  // A move over a FIFO or device would replace it: such a name is no output. A move
  // that replaces nothing refuses anything made at the name since it was found missing.
  SystemError error;
  const Answer special = outputMissing ? Answer::No : m_files.IsSpecial(outputPath, error);
  if (special == Answer::Yes) return ImageFault::NotRegularFile;
  if (special == Answer::CouldNotTell) return Fault(ImageFault::OutputUnchecked, error.text);
  const std::string working = romtrim::WorkingPath(m_files, outputPath);
  if (!m_files.PathFits(working)) return Fault(ImageFault::OutputOpen, NAME_TOO_LONG_REASON);
  m_claim.Take(working);
  error = m_files.CreateWorking(working, permissions, m_file);
  // Another trim's working file, or anything not ours, is left alone.
  if (!m_file) return Fault(error == FileError::NotOurs ? ImageFault::InTheWay : ImageFault::OutputOpen, error.text);
  m_working = working;
  m_output = outputPath;
  return ImageFault::None;
}

Fault SafeOutput::CopyFrom(ImageInput& input, uint32_t length, CloneMode mode, ImageBuffer& buffer, uint32_t chunk,
                           const CancelFlag* cancel) {
  File* from = input.Opened();
  if (!from) return ImageFault::ReadError;
  if (Cancelled(cancel)) return ImageFault::Cancelled;  // not even a clone is begun
  m_file->ReportCopiesTo(input.Progress());
  const SystemError copied = m_file->CopyFrom(*from, length, mode, buffer.data(), chunk, cancel, m_cloned);
  if (!copied.Failed()) return ImageFault::None;
  if (copied.ofInput) return Fault(ImageFault::ReadError, copied.text);
  if (copied == FileError::Unsupported) return ImageFault::CannotClone;
  if (copied == FileError::Cancelled) return ImageFault::Cancelled;
  return WriteFault(copied);
}

Fault SafeOutput::WriteAt(uint64_t offset, const void* data, uint32_t count) {
  const SystemError written = m_file->WriteAt(offset, data, count);
  return written.Failed() ? WriteFault(written) : ImageFault::None;
}

Fault SafeOutput::SetLength(uint64_t length) {
  const SystemError set = m_file->SetLength(length);
  return set.Failed() ? WriteFault(set) : ImageFault::None;
}

Fault SafeOutput::SetPermissions(uint32_t bits) {
  const SystemError set = m_file->SetPermissions(bits);
  return set.Failed() ? WriteFault(set) : ImageFault::None;
}

Fault SafeOutput::Finish() {
  const SystemError flushed = m_file->Flush();
  return flushed.Failed() ? WriteFault(flushed) : ImageFault::None;
}

// Moved while still open: were it closed first, another trim of the same output could
// take the working file over between the close and the move, and its bytes would
// become this output. A move whose folder could not be flushed stands (FolderFlushed).
Fault SafeOutput::MoveIntoPlace(bool replaceExisting) {
  // What was moved is what the working file's name held at the move: only the open
  // file itself proves it was ours.
  Answer ours = Answer::No;
  SystemError checked;
  const SystemError error = m_files.ReplaceWith(*m_file, m_working, m_output, replaceExisting, ours, checked);
  if (error.Failed()) {
    if (error == FileError::Exists) return ImageFault::OutputExists;
    // The working file's name no longer holds a plain file of its own: left as it is.
    if (error == FileError::NotOurs) {
      m_working.clear();
      return ImageFault::OutputChanged;
    }
    return Fault(ImageFault::OutputOpen, error.text);
  }
  // Moved, its folder not flushed: the output is in place, and the report tells the rest.
  m_folderFlushed = error != FileError::MovedNotFlushed;
  m_folderReason = error.text;
  m_working.clear();
  m_file->Close();  // flushed already: the bytes are in place whatever the close says
  if (ours != Answer::Yes) return Fault(ImageFault::OutputChanged, checked.text);
  return ImageFault::None;
}

Fault CutInPlace(File& file, uint32_t keptLength) {
  SystemError error = file.SetLength(keptLength);
  if (!error.Failed()) error = file.Flush();
  if (!error.Failed()) error = file.Close();
  return error.Failed() ? WriteFault(error) : ImageFault::None;
}

}  // namespace romtrim
