#include "files/posix/PosixFiles.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "files/posix/PosixCopy.h"
#include "files/posix/StampKeys.h"

namespace romtrim {

namespace {

// A folder that is missing, or a name the system cannot hold, holds nothing.
bool MeansNothingThere(int error) { return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG; }

SystemError OfErrno() { return SystemErrorOfErrno(errno); }

// Owns one file descriptor.
class PosixFile : public File {
 public:
  // bits and length: as the open found them, -1 when not looked at yet.
  PosixFile(int fd, CopyCalls& calls, int bits = -1, int64_t length = -1)
      : m_fd(fd), m_calls(calls), m_bits(bits), m_openLength(length) {}
  ~PosixFile() override { Close(); }

  SystemError LengthAtOpen(uint64_t& length) override {
    if (m_openLength < 0) return GetLength(length);
    length = static_cast<uint64_t>(m_openLength);
    return SystemError();
  }

  SystemError GetLength(uint64_t& length) override {
    struct stat info;
    if (fstat(m_fd, &info) != 0) return OfErrno();
    length = static_cast<uint64_t>(info.st_size);
    return SystemError();
  }

  SystemError Stamp(FileStamp& stamp) override {
    struct stat info;
    if (fstat(m_fd, &info) != 0) return OfErrno();
    stamp.identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    stamp.length = static_cast<uint64_t>(info.st_size);
    stamp.written = info.st_mtim.tv_sec * 1000000000ll + info.st_mtim.tv_nsec;
    stamp.changed = info.st_ctim.tv_sec * 1000000000ll + info.st_ctim.tv_nsec;
    KeyByFileSystem(m_fd, stamp);
    return SystemError();
  }

  SystemError GetPermissions(uint32_t& bits) override {
    if (m_bits >= 0) {  // as the open found them: a copy takes the bits its input had then
      bits = static_cast<uint32_t>(m_bits);
      return SystemError();
    }
    struct stat info;
    if (fstat(m_fd, &info) != 0) return OfErrno();
    bits = static_cast<uint32_t>(info.st_mode & 0777);
    return SystemError();
  }

  SystemError ReadAt(uint64_t offset, void* out, uint32_t count) override {
    char* to = static_cast<char*>(out);
    for (uint32_t done = 0; done < count;) {
      const ssize_t got = pread(m_fd, to + done, count - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return OfErrno();
      if (got == 0) return ShortRead();
      done += static_cast<uint32_t>(got);
    }
    return SystemError();
  }

  SystemError WriteAt(uint64_t offset, const void* data, uint32_t count) override {
    const char* from = static_cast<const char*>(data);
    for (uint32_t done = 0; done < count;) {
      const ssize_t put = pwrite(m_fd, from + done, count - done, static_cast<off_t>(offset + done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return OfErrno();
      if (put == 0) return SystemErrorOfErrno(ENOSPC);
      done += static_cast<uint32_t>(put);
    }
    return SystemError();
  }

  SystemError SetLength(uint64_t length) override {
    return ftruncate(m_fd, static_cast<off_t>(length)) == 0 ? SystemError() : OfErrno();
  }
  SystemError Flush() override { return fsync(m_fd) == 0 ? SystemError() : OfErrno(); }

  SystemError Close() override {
    if (m_fd < 0) return SystemError();
    const int fd = m_fd;
    m_fd = -1;
    return close(fd) == 0 ? SystemError() : OfErrno();
  }

  SystemError SetPermissions(uint32_t bits) override {
    m_bits = -1;
    return fchmod(m_fd, static_cast<mode_t>(bits & 0777)) == 0 ? SystemError() : OfErrno();
  }

  Answer IsAt(const std::string& path, SystemError& error) override {
    error = SystemError();
    struct stat opened;
    struct stat named;
    if (fstat(m_fd, &opened) != 0) {
      error = OfErrno();
      return Answer::CouldNotTell;
    }
    if (lstat(path.c_str(), &named) != 0) {
      if (MeansNothingThere(errno)) return Answer::No;
      error = OfErrno();
      return Answer::CouldNotTell;
    }
    return S_ISREG(named.st_mode) && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino ? Answer::Yes
                                                                                                    : Answer::No;
  }

  // A clone of nothing (from this file's end, length 0) into an unnamed file in
  // folder: the file system's clone call answers as for a real one, and the unnamed
  // file is gone with its descriptor.
  Answer CanCloneInto(const std::string& folder, SystemError& error) override {
    return ProbeClone(m_calls, m_fd, folder.c_str(), error);
  }

  // Only between two files of this back end can the system copy by itself; a copy
  // from any other File goes through its reads.
  SystemError CopyFrom(File& from, uint64_t length, CloneMode mode, void* buffer, uint32_t chunk,
                       const CancelFlag* cancel, bool& cloned) override {
    cloned = false;
    const PosixFile* source = mode == CloneMode::Never ? nullptr : dynamic_cast<const PosixFile*>(&from);
    uint64_t done = 0;
    SystemError step = source ? CloneStart(m_calls, m_fd, source->m_fd, length, done) : FileError::Unsupported;
    if (step == FileError::Unsupported && mode == CloneMode::Always) return FileError::Unsupported;
    const bool clonedStart = step == FileError::None && done > 0;
    Copied(done);
    const bool more = step == FileError::Unsupported || (step == FileError::None && done < length);
    if (source && more) step = CopyInSteps(source->m_fd, length, cancel, done);
    if (step == FileError::ShortRead) step.ofInput = true;
    if (step != FileError::None && step != FileError::Unsupported) return step;
    if (step == FileError::None && done == length) {
      cloned = clonedStart;
      return SystemError();
    }
    step = CopyByReading(from, done, length, buffer, chunk, cancel);
    if (step == FileError::None) cloned = clonedStart;
    return step;
  }

 private:
  // The system's copy of done..length in steps, each told to the copy's progress, so
  // that a large image advances while the kernel copies it.
  SystemError CopyInSteps(int from, uint64_t length, const CancelFlag* cancel, uint64_t& done) {
    const uint64_t stepBytes = 32u << 20;
    SystemError step;
    while (!step.Failed() && done < length) {
      const uint64_t before = done;
      const uint64_t end = length - done < stepBytes ? length : done + stepBytes;
      step = CopyInKernel(m_calls, m_fd, from, end, cancel, done);
      Copied(done - before);
      if (done == before) break;  // the rest goes through reads
    }
    return step;
  }

  int m_fd;
  CopyCalls& m_calls;
  int m_bits;
  int64_t m_openLength;
};

// A regular file only: a folder opens for reading on POSIX, but is no image. Opened
// without waiting, so that a FIFO is refused at once instead of blocking the open.
int OpenRegular(const std::string& path, int flags, SystemError& error, int& bits, int64_t& length) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = SystemErrorOfErrno(errno);
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = FileError::NotRegular;
    close(fd);
    return -1;
  }
  bits = static_cast<int>(info.st_mode & 0777);
  length = static_cast<int64_t>(info.st_size);
  // F_SETFL sets the status flags alone (the access mode stays): those we opened with,
  // less O_NONBLOCK, without asking the system for them first.
  if (fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error = SystemErrorOfErrno(errno);
    close(fd);
    return -1;
  }
  return fd;
}

// Never through a link, never an existing file: O_EXCL makes a link at path itself an
// existing file.
int CreateExclusive(const std::string& path, uint32_t permissions) {
  const mode_t mode = static_cast<mode_t>(permissions & 0777) | S_IRUSR | S_IWUSR;
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

// A working file another trim or restore holds (its lock taken, or made in between):
// told as that, for the output cannot be written while it does.
SystemError HeldByAnotherRun() {
  return SystemError(FileError::Other, 0, "another run is writing the same output: its working file is in use");
}

// A stale working file is removed only when it is one we could have left: a plain file
// with one name, of this user, that no other trim holds (its lock is taken first).
SystemError RemoveStale(const std::string& path) {
  struct stat named;
  if (lstat(path.c_str(), &named) != 0) return errno == ENOENT ? SystemError() : SystemErrorOfErrno(errno);
  if (!S_ISREG(named.st_mode) || named.st_nlink != 1 || named.st_uid != geteuid()) return FileError::NotOurs;
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? SystemError(FileError::NotOurs) : SystemErrorOfErrno(errno);
  struct stat opened;
  SystemError result;
  if (fstat(fd, &opened) != 0 || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
    result = FileError::NotOurs;  // changed since it was looked at
  else if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    result = errno == EWOULDBLOCK ? HeldByAnotherRun() : SystemErrorOfErrno(errno);
  else if (unlink(path.c_str()) != 0 && errno != ENOENT)
    result = SystemErrorOfErrno(errno);
  close(fd);
  return result;
}

// Created exclusively, then locked; after the lock the name must still be the file we
// made, else another trim took it between the two and it is left to that trim.
int OpenWorking(const std::string& path, uint32_t permissions, SystemError& error) {
  int fd = CreateExclusive(path, permissions);
  if (fd < 0 && errno == EEXIST) {
    error = RemoveStale(path);
    if (error != FileError::None) return -1;
    fd = CreateExclusive(path, permissions);
  }
  if (fd < 0) {
    // EEXIST: another trim made it in between, and holds it.
    error = errno == EEXIST ? HeldByAnotherRun() : SystemErrorOfErrno(errno);
    return -1;
  }
  struct stat opened;
  struct stat named;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? HeldByAnotherRun() : SystemErrorOfErrno(errno);
  } else if (fstat(fd, &opened) != 0 || lstat(path.c_str(), &named) != 0 || opened.st_dev != named.st_dev ||
             opened.st_ino != named.st_ino) {
    error = HeldByAnotherRun();  // taken by another trim between the two
  } else {
    return fd;
  }
  close(fd);
  return -1;
}

// rename that fails with EEXIST where to exists. A file system without the flag gets
// a second name and loses the first: link fails where to exists, in one step too.
int MoveWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
  if (link(from.c_str(), to.c_str()) != 0) return -1;
  unlink(from.c_str());
  return 0;
}

// 0, or the errno of the open or the flush.
int SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int synced = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  return synced;
}

// strerror_r comes in two forms: the XSI one fills the buffer and returns 0, the GNU
// one returns the text (in the buffer or a constant of its own).
[[maybe_unused]] const char* ErrorText(int result, const char* buffer) {
  return result == 0 ? buffer : "unknown error";
}
[[maybe_unused]] const char* ErrorText(const char* result, const char*) { return result; }

}  // namespace

SystemError SystemErrorOfErrno(int error) {
  if (error == 0) return SystemError();
  char buffer[256] = {};
  return SystemError(FileErrorOfErrno(error), error, ErrorText(strerror_r(error, buffer, sizeof buffer), buffer));
}
PosixFiles::PosixFiles() : m_calls(SystemCopyCalls()) {}

FileError FileErrorOfErrno(int error) {
  switch (error) {
    case 0:
      return FileError::None;
    case ENOSPC:
    case EDQUOT:
      return FileError::DiskFull;
    case ENXIO:  // a FIFO without a reader, a device without its driver
      return FileError::NotRegular;
    default:
      return FileError::Other;
  }
}

SystemError PosixFiles::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) {
  file.reset();
  SystemError error;
  int bits = -1;
  int64_t length = -1;
  const int fd = OpenRegular(path, mode == OpenMode::Read ? O_RDONLY : O_RDWR, error, bits, length);
  if (fd < 0) return error;
  file = std::make_unique<PosixFile>(fd, m_calls, bits, length);
  return SystemError();
}

SystemError PosixFiles::CreateWorking(const std::string& path, uint32_t permissions, std::unique_ptr<File>& file) {
  file.reset();
  SystemError error;
  const int fd = OpenWorking(path, permissions, error);
  if (fd < 0) return error;
  file = std::make_unique<PosixFile>(fd, m_calls);
  return SystemError();
}

SystemError PosixFiles::Replace(const std::string& from, const std::string& to, bool replaceExisting) {
  const int moved = replaceExisting ? rename(from.c_str(), to.c_str()) : MoveWithoutReplacing(from, to);
  if (moved != 0) {
    SystemError error = SystemErrorOfErrno(errno);
    if (error.code == EEXIST) error.kind = FileError::Exists;
    return error;
  }
  // The new name lives in the folder: without this a crash may bring the old one back.
  // The move stands either way: a failed flush is a result of its own.
  SystemError synced = SystemErrorOfErrno(SyncFolder(FolderOf(to)));
  if (synced.Failed()) synced.kind = FileError::MovedNotFlushed;
  return synced;
}

SystemError PosixFiles::Remove(const std::string& path) {
  return unlink(path.c_str()) == 0 || errno == ENOENT ? SystemError() : OfErrno();
}

namespace {

// What lstat or stat (follow) says of path: Yes with info, No when nothing is there.
Answer StatOf(const std::string& path, bool follow, struct stat& info, SystemError& error) {
  error = SystemError();
  if ((follow ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) == 0) return Answer::Yes;
  if (MeansNothingThere(errno)) return Answer::No;
  error = OfErrno();
  return Answer::CouldNotTell;
}

Answer AnswerOf(bool yes) { return yes ? Answer::Yes : Answer::No; }

}  // namespace

Answer PosixFiles::Exists(const std::string& path, SystemError& error) {
  struct stat info;
  return StatOf(path, true, info, error);
}

Answer PosixFiles::IsSpecial(const std::string& path, SystemError& error) {
  struct stat info;
  const Answer there = StatOf(path, false, info, error);
  if (there != Answer::Yes) return there == Answer::No ? Answer::No : Answer::CouldNotTell;
  return AnswerOf(!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode));
}

Answer PosixFiles::IsFolder(const std::string& path, SystemError& error) {
  struct stat info;
  const Answer there = StatOf(path, true, info, error);
  if (there != Answer::Yes) return there;
  return AnswerOf(S_ISDIR(info.st_mode));
}

bool PosixFiles::NamesFoldCase() { return false; }

Answer PosixFiles::SameFile(const std::string& a, const std::string& b, SystemError& error) {
  error = SystemError();
  if (a == b) return Answer::Yes;
  struct stat first;
  struct stat second;
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) {
    if (MeansNothingThere(errno)) return Answer::No;
    error = OfErrno();
    return Answer::CouldNotTell;
  }
  return AnswerOf(first.st_dev == second.st_dev && first.st_ino == second.st_ino);
}

Answer PosixFiles::Look(const std::string& path, PathFacts& facts, SystemError& error) {
  error = SystemError();
  facts = PathFacts{};
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Answer::No;
    error = OfErrno();
    return Answer::CouldNotTell;
  }
  facts.isFolder = S_ISDIR(info.st_mode);
  facts.size = facts.isFolder ? 0 : static_cast<uint64_t>(info.st_size);
  return Answer::Yes;
}

namespace {

// Owns one open folder.
class FolderHandle {
 public:
  explicit FolderHandle(DIR* dir) : m_dir(dir) {}
  ~FolderHandle() {
    if (m_dir) closedir(m_dir);
  }
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  DIR* Get() const { return m_dir; }

 private:
  DIR* m_dir;
};

// What a name is where the listing gave no type, or what a link leads to: a folder, or
// a file of any other kind; a link to nothing is neither.
void TypeAt(int folder, const char* name, FolderEntry& entry) {
  struct stat info;
  if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return;
  entry.isLink = S_ISLNK(info.st_mode);
  if (entry.isLink && fstatat(folder, name, &info, 0) != 0) return;
  entry.isFolder = S_ISDIR(info.st_mode);
  entry.isFile = !entry.isFolder;
}

}  // namespace

SystemError PosixFiles::ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
  // The types come from the listing itself: a name is looked at on its own only for a
  // link (what it leads to) or where the file system gives no type.
  const FolderHandle dir(opendir(folder.c_str()));
  if (!dir.Get()) return OfErrno();
  const int fd = dirfd(dir.Get());
  for (;;) {
    errno = 0;
    const dirent* found = readdir(dir.Get());
    if (!found) return errno == 0 ? SystemError() : OfErrno();
    const char* name = found->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    FolderEntry entry;
    entry.name = name;
    switch (found->d_type) {
      case DT_DIR:
        entry.isFolder = true;
        break;
      case DT_REG:
      case DT_FIFO:
      case DT_CHR:
      case DT_BLK:
      case DT_SOCK:
        entry.isFile = true;
        break;
      default:  // a link, or a file system that gives no type
        TypeAt(fd, name, entry);
        break;
    }
    entries.push_back(std::move(entry));
  }
}

std::string PosixFiles::FolderOf(const std::string& path) {
  const size_t last = path.rfind('/');
  if (last == std::string::npos) return ".";
  return last == 0 ? "/" : path.substr(0, last);
}

std::string PosixFiles::NameOf(const std::string& path) {
  const size_t last = path.rfind('/');
  return last == std::string::npos ? path : path.substr(last + 1);
}

std::string PosixFiles::Join(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool PosixFiles::PathFits(const std::string& path) { return path.size() < PATH_MAX && NameOf(path).size() <= NAME_MAX; }

Answer PosixFiles::IsHeldOpen(const std::string&, SystemError& error) {
  error = SystemError();
  return Answer::No;
}

Answer PosixFiles::IsProtected(const std::string& path, SystemError& error) {
  struct stat info;
  const Answer there = StatOf(path, true, info, error);
  if (there != Answer::Yes) return there;
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return Answer::Yes;
  if (access(path.c_str(), W_OK) == 0) return Answer::No;
  // EACCES, EROFS, ETXTBSY: the system says no write; anything else it would not say.
  if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY) return Answer::Yes;
  error = OfErrno();
  return Answer::CouldNotTell;
}

SystemError PosixFiles::ClearAttributes(const std::string& path, SavedAttributes& saved) {
  saved = SavedAttributes{};
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return MeansNothingThere(errno) ? SystemError() : OfErrno();
  if (!S_ISREG(info.st_mode)) return SystemError();
  saved.saved = true;
  saved.value = info.st_mode & 07777;
  return chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR) == 0 ? SystemError() : OfErrno();
}

SystemError PosixFiles::RestoreAttributes(const std::string& path, const SavedAttributes& saved) {
  if (!saved.saved) return SystemError();
  return chmod(path.c_str(), saved.value) == 0 ? SystemError() : OfErrno();
}

std::string PosixFiles::NameKey(const std::string& path) {
  // Made absolute first: a bare relative name whose file is missing has no existing
  // part for weakly_canonical to resolve, and would stay relative ("a" and "./a" apart).
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return std::filesystem::path(path).lexically_normal().native();
  std::filesystem::path normal = std::filesystem::weakly_canonical(absolute, error);
  if (error) normal = absolute.lexically_normal();
  return normal.native();
}

namespace {

// Below this many paths a thread of their own costs more than their look-ups.
const size_t kPathsPerThread = 2048;

}  // namespace

void PosixFiles::KeysOfRange(const std::vector<std::string>& paths, size_t from, size_t to,
                             std::vector<PathKey>& keys) {
  // An existing name that is no link resolves to its folder's resolved path and the
  // name, and what lstat says of it is what stat would: each folder's links are followed
  // once, not once per image in it, and each image is looked at once. Any other path
  // (a link, a missing file, "." or "..") takes NameKey's and Identify's own way.
  std::unordered_map<std::string, std::string> folders;  // a folder as spelt, and its key ("": none)
  for (size_t i = from; i < to; ++i) {
    const std::string& path = paths[i];
    const std::string name = NameOf(path);
    struct stat info;
    const bool plain =
        !name.empty() && name != "." && name != ".." && lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode);
    auto found = folders.end();
    if (plain) {
      const std::string folder = FolderOf(path);
      found = folders.find(folder);
      if (found == folders.end()) {
        std::error_code error;
        const std::filesystem::path resolved = std::filesystem::canonical(folder, error);
        found = folders.emplace(folder, error ? std::string() : resolved.native()).first;
      }
    }
    if (found == folders.end() || found->second.empty()) {
      keys[i].name = NameKey(path);
      SystemError error;
      keys[i].identified = Identify(path, keys[i].identity, error) == Answer::Yes;
      continue;
    }
    keys[i].name = Join(found->second, name);
    keys[i].identified = true;
    keys[i].identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  }
}

std::vector<FileSystem::PathKey> PosixFiles::PathKeys(const std::vector<std::string>& paths, unsigned lookups) {
  std::vector<PathKey> keys(paths.size());
  size_t parts = paths.size() / kPathsPerThread + 1;
  if (parts > lookups) parts = lookups == 0 ? 1 : lookups;
  // Each thread its own stretch of paths and keys. A stretch whose thread the system
  // would not start, or that failed in its thread (an allocation), is made again here,
  // where a failure is the caller's as it would be without threads.
  std::vector<std::thread> threads;
  std::vector<std::pair<size_t, size_t>> ranges;
  std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[parts]);
  for (size_t p = 0; p < parts; ++p) {
    ranges.emplace_back(paths.size() * p / parts, paths.size() * (p + 1) / parts);
    done[p] = false;
  }
  for (size_t p = 1; p < parts; ++p) {
    try {
      threads.emplace_back([this, &paths, &keys, &ranges, &done, p] {
        try {
          KeysOfRange(paths, ranges[p].first, ranges[p].second, keys);
          done[p] = true;
        } catch (const std::exception&) {
        }
      });
    } catch (const std::exception&) {
      break;
    }
  }
  KeysOfRange(paths, ranges[0].first, ranges[0].second, keys);
  for (std::thread& thread : threads) thread.join();
  for (size_t p = 1; p < parts; ++p)
    if (!done[p]) KeysOfRange(paths, ranges[p].first, ranges[p].second, keys);
  return keys;
}

Answer PosixFiles::Identify(const std::string& path, FileIdentity& identity, SystemError& error) {
  struct stat info;
  const Answer there = StatOf(path, true, info, error);
  if (there != Answer::Yes) return there;
  identity.volume = static_cast<uint64_t>(info.st_dev);
  identity.file = static_cast<uint64_t>(info.st_ino);
  return Answer::Yes;
}

SystemError PosixFiles::MakeFolder(const std::string& path) {
  // Each folder from the top down: one made by another meanwhile is as good as ours.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string folder = path.substr(0, end);
    if (!folder.empty() && folder.back() != '/' && mkdir(folder.c_str(), 0777) != 0) {
      const int why = errno;
      struct stat info;
      if (why != EEXIST || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return SystemErrorOfErrno(why == EEXIST ? ENOTDIR : why);
    }
    if (end == std::string::npos) return SystemError();
  }
}

SystemError PosixFiles::TemporaryFolder(std::string& folder) {
  // As the C++ library takes it: the first of these that is set, else /tmp.
  folder = "/tmp";
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    const char* const asked = getenv(name);
    if (!asked || !*asked) continue;
    folder = asked;
    break;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return SystemError();
}

SystemError PosixFiles::MakePrivateFolder(const std::string& in, const std::string& prefix, std::string& folder) {
  // mkdtemp: made anew, mode 0700, in a folder other users write to as well.
  folder.clear();
  const std::string pattern = Join(in, prefix + "XXXXXX");
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) return OfErrno();
  folder = name.data();
  return SystemError();
}

SystemError PosixFiles::RemoveFolder(const std::string& path) {
  return rmdir(path.c_str()) == 0 || errno == ENOENT ? SystemError() : OfErrno();
}

Answer PosixFiles::CanCreateIn(const std::string& folder, SystemError& error) {
  error = SystemError();
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return Answer::Yes;
  const int why = errno;
  error = SystemErrorOfErrno(why);
  return why == EROFS || why == EACCES || why == EPERM || MeansNothingThere(why) ? Answer::No : Answer::CouldNotTell;
}

}  // namespace romtrim
