#pragma once
// The file interface on Windows for the command line: paths are UTF-8, every call
// is the wide one on the extended path (WidePath.h), so any name Windows can hold
// and paths past MAX_PATH work. The same share modes as Win32Files; the dialog keeps
// Win32Files and its ANSI paths.
#include "core/FileApi.h"

class WideFiles : public FileSystem {
 public:
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode, SystemError& error) override;
  // As Win32Files: CREATE_NEW; a stale file is taken over only when it proves itself
  // ours (RemoveStaleWorking).
  std::unique_ptr<File> CreateWorking(const std::string& path, uint32_t permissions, SystemError& error) override;
  bool Replace(const std::string& from, const std::string& to, bool replaceExisting, SystemError& error) override;
  bool Remove(const std::string& path) override;
  Answer Exists(const std::string& path, SystemError& error) override;
  // A device name (CON, NUL); Windows has no FIFO in a folder.
  bool IsSpecial(const std::string& path) override;
  // File names are case-blind here.
  bool IsFolder(const std::string& path) override;
  // Yes: Windows tells a folder we may not write in only by a creation refused.
  Answer CanCreateIn(const std::string& folder, SystemError& error) override;
  bool MakeFolder(const std::string& path, SystemError& error) override;
  bool NamesFoldCase() override;
  // By the file system's upcase of UTF-16 (UpcasedName).
  std::string CaseFolded(const std::string& name) override;
  // A file another program holds, whose identity cannot be read, is told by its path.
  Answer SameFile(const std::string& a, const std::string& b, SystemError& error) override;
  // "\" and "/" are ASCII and never part of a longer UTF-8 character. A root keeps
  // its separator ("C:\", "\").
  // Its letters folded as the file system compares names.
  std::string NameKey(const std::string& path) override;
  // The volume serial number and the file index; none where the file system gives no
  // index.
  bool Identify(const std::string& path, FileIdentity& identity) override;
  std::string FolderOf(const std::string& path) override;
  std::string NameOf(const std::string& path) override;
  std::string Join(const std::string& folder, const std::string& name) override;
  // The extended form's limit: 32767 UTF-16 units in all, 255 in each name.
  bool PathFits(const std::string& path) override;
  bool IsHeldOpen(const std::string& path) override;
  bool IsProtected(const std::string& path) override;
  // Only a file that opens for reading is changed (as the output probe finds it);
  // setting attributes leaves the file's times as they are.
  void ClearAttributes(const std::string& path, SavedAttributes& saved) override;
  void RestoreAttributes(const std::string& path, const SavedAttributes& saved) override;
};
