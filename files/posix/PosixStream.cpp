// PosixFiles::OpenStream: read(2) in order, a pipe waited on by poll(2) with a short
// timeout so that a stop asked for is seen while no writer has come.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/posix/PosixFiles.h"

namespace romtrim {

namespace {

// How long one wait on a pipe lasts before the stop flag is looked at again; a
// signal ends the wait at once (poll is never restarted).
constexpr int kWaitMilliseconds = 100;

class PosixStream : public ReadStream {
 public:
  PosixStream(int fd, bool pipe, int64_t length, const CancelFlag* cancel)
      : m_fd(fd), m_pipe(pipe), m_length(length), m_cancel(cancel) {}
  ~PosixStream() override { close(m_fd); }
  PosixStream(const PosixStream&) = delete;
  PosixStream& operator=(const PosixStream&) = delete;

  SystemError Read(void* out, uint32_t count, uint32_t& got) override {
    got = 0;
    for (;;) {
      if (Cancelled(m_cancel)) return FileError::Cancelled;
      if (m_pipe && !Readable()) continue;
      const ssize_t read = ::read(m_fd, out, count);
      if (read < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (read < 0) return SystemErrorOfErrno(errno);
      got = static_cast<uint32_t>(read);
      return SystemError();
    }
  }

  bool Length(uint64_t& length) const override {
    length = m_length < 0 ? 0 : static_cast<uint64_t>(m_length);
    return m_length >= 0;
  }

 private:
  // Bytes are there, or the writer is gone. A FIFO opened before any writer tells no
  // end until one has come and gone (Linux holds back POLLHUP), as a waiting open would.
  bool Readable() {
    pollfd wait = {m_fd, POLLIN, 0};
    const int ready = poll(&wait, 1, kWaitMilliseconds);
    return ready > 0;
  }

  int m_fd;
  bool m_pipe;
  int64_t m_length;
  const CancelFlag* m_cancel;
};

}  // namespace

SystemError PosixFiles::OpenStream(const std::string& path, StreamFrom from, const CancelFlag* cancel,
                                   std::unique_ptr<ReadStream>& stream) {
  stream.reset();
  if (Cancelled(cancel)) return FileError::Cancelled;
  // Without waiting: a FIFO with no writer opens at once, and is waited on by Read.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return SystemErrorOfErrno(errno);
  struct stat info;
  if (fstat(fd, &info) != 0) {
    const SystemError error = SystemErrorOfErrno(errno);
    close(fd);
    return error;
  }
  const bool pipe = S_ISFIFO(info.st_mode);
  if (!S_ISREG(info.st_mode) && !(pipe && from == StreamFrom::FileOrPipe)) {
    close(fd);
    return FileError::NotRegular;
  }
  // A regular file's reads never wait; they are made as plain blocking reads.
  if (!pipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  stream = std::make_unique<PosixStream>(fd, pipe, pipe ? -1 : static_cast<int64_t>(info.st_size), cancel);
  return SystemError();
}

}  // namespace romtrim
