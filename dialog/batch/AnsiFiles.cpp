#include "batch/AnsiFiles.h"

#include <windows.h>

#include "files/win32/WideFiles.h"

namespace {

std::string Converted(const std::string& text, UINT from, UINT to) {
  if (text.empty()) return text;
  const int size = static_cast<int>(text.size());
  const int count = MultiByteToWideChar(from, 0, text.data(), size, nullptr, 0);
  if (count <= 0) return std::string();
  std::wstring wide(static_cast<size_t>(count), L'\0');
  MultiByteToWideChar(from, 0, text.data(), size, &wide[0], count);
  const int bytes = WideCharToMultiByte(to, 0, wide.data(), count, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(to, 0, wide.data(), count, &out[0], bytes, nullptr, nullptr);
  return out;
}

std::string In(const std::string& ansi) { return Utf8OfAnsi(ansi); }

SystemError Out(SystemError error) {
  error.text = AnsiOfUtf8(error.text);
  return error;
}

// An open file of the back end, its path and its texts converted.
class AnsiFile : public File {
 public:
  explicit AnsiFile(std::unique_ptr<File> file) : m_file(std::move(file)) {}
  bool GetLength(uint64_t& length) override { return m_file->GetLength(length); }
  uint32_t Permissions() override { return m_file->Permissions(); }
  bool ReadAt(uint64_t offset, void* out, uint32_t count) override { return m_file->ReadAt(offset, out, count); }
  bool WriteAt(uint64_t offset, const void* data, uint32_t count) override {
    return m_file->WriteAt(offset, data, count);
  }
  bool SetLength(uint64_t length) override { return m_file->SetLength(length); }
  bool Flush() override { return m_file->Flush(); }
  bool Close() override { return m_file->Close(); }
  bool SetPermissions(uint32_t bits) override { return m_file->SetPermissions(bits); }
  Answer IsAt(const std::string& path, SystemError& error) override {
    const Answer answer = m_file->IsAt(In(path), error);
    error = Out(error);
    return answer;
  }
  SystemError LastError() const override { return Out(m_file->LastError()); }
  bool CopyFrom(File& from, uint64_t length, CloneMode mode, void* buffer, uint32_t chunk, const CancelFlag* cancel,
                CopyResult& result) override {
    AnsiFile* ansi = dynamic_cast<AnsiFile*>(&from);
    return m_file->CopyFrom(ansi ? *ansi->m_file : from, length, mode, buffer, chunk, cancel, result);
  }
  Answer CanCloneInto(const std::string& folder, SystemError& error) override {
    const Answer answer = m_file->CanCloneInto(In(folder), error);
    error = Out(error);
    return answer;
  }

 private:
  std::unique_ptr<File> m_file;
};

std::unique_ptr<File> Wrapped(std::unique_ptr<File> file) {
  if (!file) return nullptr;
  return std::make_unique<AnsiFile>(std::move(file));
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The byte index of the last real separator, or -1.
int LastSeparator(const std::string& path) {
  int last = -1;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsDBCSLeadByte(static_cast<BYTE>(path[i])) && i + 1 < path.size())
      ++i;
    else if (IsSeparator(path[i]))
      last = static_cast<int>(i);
  }
  return last;
}

}  // namespace

std::string Utf8OfAnsi(const std::string& ansi) { return Converted(ansi, CP_ACP, CP_UTF8); }
std::string AnsiOfUtf8(const std::string& utf8) { return Converted(utf8, CP_UTF8, CP_ACP); }

std::unique_ptr<File> AnsiFiles::Open(const std::string& path, OpenMode mode, SystemError& error) {
  std::unique_ptr<File> file = m_files.Open(In(path), mode, error);
  error = Out(error);
  return Wrapped(std::move(file));
}

std::unique_ptr<File> AnsiFiles::CreateWorking(const std::string& path, uint32_t permissions, SystemError& error) {
  std::unique_ptr<File> file = m_files.CreateWorking(In(path), permissions, error);
  error = Out(error);
  return Wrapped(std::move(file));
}

bool AnsiFiles::Replace(const std::string& from, const std::string& to, bool replaceExisting, SystemError& error) {
  const bool moved = m_files.Replace(In(from), In(to), replaceExisting, error);
  error = Out(error);
  return moved;
}

bool AnsiFiles::Remove(const std::string& path) { return m_files.Remove(In(path)); }

Answer AnsiFiles::Exists(const std::string& path, SystemError& error) {
  const Answer answer = m_files.Exists(In(path), error);
  error = Out(error);
  return answer;
}

bool AnsiFiles::IsSpecial(const std::string& path) { return m_files.IsSpecial(In(path)); }

bool AnsiFiles::IsFolder(const std::string& path) { return m_files.IsFolder(In(path)); }

Answer AnsiFiles::CanCreateIn(const std::string& folder, SystemError& error) {
  const Answer answer = m_files.CanCreateIn(In(folder), error);
  error = Out(error);
  return answer;
}

bool AnsiFiles::NamesFoldCase() { return m_files.NamesFoldCase(); }

std::string AnsiFiles::CaseFolded(const std::string& name) { return AnsiOfUtf8(m_files.CaseFolded(In(name))); }

Answer AnsiFiles::SameFile(const std::string& a, const std::string& b, SystemError& error) {
  const Answer answer = a == b ? Answer::Yes : m_files.SameFile(In(a), In(b), error);
  error = Out(error);
  return answer;
}

std::string AnsiFiles::NameKey(const std::string& path) { return m_files.NameKey(In(path)); }

bool AnsiFiles::Identify(const std::string& path, FileIdentity& identity) {
  return m_files.Identify(In(path), identity);
}

std::string AnsiFiles::FolderOf(const std::string& path) { return FolderBeforeSeparator(path, LastSeparator(path)); }

std::string AnsiFiles::NameOf(const std::string& path) { return NameAfterSeparator(path, LastSeparator(path)); }

std::string AnsiFiles::Join(const std::string& folder, const std::string& name) {
  return JoinWithSeparator(folder, name,
                           !folder.empty() && LastSeparator(folder) == static_cast<int>(folder.size()) - 1);
}

bool AnsiFiles::PathFits(const std::string& path) { return path.size() < MAX_PATH && m_files.PathFits(In(path)); }

bool AnsiFiles::IsHeldOpen(const std::string& path) { return m_files.IsHeldOpen(In(path)); }

bool AnsiFiles::IsProtected(const std::string& path) { return m_files.IsProtected(In(path)); }

void AnsiFiles::ClearAttributes(const std::string& path, SavedAttributes& saved) {
  m_files.ClearAttributes(In(path), saved);
}

void AnsiFiles::RestoreAttributes(const std::string& path, const SavedAttributes& saved) {
  m_files.RestoreAttributes(In(path), saved);
}

FileSystem& DialogFiles() {
  static WideFiles system;
  static AnsiFiles files(system);
  return files;
}
