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

class MemoryFiles : public romtrim::FileSystem {
 public:
  // A file, its folders made as needed.
  void Put(const std::string& path, const std::vector<uint8_t>& bytes);
  void PutFolder(const std::string& path);
  // A link, listed as one (to a folder or to a file) and never followed by a walk.
  void PutLink(const std::string& path, bool toFolder);
  // The bytes at path; nullptr when there is no such file.
  const std::vector<uint8_t>* Get(const std::string& path) const;
  size_t Count() const { return m_files.size(); }

  romtrim::SystemError Open(const std::string& path, romtrim::OpenMode mode,
                            std::unique_ptr<romtrim::File>& file) override;
  romtrim::SystemError CreateWorking(const std::string& path, uint32_t permissions,
                                     std::unique_ptr<romtrim::File>& file) override;
  romtrim::SystemError Replace(const std::string& from, const std::string& to, bool replaceExisting) override;
  romtrim::SystemError Remove(const std::string& path) override;
  romtrim::Answer Exists(const std::string& path, romtrim::SystemError& error) override {
    error = romtrim::SystemError();
    return m_files.count(path) != 0 || m_folders.count(path) != 0 || m_links.count(path) != 0 ? romtrim::Answer::Yes
                                                                                              : romtrim::Answer::No;
  }
  romtrim::Answer IsSpecial(const std::string&, romtrim::SystemError& error) override { return No(error); }
  romtrim::Answer IsFolder(const std::string& path, romtrim::SystemError& error) override {
    error = romtrim::SystemError();
    return m_folders.count(path) != 0 ? romtrim::Answer::Yes : romtrim::Answer::No;
  }
  romtrim::Answer Look(const std::string& path, romtrim::PathFacts& facts, romtrim::SystemError& error) override;
  romtrim::SystemError MakeFolder(const std::string& path) override {
    m_folders.insert(path);
    return romtrim::SystemError();
  }
  romtrim::SystemError ListFolder(const std::string& folder, std::vector<romtrim::FolderEntry>& entries) override;
  romtrim::Answer CanCreateIn(const std::string&, romtrim::SystemError& error) override {
    error = romtrim::SystemError();
    return romtrim::Answer::Yes;
  }
  bool NamesFoldCase() override { return false; }
  romtrim::Answer SameFile(const std::string& a, const std::string& b, romtrim::SystemError& error) override {
    error = romtrim::SystemError();
    return a == b && m_files.count(a) != 0 ? romtrim::Answer::Yes : romtrim::Answer::No;
  }
  std::string NameKey(const std::string& path) override { return path; }
  romtrim::Answer Identify(const std::string&, romtrim::FileIdentity&, romtrim::SystemError& error) override {
    return No(error);
  }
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
  romtrim::Answer IsHeldOpen(const std::string&, romtrim::SystemError& error) override { return No(error); }
  romtrim::Answer IsProtected(const std::string&, romtrim::SystemError& error) override { return No(error); }
  const char* ProtectedMeaning() override { return "read-only"; }
  romtrim::SystemError ClearAttributes(const std::string&, romtrim::SavedAttributes& saved) override {
    saved = romtrim::SavedAttributes{};
    return romtrim::SystemError();
  }
  romtrim::SystemError RestoreAttributes(const std::string&, const romtrim::SavedAttributes&) override {
    return romtrim::SystemError();
  }

 private:
  static romtrim::Answer No(romtrim::SystemError& error) {
    error = romtrim::SystemError();
    return romtrim::Answer::No;
  }
  std::map<std::string, FileBytes> m_files;
  std::set<std::string> m_folders;
  std::map<std::string, bool> m_links;  // to a folder
};
