/*
 * Keeps files as byte vectors in a map by path and hands out handles that share those vectors, so
 * bytes written through a handle are at once what Get returns. Replace moves the shared vector to
 * another name and Remove drops the map's reference, while an open handle keeps its bytes in both
 * cases. Folders and links sit in tables of their own, which Look and ListFolder consult but Open,
 * Replace and Remove do not.
 */
#include "MemoryFiles.h"

#include <cstring>

using namespace romtrim;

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
    // The offset is checked first so the subtraction cannot wrap. With 10 bytes, reading 3 from
    // offset 8 is a short read, while 0 from offset 10 succeeds.
    if (offset > m_bytes->size() || m_bytes->size() - offset < count) return ShortRead();
    if (count != 0) std::memcpy(out, m_bytes->data() + offset, count);
    return SystemError();
  }
  SystemError WriteAt(uint64_t offset, const void* data, uint32_t count) override {
    // A write past the end grows the file and zeroes the gap: 2 bytes at offset 6 of a 4-byte file
    // make it 8 long.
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
  // Without a slash FolderOf gives ".", which must not be recorded as a folder.
  if (path.find('/') != std::string::npos) PutFolder(FolderOf(path));
  m_files[path] = std::make_shared<std::vector<uint8_t>>(bytes);
}

void MemoryFiles::PutFolder(const std::string& path) {
  // For "a/b/c" the loop adds "a" and "a/b"; the path itself follows below.
  for (size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at + 1))
    m_folders.insert(path.substr(0, at));
  m_folders.insert(path);
}

void MemoryFiles::PutLink(const std::string& path, bool toFolder) {
  if (path.find('/') != std::string::npos) PutFolder(FolderOf(path));
  m_links[path] = toFolder;
}

Answer MemoryFiles::Look(const std::string& path, PathFacts& facts, SystemError& error) {
  error = SystemError();
  facts = PathFacts{};
  const auto file = m_files.find(path);
  if (file != m_files.end()) {
    facts.size = file->second->size();
    return Answer::Yes;
  }
  const auto link = m_links.find(path);
  // A link to a file is answered Yes with isFolder false and size 0.
  facts.isFolder = m_folders.count(path) != 0 || (link != m_links.end() && link->second);
  return facts.isFolder || link != m_links.end() ? Answer::Yes : Answer::No;
}

// The names directly in folder, in the order of their paths.
SystemError MemoryFiles::ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
  if (m_folders.count(folder) == 0) return SystemError(FileError::Other, 2, "No such file or directory");
  // Takes direct children: "a/b/c" belongs to "a/b", not to "a".
  const auto inFolder = [&](const std::string& path) {
    return path.find('/') != std::string::npos && FolderOf(path) == folder;
  };
  for (const auto& file : m_files)
    if (inFolder(file.first)) entries.push_back(FolderEntry{NameOf(file.first), false, false, true});
  for (const std::string& sub : m_folders)
    if (inFolder(sub)) entries.push_back(FolderEntry{NameOf(sub), true, false, false});
  for (const auto& link : m_links)
    if (inFolder(link.first)) entries.push_back(FolderEntry{NameOf(link.first), link.second, true, !link.second});
  return SystemError();
}

// The pointer lasts while the file keeps this vector: a Put, Remove or Replace onto the path can
// free it, so copy the bytes before such a call.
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
  // Held before the erase, which invalidates found. Erasing before storing also keeps the file
  // when from and to are equal.
  FileBytes bytes = found->second;
  m_files.erase(found);
  m_files[to] = bytes;
  return SystemError();
}

SystemError MemoryFiles::Remove(const std::string& path) {
  m_files.erase(path);
  return SystemError();
}
