#pragma once
// The file interface over memory, for the fuzzer: every file a byte vector by its
// name, one flat folder, no failures but the ones the rules call for (a missing file,
// a working name taken).
#include <map>
#include <memory>
#include <vector>

#include "core/FileApi.h"

using FileBytes = std::shared_ptr<std::vector<uint8_t>>;

class MemoryFiles : public FileSystem {
 public:
  void Put(const std::string& path, const std::vector<uint8_t>& bytes);
  // The bytes at path; nullptr when there is no such file.
  const std::vector<uint8_t>* Get(const std::string& path) const;
  size_t Count() const { return m_files.size(); }

  std::unique_ptr<File> Open(const std::string& path, OpenMode mode, SystemError& error) override;
  std::unique_ptr<File> CreateWorking(const std::string& path, uint32_t permissions, SystemError& error) override;
  bool Replace(const std::string& from, const std::string& to, bool replaceExisting, SystemError& error) override;
  bool Remove(const std::string& path) override;
  Answer Exists(const std::string& path, SystemError&) override {
    return m_files.count(path) != 0 ? Answer::Yes : Answer::No;
  }
  bool IsSpecial(const std::string&) override { return false; }
  bool IsFolder(const std::string&) override { return false; }
  bool MakeFolder(const std::string&, SystemError& error) override {
    error = SystemError(FileError::Other);
    return false;
  }
  Answer CanCreateIn(const std::string&, SystemError&) override { return Answer::Yes; }
  bool NamesFoldCase() override { return false; }
  Answer SameFile(const std::string& a, const std::string& b, SystemError&) override {
    return a == b && m_files.count(a) != 0 ? Answer::Yes : Answer::No;
  }
  std::string NameKey(const std::string& path) override { return path; }
  bool Identify(const std::string&, FileIdentity&) override { return false; }
  std::string FolderOf(const std::string&) override { return "."; }
  std::string NameOf(const std::string& path) override { return path; }
  std::string Join(const std::string&, const std::string& name) override { return name; }
  bool PathFits(const std::string& path) override { return path.size() < 256; }
  bool IsHeldOpen(const std::string&) override { return false; }
  bool IsProtected(const std::string&) override { return false; }
  void ClearAttributes(const std::string&, SavedAttributes& saved) override { saved = SavedAttributes{}; }
  void RestoreAttributes(const std::string&, const SavedAttributes&) override {}

 private:
  std::map<std::string, FileBytes> m_files;
};
