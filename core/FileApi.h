#pragma once
// The only way the core reaches the operating system: one small interface of file
// operations, implemented once per system (files/win32 over our CFile, files/posix
// over open/pread/ftruncate/fsync/rename). Paths are byte strings as the system
// takes them: the ANSI code page on Windows, bytes on POSIX.
#include <cstdint>
#include <memory>
#include <string>

// Why a file operation failed, as far as the core tells failures apart.
enum class FileError : uint8_t {
  None,
  NotFound,  // no such file or folder
  Denied,    // access denied, read-only
  InUse,     // another program holds the file (a sharing violation, or our lock)
  DiskFull,
  TooLong,     // a path longer than the system's calls take
  NotRegular,  // a folder, a FIFO, a device: anything but a plain file
  NotOurs,     // a file we did not make is where our working file goes
  Other,
};

// An open file. Owns its handle: closed when the object goes. Every operation
// returns false on failure and keeps the reason in LastError().
class File {
 public:
  virtual ~File() = default;
  virtual bool GetLength(uint64_t& length) = 0;
  // The permissions a file made from this one is given (POSIX mode bits; Windows
  // keeps none, and a new file there takes its folder's).
  virtual uint32_t Permissions() = 0;
  // Reads exactly count bytes from offset; a file that ends sooner fails (Other).
  virtual bool ReadAt(uint64_t offset, void* out, uint32_t count) = 0;
  // Writes all count bytes at offset, past the end too (the file grows). Every write
  // names its place: the caller keeps where it is.
  virtual bool WriteAt(uint64_t offset, const void* data, uint32_t count) = 0;
  // Cuts or extends the file to length.
  virtual bool SetLength(uint64_t length) = 0;
  // Puts what was written on the disk.
  virtual bool Flush() = 0;
  // Closing a file that is closed already succeeds.
  virtual bool Close() = 0;
  // Gives the file these permission bits exactly (POSIX: mode & 0777, the process's
  // mask aside); a no-op where the system keeps none (Windows).
  virtual bool SetPermissions(uint32_t bits) = 0;
  virtual FileError LastError() const = 0;
};

// Both open a regular file only (else NotRegular), and never wait on a FIFO.
enum class OpenMode : uint8_t {
  Read,       // an existing file, read only
  ReadWrite,  // an existing file, read and write
};

// The permissions of a new file that copies none: read and write for all, as the
// system's mask allows.
constexpr uint32_t NEW_FILE_PERMISSIONS = 0666;

// What an existing output's attributes were before ClearAttributes, to put back.
struct SavedAttributes {
  bool saved = false;
  uint32_t value = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opened without sharing where the system can refuse others (Windows): no other
  // program can open the file while the core holds it. nullptr on failure, with
  // error set.
  virtual std::unique_ptr<File> Open(const std::string& path, OpenMode mode, FileError& error) = 0;
  // Our own working file, made anew and exclusively: never opened through a link,
  // never another's file emptied. A stale one in the way is removed and made again
  // only when it is a plain file with one name, of this user, that no program holds;
  // held by another trim: InUse; anything else there: NotOurs. While it is open no
  // other program can open it, yet Replace can move it.
  virtual std::unique_ptr<File> CreateWorking(const std::string& path, uint32_t permissions, FileError& error) = 0;

  // Moves from over to in one step and makes the move durable; from is gone after.
  // from may be a working file that is still open. False when nothing was moved; true
  // with error set when the move was made but could not be made durable (the folder
  // could not be flushed): the output is in place all the same.
  virtual bool Replace(const std::string& from, const std::string& to, FileError& error) = 0;
  // Removes a file; false when it could not be removed (a missing file is no error).
  virtual bool Remove(const std::string& path) = 0;
  virtual bool Exists(const std::string& path) = 0;
  // Something is at path that is no plain file, folder or link (a FIFO, a socket, a
  // device): never to be replaced or opened.
  virtual bool IsSpecial(const std::string& path) = 0;
  // File names that differ only in ASCII case name one file (Windows).
  virtual bool NamesFoldCase() = 0;

  // Both paths name one existing file (the same spelling always does).
  virtual bool SameFile(const std::string& a, const std::string& b) = 0;
  // The folder part of path ("." when it has none) and the name after it.
  virtual std::string FolderOf(const std::string& path) = 0;
  virtual std::string NameOf(const std::string& path) = 0;
  // folder joined with a file name by the system's separator.
  virtual std::string Join(const std::string& folder, const std::string& name) = 0;
  // A path short enough for every program on this system to open again.
  virtual bool PathFits(const std::string& path) = 0;

  // An existing file that another program holds open (Windows: a sharing violation
  // on a read open). A missing file is not held.
  virtual bool IsHeldOpen(const std::string& path) = 0;
  // An existing file that may not be overwritten as it stands: read-only, or
  // hidden or system on Windows.
  virtual bool IsProtected(const std::string& path) = 0;
  // Clears those attributes of an existing file (its times kept), remembering them.
  virtual void ClearAttributes(const std::string& path, SavedAttributes& saved) = 0;
  virtual void RestoreAttributes(const std::string& path, const SavedAttributes& saved) = 0;
};
