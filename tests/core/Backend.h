#pragma once
// The file back end of the build the tests run in: Win32 under Wine, POSIX natively.
#include "core/FileApi.h"

FileSystem& SystemFiles();
const char* SystemFilesName();

// A real open file that the tests can change one call of; everything else goes
// straight to the real call.
class ForwardingFile : public File {
 public:
  explicit ForwardingFile(std::unique_ptr<File> real) : m_real(std::move(real)) {}
  SystemError GetLength(uint64_t& length) override { return m_real->GetLength(length); }
  SystemError GetPermissions(uint32_t& bits) override { return m_real->GetPermissions(bits); }
  SystemError ReadAt(uint64_t offset, void* out, uint32_t count) override { return m_real->ReadAt(offset, out, count); }
  SystemError WriteAt(uint64_t offset, const void* data, uint32_t count) override {
    return m_real->WriteAt(offset, data, count);
  }
  SystemError SetLength(uint64_t length) override { return m_real->SetLength(length); }
  SystemError Flush() override { return m_real->Flush(); }
  SystemError Close() override { return m_real->Close(); }
  SystemError SetPermissions(uint32_t bits) override { return m_real->SetPermissions(bits); }
  Answer IsAt(const std::string& path, SystemError& error) override { return m_real->IsAt(path, error); }
  SystemError CopyFrom(File& from, uint64_t length, CloneMode mode, void* buffer, uint32_t chunk,
                       const CancelFlag* cancel, bool& cloned) override {
    return m_real->CopyFrom(from, length, mode, buffer, chunk, cancel, cloned);
  }
  Answer CanCloneInto(const std::string& folder, SystemError& error) override {
    return m_real->CanCloneInto(folder, error);
  }

 protected:
  std::unique_ptr<File> m_real;
};

// A real back end that the tests can change one call of; everything else goes
// straight to the real call.
class ForwardingFiles : public FileSystem {
 public:
  explicit ForwardingFiles(FileSystem& real) : m_real(real) {}
  SystemError Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) override {
    return m_real.Open(path, mode, file);
  }
  SystemError CreateWorking(const std::string& path, uint32_t permissions, std::unique_ptr<File>& file) override {
    return m_real.CreateWorking(path, permissions, file);
  }
  SystemError Replace(const std::string& from, const std::string& to, bool replaceExisting) override {
    return m_real.Replace(from, to, replaceExisting);
  }
  SystemError Remove(const std::string& path) override { return m_real.Remove(path); }
  Answer Exists(const std::string& path, SystemError& error) override { return m_real.Exists(path, error); }
  Answer IsSpecial(const std::string& path, SystemError& error) override { return m_real.IsSpecial(path, error); }
  Answer IsFolder(const std::string& path, SystemError& error) override { return m_real.IsFolder(path, error); }
  Answer CanCreateIn(const std::string& folder, SystemError& error) override {
    return m_real.CanCreateIn(folder, error);
  }
  bool NamesFoldCase() override { return m_real.NamesFoldCase(); }
  std::string CaseFolded(const std::string& name) override { return m_real.CaseFolded(name); }
  Answer SameFile(const std::string& a, const std::string& b, SystemError& error) override {
    return m_real.SameFile(a, b, error);
  }
  std::string NameKey(const std::string& path) override { return m_real.NameKey(path); }
  Answer Identify(const std::string& path, FileIdentity& identity, SystemError& error) override {
    return m_real.Identify(path, identity, error);
  }
  Answer Look(const std::string& path, PathFacts& facts, SystemError& error) override {
    return m_real.Look(path, facts, error);
  }
  SystemError ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) override {
    return m_real.ListFolder(folder, entries);
  }
  std::string FolderOf(const std::string& path) override { return m_real.FolderOf(path); }
  std::string NameOf(const std::string& path) override { return m_real.NameOf(path); }
  std::string Join(const std::string& folder, const std::string& name) override { return m_real.Join(folder, name); }
  bool PathFits(const std::string& path) override { return m_real.PathFits(path); }
  Answer IsHeldOpen(const std::string& path, SystemError& error) override { return m_real.IsHeldOpen(path, error); }
  Answer IsProtected(const std::string& path, SystemError& error) override { return m_real.IsProtected(path, error); }
  SystemError ClearAttributes(const std::string& path, SavedAttributes& saved) override {
    return m_real.ClearAttributes(path, saved);
  }
  SystemError RestoreAttributes(const std::string& path, const SavedAttributes& saved) override {
    return m_real.RestoreAttributes(path, saved);
  }

 protected:
  FileSystem& m_real;
};

// Every read that covers the byte at failAt fails, as on a disk with a bad sector
// in the middle of an image.
class FailingReads : public ForwardingFiles {
 public:
  FailingReads(FileSystem& real, uint64_t failAt) : ForwardingFiles(real), m_failAt(failAt) {}
  SystemError Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) override;

 private:
  uint64_t m_failAt;
};
