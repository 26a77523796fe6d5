#include "core/SafeOutput.h"

#include <cstdio>

namespace {

// FNV-1a over the name with ASCII letters folded, so that two spellings of one name
// on a case-blind file system meet at one working file.
uint32_t NameHash(const std::string& name) {
  uint32_t hash = 2166136261u;
  for (const char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    hash = (hash ^ byte) * 16777619u;
  }
  return hash;
}

}  // namespace

std::string WorkingFileName(const std::string& outputName) {
  char name[32];
  std::snprintf(name, sizeof name, "~RomTrim-%08X.part", static_cast<unsigned>(NameHash(outputName)));
  return name;
}

TrimFault WriteFault(FileError error) {
  return error == FileError::DiskFull ? TrimFault::DiskFull : TrimFault::WriteError;
}

SafeOutput::~SafeOutput() {
  if (m_file) m_file->Close();
  if (!m_working.empty()) m_files.Remove(m_working);
}

TrimFault SafeOutput::Create(const std::string& outputPath) {
  if (!m_files.PathFits(outputPath)) return TrimFault::OutputOpen;
  const std::string working = m_files.Join(m_files.FolderOf(outputPath), WorkingFileName(m_files.NameOf(outputPath)));
  if (!m_files.PathFits(working)) return TrimFault::OutputOpen;
  FileError error = FileError::None;
  m_file = m_files.Open(working, OpenMode::CreateWorking, error);
  if (!m_file) return TrimFault::OutputOpen;  // another trim's working file is left alone
  m_working = working;
  m_output = outputPath;
  return TrimFault::None;
}

TrimFault SafeOutput::CopyFrom(ImageInput& input, uint32_t length, CloneMode mode, ImageBuffer& buffer,
                               uint32_t chunk) {
  File* from = input.Opened();
  if (!from) return TrimFault::ReadError;
  CopyResult result;
  const bool copied = m_file->CopyFrom(*from, length, mode, buffer.data(), chunk, result);
  m_cloned = copied && result.cloned;
  if (copied) return TrimFault::None;
  switch (result.failure) {
    case CopyResult::Failure::Read:
      return TrimFault::ReadError;
    case CopyResult::Failure::CannotClone:
      return TrimFault::CannotClone;
    default:
      return WriteFault(m_file->LastError());
  }
}

TrimFault SafeOutput::Write(const void* data, uint32_t count) {
  return m_file->Write(data, count) ? TrimFault::None : WriteFault(m_file->LastError());
}

TrimFault SafeOutput::Finish() {
  if (!m_file->Flush()) return WriteFault(m_file->LastError());
  return TrimFault::None;
}

// Moved while still open: closed first, another trim of the same output could take
// the working file over between the close and the move, and its bytes would become
// this output.
TrimFault SafeOutput::MoveIntoPlace() {
  FileError error = FileError::None;
  if (!m_files.Replace(m_working, m_output, error)) return TrimFault::OutputOpen;
  m_working.clear();
  m_file->Close();  // flushed already: the bytes are in place whatever the close says
  return TrimFault::None;
}

TrimFault CutInPlace(FileSystem& files, const std::string& path, uint32_t expectedLength, uint32_t keptLength) {
  FileError error = FileError::None;
  const std::unique_ptr<File> file = files.Open(path, OpenMode::ReadWrite, error);
  if (!file) return TrimFault::OutputOpen;
  uint64_t length = 0;
  if (!file->GetLength(length)) return TrimFault::ReadError;
  if (length != expectedLength) return TrimFault::Changed;
  if (!file->SetLength(keptLength) || !file->Flush() || !file->Close()) return WriteFault(file->LastError());
  return TrimFault::None;
}
