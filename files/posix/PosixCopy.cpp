#include "files/posix/PosixCopy.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/posix/PosixFiles.h"

#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

namespace romtrim {

namespace {

const uint64_t kDefaultBlock = 4096;
// copy_file_range takes a size_t and may stop short anyway: a call a step, small
// enough (tens of milliseconds) that a cancel is seen soon.
const uint64_t kInKernelStep = 1u << 26;

// What a file system says when it cannot clone these two files (none of them is a
// fault of the files themselves).
bool CloneRefused(int error) {
  return error == EOPNOTSUPP || error == EXDEV || error == EINVAL || error == ENOTTY || error == EBADF ||
         error == EPERM || error == ENOSYS;
}

bool InKernelRefused(int error) { return error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL; }

SystemError Fail(bool refused) {
  const int error = errno;
  if (refused) return SystemError(FileError::Unsupported, error, SystemErrorOfErrno(error).text);
  return SystemErrorOfErrno(error);
}

// The block size clones are aligned to: the destination's, which a clone shares.
uint64_t BlockSize(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0 || info.st_blksize <= 0) return kDefaultBlock;
  return static_cast<uint64_t>(info.st_blksize);
}

// A clone of the whole input may hold more than was asked for (cut to length) or,
// when the input shrank since it was measured, less.
SystemError CloneAllThenCut(CopyCalls& calls, int to, int from, uint64_t length) {
  int result;
  while ((result = calls.CloneAll(to, from)) != 0 && errno == EINTR) {
  }
  if (result != 0) return Fail(CloneRefused(errno));
  struct stat info;
  if (fstat(to, &info) != 0) return Fail(false);
  if (static_cast<uint64_t>(info.st_size) < length) return ShortRead();
  if (static_cast<uint64_t>(info.st_size) > length && ftruncate(to, static_cast<off_t>(length)) != 0)
    return Fail(false);
  return SystemError();
}

}  // namespace

int CopyCalls::CloneAll(int to, int from) {
#ifdef FICLONE
  return ioctl(to, FICLONE, from);
#else
  (void)to, (void)from;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

int CopyCalls::CloneRange(int to, int from, uint64_t length) {
#ifdef FICLONERANGE
  struct file_clone_range range = {};
  range.src_fd = from;
  range.src_length = length;
  return ioctl(to, FICLONERANGE, &range);
#else
  (void)to, (void)from, (void)length;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

int CopyCalls::CloneNothing(int to, int from) {
#ifdef FICLONERANGE
  struct stat input;
  if (fstat(from, &input) != 0) return -1;
  struct file_clone_range range = {};
  range.src_fd = from;
  range.src_offset = static_cast<uint64_t>(input.st_size);
  return ioctl(to, FICLONERANGE, &range);
#else
  (void)to, (void)from;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

ssize_t CopyCalls::CopyRange(int from, uint64_t fromAt, int to, uint64_t toAt, size_t count) {
#ifdef __linux__
  off_t fromOffset = static_cast<off_t>(fromAt);
  off_t toOffset = static_cast<off_t>(toAt);
  return copy_file_range(from, &fromOffset, to, &toOffset, count, 0);
#else
  (void)from, (void)fromAt, (void)to, (void)toAt, (void)count;
  errno = ENOSYS;
  return -1;
#endif
}

CopyCalls& SystemCopyCalls() {
  static CopyCalls calls;
  return calls;
}

// FICLONERANGE takes only whole blocks, but a range that ends at the input's end
// may end inside a block: the whole input is cloned then, and a start shorter than
// a block is cloned whole and cut (cheaper than asking twice).
SystemError CloneStart(CopyCalls& calls, int to, int from, uint64_t length, uint64_t& done) {
  done = 0;
  struct stat input;
  if (fstat(from, &input) != 0) return Fail(false);
  const uint64_t aligned = length - length % BlockSize(to);
  if (static_cast<uint64_t>(input.st_size) == length || aligned == 0) {
    const SystemError step = CloneAllThenCut(calls, to, from, length);
    if (step == FileError::None) done = length;
    return step;
  }
  int result;
  while ((result = calls.CloneRange(to, from, aligned)) != 0 && errno == EINTR) {
  }
  if (result != 0) return Fail(CloneRefused(errno));
  done = aligned;
  return SystemError();
}

SystemError CopyInKernel(CopyCalls& calls, int to, int from, uint64_t length, const CancelFlag* cancel,
                         uint64_t& done) {
  while (done < length) {
    if (Cancelled(cancel)) return FileError::Cancelled;
    const uint64_t count = length - done < kInKernelStep ? length - done : kInKernelStep;
    const ssize_t copied = calls.CopyRange(from, done, to, done, static_cast<size_t>(count));
    if (copied < 0 && errno == EINTR) continue;
    if (copied < 0) return Fail(InKernelRefused(errno));
    if (copied == 0) return FileError::Unsupported;  // the reads and writes find out why
    done += static_cast<uint64_t>(copied);
  }
  return SystemError();
}

Answer ProbeClone(CopyCalls& calls, int from, const char* folder, SystemError& error) {
  error = SystemError();
#ifdef O_TMPFILE
  const int probe = open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (probe < 0) {
    error = SystemErrorOfErrno(errno);
    return Answer::CouldNotTell;
  }
  int result;
  while ((result = calls.CloneNothing(probe, from)) != 0 && errno == EINTR) {
  }
  const int cloneError = errno;
  close(probe);
  if (result == 0) return Answer::Yes;
  if (CloneRefused(cloneError)) return Answer::No;
  error = SystemErrorOfErrno(cloneError);
  return Answer::CouldNotTell;
#else
  (void)calls, (void)from, (void)folder;
  return Answer::No;
#endif
}

}  // namespace romtrim
