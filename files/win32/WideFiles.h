#pragma once
// The file interface on Windows: paths are UTF-8, every call is the wide one on the
// extended path (WidePath.h), so any name Windows can hold and paths past MAX_PATH
// work; reads and writes name their place (each sets the position first). A face that holds
// its names in another encoding (the dialog's ANSI code page) converts them at its
// own boundary.
#include "core/FileApi.h"

namespace romtrim {

class WideFiles : public FileSystem {
 public:
  // A read shares reading alone: other readers may open the file, no writer can. A
  // read-write open shares nothing: no other program can open the file meanwhile.
  SystemError Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) override;
  // Shared for reading and writing, as the C library opens a file; a pipe is read by
  // what PeekNamedPipe says waits in it (WideStream.cpp); a device is NotRegular.
  SystemError OpenStream(const std::string& path, StreamFrom from, const CancelFlag* cancel,
                         std::unique_ptr<ReadStream>& stream) override;
  // CREATE_NEW without sharing but a delete (a move): the lock and the file are made
  // in one step. A stale file is taken over only when it proves itself ours
  // (RemoveStaleWorking). New files take their folder's permissions.
  SystemError CreateWorking(const std::string& path, uint32_t permissions, std::unique_ptr<File>& file) override;
  SystemError Replace(const std::string& from, const std::string& to, bool replaceExisting) override;
  // Answered from the handle that made the move (MoveOursItself): the working file's
  // name is opened once, for the move and for the question after it.
  SystemError ReplaceWith(File& file, const std::string& from, const std::string& to, bool replaceExisting,
                          Answer& moved, SystemError& checked) override;
  SystemError Remove(const std::string& path) override;
  Answer Exists(const std::string& path, SystemError& error) override;
  // A device name (CON, NUL); Windows has no FIFO in a folder.
  Answer IsSpecial(const std::string& path, SystemError& error) override;
  Answer IsFolder(const std::string& path, SystemError& error) override;
  // Yes: Windows tells a folder we may not write in only by a creation refused.
  Answer CanCreateIn(const std::string& folder, SystemError& error) override;
  SystemError MakeFolder(const std::string& path) override;
  SystemError TemporaryFolder(std::string& folder) override;
  SystemError MakePrivateFolder(const std::string& in, const std::string& prefix, std::string& folder) override;
  SystemError RemoveFolder(const std::string& path) override;
  // File names are case-blind here.
  bool NamesFoldCase() override;
  // By the file system's upcase of UTF-16 (UpcasedName).
  std::string CaseFolded(const std::string& name) override;
  // A file another program holds, whose identity cannot be read, is told by its path.
  Answer SameFile(const std::string& a, const std::string& b, SystemError& error) override;
  // Made full and resolved (NameKeyOfWide), its letters folded as the file system
  // compares names.
  std::string NameKey(const std::string& path) override;
  // A folder's missing names from one listing of it (WidePathKeys).
  std::vector<PathKey> PathKeys(const std::vector<std::string>& paths, unsigned lookups = 1) override;
  // The volume serial number and the file index (IdentityOfHandle), read through an
  // attributes-only open (which a file held without sharing allows); none where the
  // file system gives no index.
  Answer Identify(const std::string& path, FileIdentity& identity, SystemError& error) override;
  // "\" and "/" are ASCII and never part of a longer UTF-8 character. A root keeps
  // its separator ("C:\", "\").
  // GetFileAttributesExW; FindFirstFileW on the extended path (WideFolder).
  Answer Look(const std::string& path, PathFacts& facts, SystemError& error) override;
  SystemError ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) override;
  std::string FolderOf(const std::string& path) override;
  std::string NameOf(const std::string& path) override;
  std::string Join(const std::string& folder, const std::string& name) override;
  // The extended form's limit: 32767 UTF-16 units in all, 255 in each name.
  bool PathFits(const std::string& path) override;
  // A sharing violation on a read open without sharing (Yes, with that error). A file
  // refused to us (access denied) is not held: the open that follows tells its reason.
  Answer IsHeldOpen(const std::string& path, SystemError& error) override;
  // Open for writing shares nothing: another handle on the file refuses it.
  bool WriteOpenRefusedWhileHeld() override { return true; }
  // Read-only, hidden or system. Checked here because Wine does not refuse hidden or
  // system files and a move would not refuse any of them.
  Answer IsProtected(const std::string& path, SystemError& error) override;
  const char* ProtectedMeaning() override { return "read-only, hidden or system"; }
  // Only a file that opens for reading is changed (as the output probe finds it), and
  // only those three attributes go (archive and the rest stay); setting attributes
  // leaves the file's times as they are. A link at path is left alone, and so is the
  // file it leads to (nothing saved).
  SystemError ClearAttributes(const std::string& path, SavedAttributes& saved) override;
  SystemError RestoreAttributes(const std::string& path, const SavedAttributes& saved) override;
};

// The Win32 error told as a file error.
FileError FileErrorOf(unsigned long win32Error);
// The same with its code and the system's text for it (FormatMessageW in UTF-8,
// without its closing full stop); none for ERROR_SUCCESS.
SystemError SystemErrorOf(unsigned long win32Error);
// A failed move's error: Exists where a file is at its target.
SystemError MoveErrorOf(unsigned long win32Error);
// A missing folder or file, or a name the system cannot hold: nothing is there.
bool MeansNothingThere(unsigned long win32Error);

// Path text for any encoding whose separators are ASCII bytes, given the byte index of
// path's last separator (-1 for none), which only the encoding can find: the folder
// part ("." when it has none, a root with its separator) and the name after it, and
// folder joined with name (bare: folder needs no separator after it).
std::string FolderBeforeSeparator(const std::string& path, int lastSeparator);
std::string NameAfterSeparator(const std::string& path, int lastSeparator);
std::string JoinWithSeparator(const std::string& folder, const std::string& name, bool bare);

}  // namespace romtrim
