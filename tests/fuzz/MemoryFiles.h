#pragma once
// The file interface over memory, for the fuzzer and the walk's tests: every file a
// byte vector by its path, folders split by "/", links that are only listed, and no
// failures but the ones the rules call for (a missing file, a working name taken).
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/FileApi.h"

using FileBytes = std::shared_ptr<std::vector<uint8_t>>;

class MemoryFiles : public FileSystem {
 public:
  // A file, its folders made as needed.
  void Put(const std::string& path, const std::vector<uint8_t>& bytes);
  void PutFolder(const std::string& path);
  // A link, listed as one (to a folder or to a file) and never followed by a walk.
  void PutLink(const std::string& path, bool toFolder);
  // The bytes at path; nullptr when there is no such file.
  const std::vector<uint8_t>* Get(const std::string& path) const;
  size_t Count() const { return m_files.size(); }

  SystemError Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) override;
  SystemError CreateWorking(const std::string& path, uint32_t permissions, std::unique_ptr<File>& file) override;
  SystemError Replace(const std::string& from, const std::string& to, bool replaceExisting) override;
  SystemError Remove(const std::string& path) override;
  Answer Exists(const std::string& path, SystemError& error) override {
    error = SystemError();
    return m_files.count(path) != 0 || m_folders.count(path) != 0 || m_links.count(path) != 0 ? Answer::Yes
                                                                                              : Answer::No;
  }
  Answer IsSpecial(const std::string&, SystemError& error) override { return No(error); }
  Answer IsFolder(const std::string& path, SystemError& error) override {
    error = SystemError();
    return m_folders.count(path) != 0 ? Answer::Yes : Answer::No;
  }
  Answer Look(const std::string& path, PathFacts& facts, SystemError& error) override;
  SystemError ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) override;
  Answer CanCreateIn(const std::string&, SystemError& error) override {
    error = SystemError();
    return Answer::Yes;
  }
  bool NamesFoldCase() override { return false; }
  Answer SameFile(const std::string& a, const std::string& b, SystemError& error) override {
    error = SystemError();
    return a == b && m_files.count(a) != 0 ? Answer::Yes : Answer::No;
  }
  std::string NameKey(const std::string& path) override { return path; }
  Answer Identify(const std::string&, FileIdentity&, SystemError& error) override { return No(error); }
  std::string FolderOf(const std::string& path) override {
    const size_t last = path.rfind('/');
    return last == std::string::npos ? "." : path.substr(0, last);
  }
  std::string NameOf(const std::string& path) override {
    const size_t last = path.rfind('/');
    return last == std::string::npos ? path : path.substr(last + 1);
  }
  std::string Join(const std::string& folder, const std::string& name) override {
    return folder.empty() || folder == "." ? name : folder + "/" + name;
  }
  bool PathFits(const std::string& path) override { return path.size() < 256; }
  Answer IsHeldOpen(const std::string&, SystemError& error) override { return No(error); }
  Answer IsProtected(const std::string&, SystemError& error) override { return No(error); }
  SystemError ClearAttributes(const std::string&, SavedAttributes& saved) override {
    saved = SavedAttributes{};
    return SystemError();
  }
  SystemError RestoreAttributes(const std::string&, const SavedAttributes&) override { return SystemError(); }

 private:
  static Answer No(SystemError& error) {
    error = SystemError();
    return Answer::No;
  }
  std::map<std::string, FileBytes> m_files;
  std::set<std::string> m_folders;
  std::map<std::string, bool> m_links;  // to a folder
};
