#pragma once
// The only way the core reaches the operating system: one small interface of file
// operations, implemented once per system (files/win32 over the wide Win32 calls,
// files/posix over open/pread/ftruncate/fsync/rename). Paths are byte strings as the
// back end takes them: bytes on POSIX, UTF-8 on Windows (the dialog converts its ANSI
// names at its own boundary, dialog/batch/AnsiFiles).
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ByteProgress.h"
#include "core/Cancel.h"

namespace romtrim {

// What a file operation came to, as far as the core tells outcomes apart; as SQLite
// has one result code for every call, each operation answers with one of these.
enum class FileError : uint8_t {
  None,
  NotRegular,  // a folder, a FIFO, a device: anything but a plain file
  NotOurs,     // a file we did not make is where our working file goes
  Exists,      // something is at the name a move would not replace
  DiskFull,
  ShortRead,        // the file ends before the bytes asked for: it changed
  MovedNotFlushed,  // a move made, but its folder could not be flushed (the reason why)
  Unsupported,      // the file system cannot take this way (share blocks, copy by itself)
  Cancelled,        // stopped between two steps on request
  ReaderGone,       // the reader of a pipe written to has closed it (EPIPE; a broken pipe)
  Other,            // any other failure the system told (its code and text say which)
};

// An outcome as the system told it: our kind of it, and the system's own code (errno,
// GetLastError) with its own text for that code, made once by the back end. An
// outcome the back end found itself (a file that is no plain file) has no code and no
// text; a short read has our text for it.
struct SystemError {
  FileError kind = FileError::None;
  int code = 0;
  std::string text;  // e.g. "No space left on device"
  // In a copy: the failure is the input's (a read), not the working file's.
  bool ofInput = false;

  SystemError() = default;
  SystemError(FileError ofKind) : kind(ofKind) {}  // one of our own finding
  SystemError(FileError ofKind, int systemCode, std::string systemText)
      : kind(ofKind), code(systemCode), text(std::move(systemText)) {}
  bool operator==(FileError other) const { return kind == other; }
  bool operator!=(FileError other) const { return kind != other; }
  // Nothing was done (MovedNotFlushed did its work: only its flush failed).
  bool Failed() const { return kind != FileError::None && kind != FileError::MovedNotFlushed; }
};

// A read that found the file shorter than it was measured.
inline SystemError ShortRead() { return SystemError(FileError::ShortRead, 0, "the file changed"); }

// The answer to a question about a path: the system could not tell (the error says
// why) is neither yes nor no, and is never taken for either.
enum class Answer : uint8_t { No, Yes, CouldNotTell };
// How a copy into a working file may share the input's blocks (a clone, on file
// systems that share extents between files: btrfs, XFS).
enum class CloneMode : uint8_t {
  Auto,    // a clone where the file system can make one, a copy where it cannot
  Always,  // a clone or nothing: Unsupported when the file system refuses
  Never,   // a real copy: no block is shared with the input
};

struct FileStamp;

// An open file. Owns its handle: closed when the object goes. Every operation
// answers with its outcome.
class File {
 public:
  virtual ~File() = default;
  virtual SystemError GetLength(uint64_t& length) = 0;
  // The length as the open found it, where the back end looked at it then (the same
  // question asked once, not twice); GetLength where it did not.
  virtual SystemError LengthAtOpen(uint64_t& length) { return GetLength(length); }
  // The permissions a file made from this one is given (POSIX mode bits; Windows
  // keeps none, and a new file there takes its folder's).
  virtual SystemError GetPermissions(uint32_t& bits) = 0;
  // Reads exactly count bytes from offset; a file that ends sooner is ShortRead.
  virtual SystemError ReadAt(uint64_t offset, void* out, uint32_t count) = 0;
  // Writes all count bytes at offset, past the end too (the file grows). Every write
  // names its place: the caller keeps where it is.
  virtual SystemError WriteAt(uint64_t offset, const void* data, uint32_t count) = 0;
  // Cuts or extends the file to length.
  virtual SystemError SetLength(uint64_t length) = 0;
  // Puts what was written on the disk.
  virtual SystemError Flush() = 0;
  // Closing a file that is closed already succeeds.
  virtual SystemError Close() = 0;
  // Gives the file these permission bits exactly (POSIX: mode & 0777, the process's
  // mask aside); a no-op where the system keeps none (Windows).
  virtual SystemError SetPermissions(uint32_t bits) = 0;
  // This open file is the file at path itself, no link followed (a file moved while
  // open is checked at its new name): CouldNotTell with error when the system would
  // not say.
  virtual Answer IsAt(const std::string& path, SystemError& error) = 0;

  // Puts the first length bytes of from at the same places of this file, which is
  // empty and open for writing. A back end clones where it can and mode allows
  // (cloned says whether it did); a copy goes through buffer, chunk bytes at a time.
  // Unsupported where mode is Always and no clone can be made; Cancelled once cancel
  // is set: it is looked at between steps of at most a chunk (or of a bounded step the
  // system copies by itself); a failure of the reads has ofInput set.
  virtual SystemError CopyFrom(File& from, uint64_t length, CloneMode mode, void* buffer, uint32_t chunk,
                               const CancelFlag* cancel, bool& cloned);
  // Whether CopyFrom from this file into a new file made in folder can clone, asked
  // without writing anything: No where the file system cannot share these blocks
  // there (the default: a copy by reading never clones), CouldNotTell with the reason
  // where the system would not say.
  virtual Answer CanCloneInto(const std::string& folder, SystemError& error);
  // Each block a copy puts into this file is told to progress (nullptr: to none).
  void ReportCopiesTo(ByteProgress* progress) { m_copyProgress = progress; }
  // Where this file's copies are told (a file that wraps another passes it on).
  ByteProgress* CopyProgress() const { return m_copyProgress; }
  // The facts that change whenever the file's bytes may have (FileStamp); Unsupported
  // where the back end tells none.
  virtual SystemError Stamp(FileStamp& stamp);

 protected:
  void Copied(uint64_t bytes) {
    if (m_copyProgress) m_copyProgress->Passed(bytes);
  }
  // The copy by reads and writes of from's bytes at..length to the same places:
  // what every back end can do.
  SystemError CopyByReading(File& from, uint64_t at, uint64_t length, void* buffer, uint32_t chunk,
                            const CancelFlag* cancel);

 private:
  ByteProgress* m_copyProgress = nullptr;
};

// A file read once from its start to its end, as text is read whole (a DAT): a
// regular file or, where it was asked for, a pipe (a FIFO, a shell's <(...)).
class ReadStream {
 public:
  virtual ~ReadStream() = default;
  // The next bytes, up to count, into out; got is 0 at the end only. Cancelled once
  // the open's cancel is set: looked at on every call, and while a pipe is waited on
  // (for its writer or its bytes) at least every tenth of a second.
  virtual SystemError Read(void* out, uint32_t count, uint32_t& got) = 0;
  // The length a regular file had at its open, room to make at once; false for a pipe.
  virtual bool Length(uint64_t& length) const = 0;
};

// Which files OpenStream takes.
enum class StreamFrom : uint8_t {
  File,        // a regular file only (else NotRegular)
  FileOrPipe,  // a pipe too; a device or a socket is NotRegular
};

// Both open a regular file only (else NotRegular), and never wait on a FIFO.
enum class OpenMode : uint8_t {
  Read,       // an existing file, read only
  ReadWrite,  // an existing file, read and write
};

// The permissions of a new file that copies none: read and write for all, as the
// system's mask allows.
constexpr uint32_t NEW_FILE_PERMISSIONS = 0666;

// Which file a path reaches, whatever the path: its volume (device) and its number on
// that volume (inode, file index).
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;
};

// One name in a folder, as the folder lists it (a link is not followed).
struct FolderEntry {
  std::string name;
  bool isFolder = false;  // a link to a folder too
  bool isLink = false;    // a symbolic link, or a junction or other reparse point
  bool isFile = false;    // a regular file, a FIFO or a device, or a link to one
};

// What is at a path, a link followed.
struct PathFacts {
  bool isFolder = false;
  uint64_t size = 0;  // a file's length
};

// What an existing output's attributes were before ClearAttributes, to put back.
struct SavedAttributes {
  bool saved = false;
  uint32_t value = 0;
};

// Every operation answers with its outcome (SystemError: None when it was done),
// every question with Yes, No or CouldNotTell and the reason in error.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Where the system can refuse others (Windows), a read open lets other readers in and
  // no writer, a read-write open lets no other program open the file while the core
  // holds it. file is set when it opened.
  virtual SystemError Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) = 0;
  // A file to read once, in order, shared with other readers; a FIFO's open never
  // waits for its writer (its first Read does, as cancel allows). cancel may be
  // nullptr. The default reads a regular file through Open; a back end that can wait
  // on a pipe takes one too.
  virtual SystemError OpenStream(const std::string& path, StreamFrom from, const CancelFlag* cancel,
                                 std::unique_ptr<ReadStream>& stream);
  // Our own working file, made anew and exclusively: never opened through a link,
  // never another's file emptied. A stale one in the way is removed and made again
  // only when it is a plain file with one name, of this user, that no program holds;
  // anything else there, or another trim's: NotOurs or the system's reason. While it
  // is open no other program can open it, yet Replace can move it.
  virtual SystemError CreateWorking(const std::string& path, uint32_t permissions, std::unique_ptr<File>& file) = 0;

  // Moves from over to in one step and makes the move durable; from is gone after.
  // from may be a working file that is still open. Unless replaceExisting, a file that
  // is at to (made there at any moment before) stays, and the move fails with Exists.
  // MovedNotFlushed when the move was made but could not be made durable (the folder
  // could not be flushed): the output is in place all the same.
  virtual SystemError Replace(const std::string& from, const std::string& to, bool replaceExisting) = 0;
  // Replace of our own open file, made at from, with the question after it: whether what
  // was moved is file itself (file.IsAt(to)), told in moved; checked says why where the
  // system could not tell. The default asks as two calls; a back end that moves by a
  // handle on from answers from that handle, which is what was moved.
  virtual SystemError ReplaceWith(File& file, const std::string& from, const std::string& to, bool replaceExisting,
                                  Answer& moved, SystemError& checked);
  // Removes a file (a missing file is no error).
  virtual SystemError Remove(const std::string& path) = 0;
  // Something is at path: No when nothing is (its folder missing too, or a name the
  // system cannot hold); CouldNotTell when the system would not say (a folder on the
  // way that may not be searched).
  virtual Answer Exists(const std::string& path, SystemError& error) = 0;
  // Something is at path that is no plain file, folder or link (a FIFO, a socket, a
  // device): never to be replaced or opened. No when nothing is there.
  virtual Answer IsSpecial(const std::string& path, SystemError& error) = 0;
  // A folder is at path (a link to one followed). No when nothing is there.
  virtual Answer IsFolder(const std::string& path, SystemError& error) = 0;
  // Makes the folder path and every missing folder above it, as mkdir -p does; a
  // folder already there (made by another at the same moment too) is no failure.
  // Failed when something else is in the way or the system refused.
  virtual SystemError MakeFolder(const std::string& path) = 0;
  // The system's folder for temporary files ($TMPDIR or /tmp; the user's own on
  // Windows). Unsupported where there is none (a file system in memory).
  virtual SystemError TemporaryFolder(std::string& folder) {
    folder.clear();
    return FileError::Unsupported;
  }
  // Makes a new folder in `in` that only this user may enter, named prefix and what
  // makes it new: made exclusively, never one that was there already. folder: its path.
  virtual SystemError MakePrivateFolder(const std::string& in, const std::string& prefix, std::string& folder) {
    (void)in, (void)prefix;
    folder.clear();
    return FileError::Unsupported;
  }
  // Removes the folder at path once it is empty (a missing folder is no error).
  virtual SystemError RemoveFolder(const std::string& path) {
    (void)path;
    return FileError::Unsupported;
  }
  // Whether a new file can be made in folder, as the system will judge the creation
  // (by the effective ids, on a mount that may be read-only): No with the system's
  // reason.
  virtual Answer CanCreateIn(const std::string& folder, SystemError& error) = 0;
  // File names that differ only in ASCII case name one file (Windows).
  virtual bool NamesFoldCase() = 0;
  // A file name as the system compares names: where names ignore case, in the file
  // system's own upper case (Windows: every letter's UTF-16 upcase, É for é too); the
  // name itself elsewhere. Two names are one exactly when their folded forms are.
  virtual std::string CaseFolded(const std::string& name) { return name; }

  // Both paths name one existing file (the same spelling always does); No when either
  // is missing.
  virtual Answer SameFile(const std::string& a, const std::string& b, SystemError& error) = 0;
  // The spelling by which two names of one place compare equal, for keys alone (never
  // opened): absolute, "." and ".." gone, the links of its existing folders (and of
  // itself) resolved, its case folded where the file system's names ignore case.
  virtual std::string NameKey(const std::string& path) = 0;
  // What the claims of a run know each of paths by, in their order: its NameKey and
  // its identity where Identify says Yes (identified false otherwise). The keys of a
  // whole run are asked at once, so that a back end can resolve each folder once for
  // all the names in it, and make up to lookups of the paths' look-ups at once.
  struct PathKey {
    std::string name;
    bool identified = false;
    FileIdentity identity;
  };
  virtual std::vector<PathKey> PathKeys(const std::vector<std::string>& paths, unsigned lookups = 1);
  // The identity of the existing file at path, a link followed: Yes with identity; No
  // when nothing is there or the file system keeps no identity for it.
  virtual Answer Identify(const std::string& path, FileIdentity& identity, SystemError& error) = 0;
  // What is at path: Yes with its facts, No when nothing is there.
  virtual Answer Look(const std::string& path, PathFacts& facts, SystemError& error) = 0;
  // The names in folder but "." and "..", in the order the system gives them.
  virtual SystemError ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) = 0;
  // The folder part of path ("." when it has none) and the name after it.
  virtual std::string FolderOf(const std::string& path) = 0;
  virtual std::string NameOf(const std::string& path) = 0;
  // folder joined with a file name by the system's separator.
  virtual std::string Join(const std::string& folder, const std::string& name) = 0;
  // A path short enough for every program on this system to open again.
  virtual bool PathFits(const std::string& path) = 0;

  // An existing file that another program holds open (Windows: a sharing violation
  // on a read open, told in error with the Yes). A missing file is not held.
  virtual Answer IsHeldOpen(const std::string& path, SystemError& error) = 0;
  // A read-write Open is refused while another program holds the file (Windows: it
  // shares nothing), so a granted one proves what IsHeldOpen would ask. False where an
  // open says nothing of other holders.
  virtual bool WriteOpenRefusedWhileHeld() { return false; }
  // An existing file that may not be overwritten as it stands: read-only, or
  // hidden or system on Windows. A missing file is not.
  virtual Answer IsProtected(const std::string& path, SystemError& error) = 0;
  // What a Yes of IsProtected means on this system, as a user is told it: "read-only"
  // where files keep no other attribute that refuses a write (POSIX), "read-only,
  // hidden or system" on Windows.
  virtual const char* ProtectedMeaning() = 0;
  // Clears those attributes of an existing file (its times kept), remembering them in
  // saved; a file that is not there is left alone (nothing saved, no failure).
  virtual SystemError ClearAttributes(const std::string& path, SavedAttributes& saved) = 0;
  virtual SystemError RestoreAttributes(const std::string& path, const SavedAttributes& saved) = 0;
};

// What says an open file is the one seen before, unchanged: its identity, its length,
// and its last write and change times in nanoseconds since 1970 (Windows: in 100 ns
// steps). A change to any byte moves the change time, even when the write time is put
// back.
//
// Those facts say which bytes a file holds only where the kernel keeps the change time
// of every change itself, on a local file system: a squashfs or ISO image keeps the
// times it was made with, FAT has coarse times and no inodes, a network share's server
// is another's, and a read-only mount may be swapped beneath: two files of different
// bytes may have the same stamp there. The back end says which, by the file system.
struct FileStamp {
  FileIdentity identity;
  uint64_t length = 0;
  int64_t written = 0;
  int64_t changed = 0;
  // The file system's own identity where the system gives one (its fsid, the volume's
  // serial), so that another file system at the same device is another key.
  uint64_t fileSystem = 0;
  // Empty where the stamp identifies the bytes; else the file system's name
  // ("squashfs", "read-only ext4"), and the stamp says nothing of the bytes.
  std::string unkeyedOn;
  bool operator==(const FileStamp& other) const {
    return identity.volume == other.identity.volume && identity.file == other.identity.file && length == other.length &&
           written == other.written && changed == other.changed && fileSystem == other.fileSystem &&
           unkeyedOn == other.unkeyedOn;
  }
};

}  // namespace romtrim
