#include "MemoryFiles.h"

#include <cstring>

namespace {

class MemoryFile : public File {
 public:
  explicit MemoryFile(FileBytes bytes) : m_bytes(std::move(bytes)) {}
  bool GetLength(uint64_t& length) override {
    length = m_bytes->size();
    return true;
  }
  uint32_t Permissions() override { return NEW_FILE_PERMISSIONS; }
  bool ReadAt(uint64_t offset, void* out, uint32_t count) override {
    if (offset > m_bytes->size() || m_bytes->size() - offset < count) return Fail();
    if (count != 0) std::memcpy(out, m_bytes->data() + offset, count);
    return true;
  }
  bool WriteAt(uint64_t offset, const void* data, uint32_t count) override {
    if (offset + count > m_bytes->size()) m_bytes->resize(offset + count);
    if (count != 0) std::memcpy(m_bytes->data() + offset, data, count);
    return true;
  }
  bool SetLength(uint64_t length) override {
    m_bytes->resize(length);
    return true;
  }
  bool Flush() override { return true; }
  bool Close() override { return true; }
  bool SetPermissions(uint32_t) override { return true; }         // memory keeps no permissions
  Answer IsAt(const std::string&, SystemError& error) override {  // no other program changes memory
    error = SystemError();
    return Answer::Yes;
  }
  SystemError LastError() const override { return m_error; }

 private:
  bool Fail() {
    m_error = FileError::Other;
    return false;
  }

  FileBytes m_bytes;
  SystemError m_error;
};

}  // namespace

void MemoryFiles::Put(const std::string& path, const std::vector<uint8_t>& bytes) {
  m_files[path] = std::make_shared<std::vector<uint8_t>>(bytes);
}

const std::vector<uint8_t>* MemoryFiles::Get(const std::string& path) const {
  const auto found = m_files.find(path);
  return found == m_files.end() ? nullptr : found->second.get();
}

std::unique_ptr<File> MemoryFiles::Open(const std::string& path, OpenMode, SystemError& error) {
  const auto found = m_files.find(path);
  if (found == m_files.end()) {
    error = FileError::NotFound;
    return nullptr;
  }
  error = FileError::None;
  return std::unique_ptr<File>(new MemoryFile(found->second));
}

std::unique_ptr<File> MemoryFiles::CreateWorking(const std::string& path, uint32_t, SystemError& error) {
  if (m_files.count(path) != 0) {
    error = FileError::NotOurs;
    return nullptr;
  }
  error = FileError::None;
  FileBytes bytes = std::make_shared<std::vector<uint8_t>>();
  m_files[path] = bytes;
  return std::unique_ptr<File>(new MemoryFile(bytes));
}

bool MemoryFiles::Replace(const std::string& from, const std::string& to, bool replaceExisting, SystemError& error) {
  const auto found = m_files.find(from);
  if (found == m_files.end()) {
    error = FileError::NotFound;
    return false;
  }
  if (!replaceExisting && m_files.count(to) != 0) {
    error = FileError::Exists;
    return false;
  }
  FileBytes bytes = found->second;
  m_files.erase(found);
  m_files[to] = bytes;
  return true;
}

bool MemoryFiles::Remove(const std::string& path) {
  m_files.erase(path);
  return true;
}
