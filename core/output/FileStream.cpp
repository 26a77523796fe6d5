// The stream every back end has: a regular file opened as an image is, read in order
// up to the length it had at its open.
#include "core/FileApi.h"

namespace romtrim {

namespace {

class FileReadStream : public ReadStream {
 public:
  FileReadStream(std::unique_ptr<File> file, uint64_t length, const CancelFlag* cancel)
      : m_file(std::move(file)), m_length(length), m_cancel(cancel) {}

  SystemError Read(void* out, uint32_t count, uint32_t& got) override {
    got = 0;
    if (Cancelled(m_cancel)) return FileError::Cancelled;
    // m_at starts at 0 and grows by at most left, so it never passes m_length and this subtraction
    // cannot wrap.
    const uint64_t left = m_length - m_at;
    const uint32_t take = left < count ? static_cast<uint32_t>(left) : count;
    // Success with got at 0 marks the end (or a count of 0): a length of 10 read by 4 gives 4, 4,
    // 2, then 0.
    if (take == 0) return SystemError();
    const SystemError read = m_file->ReadAt(m_at, out, take);
    // Neither m_at nor got has moved yet, so a failed read reports no bytes and a retry starts at
    // the same offset.
    if (read.Failed()) return read;
    m_at += take;
    got = take;
    return SystemError();
  }

  bool Length(uint64_t& length) const override {
    length = m_length;
    return true;
  }

 private:
  std::unique_ptr<File> m_file;
  uint64_t m_length;
  uint64_t m_at = 0;
  const CancelFlag* m_cancel;
};

}  // namespace

SystemError FileSystem::OpenStream(const std::string& path, StreamFrom, const CancelFlag* cancel,
                                   std::unique_ptr<ReadStream>& stream) {
  // Emptied first, so a cancel or a failed open or measure leaves the caller no earlier stream.
  stream.reset();
  if (Cancelled(cancel)) return FileError::Cancelled;
  std::unique_ptr<File> file;
  SystemError error = Open(path, OpenMode::Read, file);
  if (error.Failed()) return error;
  uint64_t length = 0;
  error = file->LengthAtOpen(length);
  if (error.Failed()) return error;
  stream = std::make_unique<FileReadStream>(std::move(file), length, cancel);
  return SystemError();
}

}  // namespace romtrim
