/*
 * Puts a converting layer between callers with code-page text and a FileSystem that speaks UTF-8.
 * A path goes through In on its way down, and the error that comes back goes through Out or Told.
 * A file opened below is wrapped in an AnsiFile, so its later errors are converted too, and is
 * unwrapped again where the back end needs its own file. Several calls first test the path with
 * BeyondAnsi and answer a longer one themselves, without asking the back end.
 */
#include "batch/AnsiFiles.h"

#include <windows.h>

#include "files/win32/WideFiles.h"

using namespace romtrim;

namespace {

// Goes through UTF-16, calling each API twice: once to measure, once to fill. Lengths are passed
// explicitly, so no terminator is counted or written. In code page 1252 the single byte E9 becomes
// one UTF-16 unit, then the two UTF-8 bytes C3 A9. A failed conversion gives an empty string.
std::string Converted(const std::string& text, UINT from, UINT to) {
  // The API refuses a length of zero, so empty text is returned before it is asked.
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

// Works on its own copy and changes the text alone; the rest of the error passes through as it
// was.
SystemError Out(SystemError error) {
  error.text = AnsiOfUtf8(error.text);
  return error;
}

// The back end's answer to a question, its reason in the code page.
Answer Told(Answer answer, SystemError& error) {
  // The caller's back-end call is an argument, so it has finished and filled error before this
  // line converts it.
  error = Out(error);
  return answer;
}

// An open file of the back end, its path and its texts converted.
class AnsiFile : public File {
 public:
  // Takes ownership; the file must not be null, since the methods below use it without a test.
  explicit AnsiFile(std::unique_ptr<File> file) : m_file(std::move(file)) {}
  SystemError GetLength(uint64_t& length) override { return Out(m_file->GetLength(length)); }
  SystemError GetPermissions(uint32_t& bits) override { return Out(m_file->GetPermissions(bits)); }
  SystemError ReadAt(uint64_t offset, void* out, uint32_t count) override {
    return Out(m_file->ReadAt(offset, out, count));
  }
  SystemError WriteAt(uint64_t offset, const void* data, uint32_t count) override {
    return Out(m_file->WriteAt(offset, data, count));
  }
  SystemError SetLength(uint64_t length) override { return Out(m_file->SetLength(length)); }
  SystemError Flush() override { return Out(m_file->Flush()); }
  SystemError Close() override { return Out(m_file->Close()); }
  SystemError SetPermissions(uint32_t bits) override { return Out(m_file->SetPermissions(bits)); }
  Answer IsAt(const std::string& path, SystemError& error) override {
    return Told(m_file->IsAt(In(path), error), error);
  }
  SystemError CopyFrom(File& from, uint64_t length, CloneMode mode, void* buffer, uint32_t chunk,
                       const CancelFlag* cancel, bool& cloned) override {
    // The back end is given its own file rather than this wrapper around it; a source of another
    // type is passed as it is.
    AnsiFile* ansi = dynamic_cast<AnsiFile*>(&from);
    // The inner file does the copying, so it must have the progress receiver before the copy
    // starts.
    m_file->ReportCopiesTo(CopyProgress());
    return Out(m_file->CopyFrom(ansi ? *ansi->m_file : from, length, mode, buffer, chunk, cancel, cloned));
  }
  Answer CanCloneInto(const std::string& folder, SystemError& error) override {
    return Told(m_file->CanCloneInto(In(folder), error), error);
  }
  // The back end's file this one converts for.
  File& Inner() { return *m_file; }

 private:
  std::unique_ptr<File> m_file;
};

// Goes by the pointer, not by the error: a null file stays null, and whatever file was handed out
// gets its wrapper.
SystemError Wrapped(SystemError error, std::unique_ptr<File>& file) {
  if (file) file = std::make_unique<AnsiFile>(std::move(file));
  return Out(error);
}

// Past MAX_PATH the ANSI calls the dialog made refused a path (its UTF-16 form must
// fit their buffer of MAX_PATH + 1): what they answered then is kept.
bool BeyondAnsi(const std::string& ansi) {
  // Counts UTF-16 units without a terminator, so 260 pass and 261 do not. A double-byte character
  // usually counts once, so a path may have more than 260 bytes and still pass.
  const int count = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  return count > MAX_PATH;
}

SystemError TooLong() { return Out(SystemErrorOf(ERROR_FILENAME_EXCED_RANGE)); }

// The error is cleared so that the No reads as a definite answer, not as a failed look.
Answer Nothing(SystemError& error) {
  error = SystemError();
  return Answer::No;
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

SystemError AnsiFiles::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) {
  // Done before the length test, so that a refused path does not leave the caller holding an
  // earlier file.
  file.reset();
  if (BeyondAnsi(path)) return TooLong();
  return Wrapped(m_files.Open(In(path), mode, file), file);
}

SystemError AnsiFiles::CreateWorking(const std::string& path, uint32_t permissions, std::unique_ptr<File>& file) {
  file.reset();
  if (BeyondAnsi(path)) return TooLong();
  return Wrapped(m_files.CreateWorking(In(path), permissions, file), file);
}

SystemError AnsiFiles::Replace(const std::string& from, const std::string& to, bool replaceExisting) {
  return Out(m_files.Replace(In(from), In(to), replaceExisting));
}

SystemError AnsiFiles::ReplaceWith(File& file, const std::string& from, const std::string& to, bool replaceExisting,
                                   Answer& moved, SystemError& checked) {
  AnsiFile* ansi = dynamic_cast<AnsiFile*>(&file);
  // A file that is not an AnsiFile has no inner file to hand down, so the base class does the
  // work, with the paths still in the code page.
  if (!ansi) return FileSystem::ReplaceWith(file, from, to, replaceExisting, moved, checked);
  // Kept in a variable because the call fills checked as well, and both texts need converting
  // afterwards.
  const SystemError error = m_files.ReplaceWith(ansi->Inner(), In(from), In(to), replaceExisting, moved, checked);
  checked = Out(checked);
  return Out(error);
}

SystemError AnsiFiles::Remove(const std::string& path) { return Out(m_files.Remove(In(path))); }

Answer AnsiFiles::Exists(const std::string& path, SystemError& error) {
  if (BeyondAnsi(path)) return Nothing(error);
  return Told(m_files.Exists(In(path), error), error);
}

Answer AnsiFiles::IsSpecial(const std::string& path, SystemError& error) {
  if (BeyondAnsi(path)) return Nothing(error);
  return Told(m_files.IsSpecial(In(path), error), error);
}

Answer AnsiFiles::IsFolder(const std::string& path, SystemError& error) {
  if (BeyondAnsi(path)) return Nothing(error);
  return Told(m_files.IsFolder(In(path), error), error);
}

SystemError AnsiFiles::MakeFolder(const std::string& path) { return Out(m_files.MakeFolder(In(path))); }

Answer AnsiFiles::CanCreateIn(const std::string& folder, SystemError& error) {
  return Told(m_files.CanCreateIn(In(folder), error), error);
}

bool AnsiFiles::NamesFoldCase() { return m_files.NamesFoldCase(); }

std::string AnsiFiles::CaseFolded(const std::string& name) { return AnsiOfUtf8(m_files.CaseFolded(In(name))); }

Answer AnsiFiles::SameFile(const std::string& a, const std::string& b, SystemError& error) {
  return Told(m_files.SameFile(In(a), In(b), error), error);
}

std::string AnsiFiles::NameKey(const std::string& path) { return m_files.NameKey(In(path)); }

std::vector<FileSystem::PathKey> AnsiFiles::PathKeys(const std::vector<std::string>& paths, unsigned lookups) {
  std::vector<std::string> converted;
  converted.reserve(paths.size());
  for (const std::string& path : paths) converted.push_back(In(path));
  return m_files.PathKeys(converted, lookups);
}

Answer AnsiFiles::Identify(const std::string& path, FileIdentity& identity, SystemError& error) {
  return Told(m_files.Identify(In(path), identity, error), error);
}

Answer AnsiFiles::Look(const std::string& path, PathFacts& facts, SystemError& error) {
  // Reset first, so that a path refused for its length leaves default facts and not those of an
  // earlier look.
  facts = PathFacts{};
  if (BeyondAnsi(path)) return Nothing(error);
  return Told(m_files.Look(In(path), facts, error), error);
}

SystemError AnsiFiles::ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
  if (BeyondAnsi(Join(folder, "*"))) return TooLong();  // the pattern FindFirstFileA was given
  // The list may come in with entries already in it. Only those added from here on are converted,
  // since a second pass would read code-page names as UTF-8 and garble them.
  const size_t first = entries.size();
  const SystemError listed = m_files.ListFolder(In(folder), entries);
  for (size_t i = first; i < entries.size(); ++i) entries[i].name = AnsiOfUtf8(entries[i].name);
  return Out(listed);
}

std::string AnsiFiles::FolderOf(const std::string& path) { return FolderBeforeSeparator(path, LastSeparator(path)); }

std::string AnsiFiles::NameOf(const std::string& path) { return NameAfterSeparator(path, LastSeparator(path)); }

std::string AnsiFiles::Join(const std::string& folder, const std::string& name) {
  return JoinWithSeparator(folder, name,
                           !folder.empty() && LastSeparator(folder) == static_cast<int>(folder.size()) - 1);
}

// Counts bytes, unlike BeyondAnsi: 259 pass and 260 do not, and the back end is asked only about a
// path that passes.
bool AnsiFiles::PathFits(const std::string& path) { return path.size() < MAX_PATH && m_files.PathFits(In(path)); }

Answer AnsiFiles::IsHeldOpen(const std::string& path, SystemError& error) {
  if (BeyondAnsi(path)) return Nothing(error);
  return Told(m_files.IsHeldOpen(In(path), error), error);
}

Answer AnsiFiles::IsProtected(const std::string& path, SystemError& error) {
  if (BeyondAnsi(path)) return Nothing(error);
  return Told(m_files.IsProtected(In(path), error), error);
}

// The saved attributes hold nothing this layer converts; the caller keeps them for
// RestoreAttributes.
SystemError AnsiFiles::ClearAttributes(const std::string& path, SavedAttributes& saved) {
  return Out(m_files.ClearAttributes(In(path), saved));
}

SystemError AnsiFiles::RestoreAttributes(const std::string& path, const SavedAttributes& saved) {
  return Out(m_files.RestoreAttributes(In(path), saved));
}

FileSystem& DialogFiles() {
  // Must stay ahead of files, which keeps a reference to it: statics are destroyed in reverse
  // order, so system outlives its user.
  static WideFiles system;
  static AnsiFiles files(system);
  return files;
}
