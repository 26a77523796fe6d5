#include "core/SafeOutput.h"

#include <cstdio>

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
  return files.Join(files.FolderOf(outputPath), WorkingFileName(files.NameOf(outputPath), files.NamesFoldCase()));
}

std::string DescribeOutputFault(FileSystem& files, TrimFault fault, const std::string& outputPath) {
  std::string text = DescribeTrimFault(fault);
  if (fault == TrimFault::InTheWay) text += ": " + WorkingPath(files, outputPath);
  return text;
}

TrimFault WriteFault(FileError error) {
  return error == FileError::DiskFull ? TrimFault::DiskFull : TrimFault::WriteError;
}

SafeOutput::~SafeOutput() {
  if (m_file) m_file->Close();
  if (!m_working.empty()) m_files.Remove(m_working);
}

TrimFault SafeOutput::Create(const std::string& outputPath, uint32_t permissions) {
  if (!m_files.PathFits(outputPath)) return TrimFault::OutputOpen;
  // A move over a FIFO or device would replace it: such a name is no output.
  if (m_files.IsSpecial(outputPath)) return TrimFault::NotRegularFile;
  const std::string working = ::WorkingPath(m_files, outputPath);
  if (!m_files.PathFits(working)) return TrimFault::OutputOpen;
  m_claim.Take(working);
  FileError error = FileError::None;
  m_file = m_files.CreateWorking(working, permissions, error);
  // Another trim's working file, or anything not ours, is left alone.
  if (!m_file) return error == FileError::NotOurs ? TrimFault::InTheWay : TrimFault::OutputOpen;
  m_working = working;
  m_output = outputPath;
  return TrimFault::None;
}

TrimFault SafeOutput::CopyFrom(ImageInput& input, uint32_t length, ImageBuffer& buffer, uint32_t chunk) {
  for (uint32_t done = 0; done < length;) {
    const uint32_t count = length - done < chunk ? length - done : chunk;
    const TrimFault fault = input.ReadAt(done, buffer.data(), count);
    if (fault != TrimFault::None) return fault;
    if (!m_file->WriteAt(done, buffer.data(), count)) return WriteFault(m_file->LastError());
    done += count;
  }
  return TrimFault::None;
}

TrimFault SafeOutput::WriteAt(uint64_t offset, const void* data, uint32_t count) {
  return m_file->WriteAt(offset, data, count) ? TrimFault::None : WriteFault(m_file->LastError());
}

TrimFault SafeOutput::SetPermissions(uint32_t bits) {
  return m_file->SetPermissions(bits) ? TrimFault::None : WriteFault(m_file->LastError());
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
  m_folderFlushed = error == FileError::None;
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
