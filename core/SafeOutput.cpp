#include "core/internal/SafeOutput.h"

#include <cstdio>

namespace romtrim {

namespace {

// FNV-1a over the name, with ASCII letters folded on a case-blind file system so that
// two spellings of one name meet at one working file there.
uint32_t NameHash(const std::string& name, bool foldCase) {
  uint32_t hash = 2166136261u;
  for (const char c : name) {
    const bool upper = foldCase && c >= 'A' && c <= 'Z';
    const unsigned char byte = static_cast<unsigned char>(upper ? c - 'A' + 'a' : c);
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

std::string DescribeOutputFault(FileSystem& files, const Fault& fault, const std::string& outputPath) {
  std::string text = DescribeImageFault(fault.kind);
  if (fault == ImageFault::InTheWay) text += ": " + WorkingPath(files, outputPath);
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
  if (ours) m_files.Remove(m_working);
}

Fault SafeOutput::Create(const std::string& outputPath, uint32_t permissions) {
  if (!m_files.PathFits(outputPath)) return ImageFault::OutputOpen;
  // A move over a FIFO or device would replace it: such a name is no output.
  if (m_files.IsSpecial(outputPath)) return ImageFault::NotRegularFile;
  const std::string working = romtrim::WorkingPath(m_files, outputPath);
  if (!m_files.PathFits(working)) return ImageFault::OutputOpen;
  m_claim.Take(working);
  SystemError error;
  m_file = m_files.CreateWorking(working, permissions, error);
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
  CopyResult result;
  m_file->ReportCopiesTo(input.Progress());
  const bool copied = m_file->CopyFrom(*from, length, mode, buffer.data(), chunk, cancel, result);
  m_cloned = copied && result.cloned;
  if (copied) return ImageFault::None;
  switch (result.failure) {
    case CopyResult::Failure::Read:
      return Fault(ImageFault::ReadError, from->LastError().text);
    case CopyResult::Failure::CannotClone:
      return ImageFault::CannotClone;
    case CopyResult::Failure::Cancelled:
      return ImageFault::Cancelled;
    default:
      return WriteFault(m_file->LastError());
  }
}

Fault SafeOutput::WriteAt(uint64_t offset, const void* data, uint32_t count) {
  return m_file->WriteAt(offset, data, count) ? ImageFault::None : WriteFault(m_file->LastError());
}

Fault SafeOutput::SetPermissions(uint32_t bits) {
  return m_file->SetPermissions(bits) ? ImageFault::None : WriteFault(m_file->LastError());
}

Fault SafeOutput::Finish() {
  if (!m_file->Flush()) return WriteFault(m_file->LastError());
  return ImageFault::None;
}

// Moved while still open: closed first, another trim of the same output could take
// the working file over between the close and the move, and its bytes would become
// this output.
Fault SafeOutput::MoveIntoPlace(bool replaceExisting) {
  SystemError error;
  if (!m_files.Replace(m_working, m_output, replaceExisting, error)) {
    if (error == FileError::Exists) return ImageFault::OutputExists;
    // The working file's name no longer holds a plain file of its own: left as it is.
    if (error == FileError::NotOurs) {
      m_working.clear();
      return ImageFault::OutputChanged;
    }
    return Fault(ImageFault::OutputOpen, error.text);
  }
  m_folderFlushed = error == FileError::None;
  m_folderReason = error.text;
  m_working.clear();
  // What was moved is what the working file's name held at the move: only the open
  // file itself proves it was ours.
  SystemError checked;
  const Answer ours = m_file->IsAt(m_output, checked);
  m_file->Close();  // flushed already: the bytes are in place whatever the close says
  if (ours != Answer::Yes) return Fault(ImageFault::OutputChanged, checked.text);
  return ImageFault::None;
}

Fault CutInPlace(File& file, uint32_t keptLength) {
  if (!file.SetLength(keptLength) || !file.Flush() || !file.Close()) return WriteFault(file.LastError());
  return ImageFault::None;
}

}  // namespace romtrim
