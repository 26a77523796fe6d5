#pragma once
// The file interface on POSIX systems: open, pread, write, ftruncate, fsync, rename
// and an fsync of the folder after a rename. There is no sharing mode here: only our
// own working files are locked (flock), so that two trims of one output never mix.
#include "core/FileApi.h"

namespace romtrim {

class CopyCalls;

class PosixFiles : public FileSystem {
 public:
  PosixFiles();
  // Copies into working files go through calls (a test's), which must outlive this.
  explicit PosixFiles(CopyCalls& calls) : m_calls(calls) {}
  SystemError Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) override;
  // O_NONBLOCK, then fstat: a regular file, or a FIFO or pipe where from allows,
  // waited on by poll (PosixStream.cpp).
  SystemError OpenStream(const std::string& path, StreamFrom from, const CancelFlag* cancel,
                         std::unique_ptr<ReadStream>& stream) override;
  // O_CREAT|O_EXCL|O_NOFOLLOW, then flock; a stale file is taken over as FileApi
  // says (st_uid is this user's).
  SystemError CreateWorking(const std::string& path, uint32_t permissions, std::unique_ptr<File>& file) override;
  SystemError Replace(const std::string& from, const std::string& to, bool replaceExisting) override;
  SystemError Remove(const std::string& path) override;
  Answer Exists(const std::string& path, SystemError& error) override;
  Answer IsSpecial(const std::string& path, SystemError& error) override;
  Answer IsFolder(const std::string& path, SystemError& error) override;
  // faccessat(W_OK | X_OK, AT_EACCESS): EROFS on a read-only mount, EACCES where the
  // effective ids may not write.
  Answer CanCreateIn(const std::string& folder, SystemError& error) override;
  SystemError MakeFolder(const std::string& path) override;
  SystemError TemporaryFolder(std::string& folder) override;
  SystemError MakePrivateFolder(const std::string& in, const std::string& prefix, std::string& folder) override;
  SystemError RemoveFolder(const std::string& path) override;
  bool NamesFoldCase() override;
  Answer SameFile(const std::string& a, const std::string& b, SystemError& error) override;
  // Byte for byte: names here are bytes, and a case is a name of its own.
  std::string NameKey(const std::string& path) override;
  // A name that is no link takes its folder's key, made once per folder, and its
  // identity from the same look; the paths are shared among up to lookups threads.
  std::vector<PathKey> PathKeys(const std::vector<std::string>& paths, unsigned lookups = 1) override;
  // st_dev and st_ino.
  Answer Identify(const std::string& path, FileIdentity& identity, SystemError& error) override;
  // stat: a missing name or folder on the way (ENOENT, ENOTDIR) is nothing there.
  Answer Look(const std::string& path, PathFacts& facts, SystemError& error) override;
  SystemError ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) override;
  std::string FolderOf(const std::string& path) override;
  std::string NameOf(const std::string& path) override;
  std::string Join(const std::string& folder, const std::string& name) override;
  bool PathFits(const std::string& path) override;
  // Nothing holds a file against us here.
  Answer IsHeldOpen(const std::string& path, SystemError& error) override;
  // A file without any write permission bit, or one we may not write.
  Answer IsProtected(const std::string& path, SystemError& error) override;
  const char* ProtectedMeaning() override { return "read-only"; }
  // Adds the owner's write permission.
  SystemError ClearAttributes(const std::string& path, SavedAttributes& saved) override;
  SystemError RestoreAttributes(const std::string& path, const SavedAttributes& saved) override;

 private:
  // PathKeys of paths[from..to), into keys at the same places.
  void KeysOfRange(const std::vector<std::string>& paths, size_t from, size_t to, std::vector<PathKey>& keys);

  CopyCalls& m_calls;
};

// The errno value told as a file error.
FileError FileErrorOfErrno(int error);
// The same with its code and the system's text for it (strerror_r); none for 0.
SystemError SystemErrorOfErrno(int error);

}  // namespace romtrim
