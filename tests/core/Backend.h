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
  bool GetLength(uint64_t& length) override { return m_real->GetLength(length); }
  uint32_t Permissions() override { return m_real->Permissions(); }
  bool ReadAt(uint64_t offset, void* out, uint32_t count) override { return m_real->ReadAt(offset, out, count); }
  bool WriteAt(uint64_t offset, const void* data, uint32_t count) override {
    return m_real->WriteAt(offset, data, count);
  }
  bool SetLength(uint64_t length) override { return m_real->SetLength(length); }
  bool Flush() override { return m_real->Flush(); }
  bool Close() override { return m_real->Close(); }
  bool SetPermissions(uint32_t bits) override { return m_real->SetPermissions(bits); }
  Answer IsAt(const std::string& path, SystemError& error) override { return m_real->IsAt(path, error); }
  SystemError LastError() const override { return m_real->LastError(); }
  bool CopyFrom(File& from, uint64_t length, CloneMode mode, void* buffer, uint32_t chunk, const CancelFlag* cancel,
                CopyResult& result) override {
    return m_real->CopyFrom(from, length, mode, buffer, chunk, cancel, result);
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
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode, SystemError& error) override {
    return m_real.Open(path, mode, error);
  }
  std::unique_ptr<File> CreateWorking(const std::string& path, uint32_t permissions, SystemError& error) override {
    return m_real.CreateWorking(path, permissions, error);
  }
  bool Replace(const std::string& from, const std::string& to, bool replaceExisting, SystemError& error) override {
    return m_real.Replace(from, to, replaceExisting, error);
  }
  bool Remove(const std::string& path) override { return m_real.Remove(path); }
  Answer Exists(const std::string& path, SystemError& error) override { return m_real.Exists(path, error); }
  bool IsSpecial(const std::string& path) override { return m_real.IsSpecial(path); }
  bool IsFolder(const std::string& path) override { return m_real.IsFolder(path); }
  bool MakeFolder(const std::string& path, SystemError& error) override { return m_real.MakeFolder(path, error); }
  Answer CanCreateIn(const std::string& folder, SystemError& error) override {
    return m_real.CanCreateIn(folder, error);
  }
  bool NamesFoldCase() override { return m_real.NamesFoldCase(); }
  std::string CaseFolded(const std::string& name) override { return m_real.CaseFolded(name); }
  Answer SameFile(const std::string& a, const std::string& b, SystemError& error) override {
    return m_real.SameFile(a, b, error);
  }
  std::string NameKey(const std::string& path) override { return m_real.NameKey(path); }
  bool Identify(const std::string& path, FileIdentity& identity) override { return m_real.Identify(path, identity); }
  std::string FolderOf(const std::string& path) override { return m_real.FolderOf(path); }
  std::string NameOf(const std::string& path) override { return m_real.NameOf(path); }
  std::string Join(const std::string& folder, const std::string& name) override { return m_real.Join(folder, name); }
  bool PathFits(const std::string& path) override { return m_real.PathFits(path); }
  bool IsHeldOpen(const std::string& path) override { return m_real.IsHeldOpen(path); }
  bool IsProtected(const std::string& path) override { return m_real.IsProtected(path); }
  void ClearAttributes(const std::string& path, SavedAttributes& saved) override {
    m_real.ClearAttributes(path, saved);
  }
  void RestoreAttributes(const std::string& path, const SavedAttributes& saved) override {
    m_real.RestoreAttributes(path, saved);
  }

 protected:
  FileSystem& m_real;
};

// Every read that covers the byte at failAt fails, as on a disk with a bad sector
// in the middle of an image.
class FailingReads : public ForwardingFiles {
 public:
  FailingReads(FileSystem& real, uint64_t failAt) : ForwardingFiles(real), m_failAt(failAt) {}
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode, SystemError& error) override;

 private:
  uint64_t m_failAt;
};
