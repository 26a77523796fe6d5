#pragma once
// The file interface on Windows, through our own CFile: the calls and share modes
// the dialog program has always made (opens without sharing, MoveFileExA with
// write-through, attributes through the file status).
#include "core/FileApi.h"

class Win32Files : public FileSystem {
 public:
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode, SystemError& error) override;
  // CREATE_NEW; a stale file is taken over only when it proves itself ours
  // (RemoveStaleWorking). New files take their folder's permissions.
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
  // Read character by character in the ANSI code page, so that a trail byte 0x5C is
  // not taken for a backslash. A root keeps its separator ("C:\", "\").
  // Its letters folded as the file system compares names.
  std::string NameKey(const std::string& path) override;
  // The volume serial number and the file index; none where the file system gives no
  // index.
  bool Identify(const std::string& path, FileIdentity& identity) override;
  std::string FolderOf(const std::string& path) override;
  std::string NameOf(const std::string& path) override;
  std::string Join(const std::string& folder, const std::string& name) override;
  // Under MAX_PATH: Wine would make a longer file, yet no ANSI program could open it.
  bool PathFits(const std::string& path) override;
  bool IsHeldOpen(const std::string& path) override;
  // Read-only, hidden or system. Checked here because Wine does not refuse hidden or
  // system files and a move would not refuse any of them.
  bool IsProtected(const std::string& path) override;
  // Only a file that opens for reading is changed (as the output probe finds it).
  void ClearAttributes(const std::string& path, SavedAttributes& saved) override;
  void RestoreAttributes(const std::string& path, const SavedAttributes& saved) override;
};

// The Win32 error told as a file error.
FileError FileErrorOf(unsigned long win32Error);
// The same with its code and the system's text for it (FormatMessageA, without its
// closing full stop); none for ERROR_SUCCESS.
SystemError SystemErrorOf(unsigned long win32Error);
// A failed move's error: Exists where a file is at its target.
SystemError MoveErrorOf(unsigned long win32Error);
// A missing folder or file, or a name the system cannot hold: nothing is there.
bool MeansNothingThere(unsigned long win32Error);

// Shared by both Windows back ends, whose paths differ only in how their separators are
// found (ANSI double-byte characters skipped, or UTF-8): the folder part and the name of
// path, given the byte index of its last separator (-1 for none), and folder joined
// with name (bare: folder needs no separator after it).
std::string FolderBeforeSeparator(const std::string& path, int lastSeparator);
std::string NameAfterSeparator(const std::string& path, int lastSeparator);
std::string JoinWithSeparator(const std::string& folder, const std::string& name, bool bare);
// SameFile's answer when a file's identity could not be read (failed: the error).
Answer SameFileWithoutIdentity(unsigned long failed, SystemError& error);
