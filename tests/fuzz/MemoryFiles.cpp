#include "MemoryFiles.h"

#include <cstring>

namespace {

class MemoryFile : public File {
 public:
  explicit MemoryFile(FileBytes bytes) : m_bytes(std::move(bytes)) {}
  SystemError GetLength(uint64_t& length) override {
    length = m_bytes->size();
    return SystemError();
  }
  SystemError GetPermissions(uint32_t& bits) override {
    bits = NEW_FILE_PERMISSIONS;
    return SystemError();
  }
  SystemError ReadAt(uint64_t offset, void* out, uint32_t count) override {
    if (offset > m_bytes->size() || m_bytes->size() - offset < count) return ShortRead();
    if (count != 0) std::memcpy(out, m_bytes->data() + offset, count);
    return SystemError();
  }
  SystemError WriteAt(uint64_t offset, const void* data, uint32_t count) override {
    if (offset + count > m_bytes->size()) m_bytes->resize(offset + count);
    if (count != 0) std::memcpy(m_bytes->data() + offset, data, count);
    return SystemError();
  }
  SystemError SetLength(uint64_t length) override {
    m_bytes->resize(length);
    return SystemError();
  }
  SystemError Flush() override { return SystemError(); }
  SystemError Close() override { return SystemError(); }
  SystemError SetPermissions(uint32_t) override { return SystemError(); }  // memory keeps no permissions
  Answer IsAt(const std::string&, SystemError& error) override {           // no other program changes memory
    error = SystemError();
    return Answer::Yes;
  }

 private:
  FileBytes m_bytes;
};

}  // namespace

void MemoryFiles::Put(const std::string& path, const std::vector<uint8_t>& bytes) {
  m_files[path] = std::make_shared<std::vector<uint8_t>>(bytes);
}

const std::vector<uint8_t>* MemoryFiles::Get(const std::string& path) const {
  const auto found = m_files.find(path);
  return found == m_files.end() ? nullptr : found->second.get();
}

SystemError MemoryFiles::Open(const std::string& path, OpenMode, std::unique_ptr<File>& file) {
  file.reset();
  const auto found = m_files.find(path);
  if (found == m_files.end()) return SystemError(FileError::Other);
  file = std::unique_ptr<File>(new MemoryFile(found->second));
  return SystemError();
}

SystemError MemoryFiles::CreateWorking(const std::string& path, uint32_t, std::unique_ptr<File>& file) {
  file.reset();
  if (m_files.count(path) != 0) return FileError::NotOurs;
  FileBytes bytes = std::make_shared<std::vector<uint8_t>>();
  m_files[path] = bytes;
  file = std::unique_ptr<File>(new MemoryFile(bytes));
  return SystemError();
}

SystemError MemoryFiles::Replace(const std::string& from, const std::string& to, bool replaceExisting) {
  const auto found = m_files.find(from);
  if (found == m_files.end()) return SystemError(FileError::Other);
  if (!replaceExisting && m_files.count(to) != 0) return FileError::Exists;
  FileBytes bytes = found->second;
  m_files.erase(found);
  m_files[to] = bytes;
  return SystemError();
}

SystemError MemoryFiles::Remove(const std::string& path) {
  m_files.erase(path);
  return SystemError();
}
