/*
 * Gives the core tests one way to reach the build's real file back end and to bend single calls of
 * it. A test wraps SystemFiles() in a subclass of ForwardingFiles and passes that to a Trimmer or
 * Restorer; the files it opens can be wrapped in turn in a subclass of ForwardingFile. An override
 * does its extra work and then calls m_real itself, so the bytes on disk are still real ones. The
 * file wrapper owns its target, while the back end wrapper only refers to one that must outlive
 * it.
 */
#pragma once
// The file back end of the build the tests run in: Win32 under Wine, POSIX natively.
#include "core/FileApi.h"

romtrim::FileSystem& SystemFiles();
// Tests append this to a std::string for their trace text, so it must not return null.
const char* SystemFilesName();

// A real open file that the tests can change one call of; everything else goes
// straight to the real call.
class ForwardingFile : public romtrim::File {
 public:
  // Takes over the real file, which must not be null: the methods below use m_real unchecked. A
  // back end whose open failed may have no file to give, so StoppingFiles tests the pointer before
  // wrapping it.
  explicit ForwardingFile(std::unique_ptr<romtrim::File> real) : m_real(std::move(real)) {}
  romtrim::SystemError GetLength(uint64_t& length) override { return m_real->GetLength(length); }
  romtrim::SystemError GetPermissions(uint32_t& bits) override { return m_real->GetPermissions(bits); }
  romtrim::SystemError ReadAt(uint64_t offset, void* out, uint32_t count) override {
    return m_real->ReadAt(offset, out, count);
  }
  // An override can act before or after the real write. With n = 2 for writes, StoppingFile counts
  // 1 on the first, then sets its flag on the second and still lets that write through.
  romtrim::SystemError WriteAt(uint64_t offset, const void* data, uint32_t count) override {
    return m_real->WriteAt(offset, data, count);
  }
  romtrim::SystemError SetLength(uint64_t length) override { return m_real->SetLength(length); }
  romtrim::SystemError Flush() override { return m_real->Flush(); }
  romtrim::SystemError Close() override { return m_real->Close(); }
  romtrim::SystemError SetPermissions(uint32_t bits) override { return m_real->SetPermissions(bits); }
  romtrim::Answer IsAt(const std::string& path, romtrim::SystemError& error) override {
    return m_real->IsAt(path, error);
  }
  romtrim::SystemError CopyFrom(romtrim::File& from, uint64_t length, romtrim::CloneMode mode, void* buffer,
                                uint32_t chunk, const romtrim::CancelFlag* cancel, bool& cloned) override {
    // The real file does the copying, so it needs the receiver set on this wrapper before the copy
    // starts; otherwise progress would not reach it. Calls the real file makes on itself during
    // the copy bypass the overrides of this wrapper.
    m_real->ReportCopiesTo(CopyProgress());
    return m_real->CopyFrom(from, length, mode, buffer, chunk, cancel, cloned);
  }
  romtrim::Answer CanCloneInto(const std::string& folder, romtrim::SystemError& error) override {
    return m_real->CanCloneInto(folder, error);
  }

 protected:
  std::unique_ptr<romtrim::File> m_real;
};

// A real back end that the tests can change one call of; everything else goes
// straight to the real call.
class ForwardingFiles : public romtrim::FileSystem {
 public:
  // Keeps a reference and takes no ownership. Subclasses without state of their own can inherit
  // this constructor, as UnflushedFolder does.
  explicit ForwardingFiles(romtrim::FileSystem& real) : m_real(real) {}
  // Hands out the real file unwrapped. To change calls on files, a subclass must wrap the result
  // here and in CreateWorking too, or working files escape the change.
  romtrim::SystemError Open(const std::string& path, romtrim::OpenMode mode,
                            std::unique_ptr<romtrim::File>& file) override {
    return m_real.Open(path, mode, file);
  }
  romtrim::SystemError CreateWorking(const std::string& path, uint32_t permissions,
                                     std::unique_ptr<romtrim::File>& file) override {
    return m_real.CreateWorking(path, permissions, file);
  }
  // An override can let the move happen and alter only its result: UnflushedFolder returns real
  // failures unchanged and turns a success into MovedNotFlushed.
  romtrim::SystemError Replace(const std::string& from, const std::string& to, bool replaceExisting) override {
    return m_real.Replace(from, to, replaceExisting);
  }
  romtrim::SystemError Remove(const std::string& path) override { return m_real.Remove(path); }
  // Overriding a query changes the answer for callers of this wrapper only; the real back end's
  // calls to its own methods do not come back through here.
  romtrim::Answer Exists(const std::string& path, romtrim::SystemError& error) override {
    return m_real.Exists(path, error);
  }
  romtrim::Answer IsSpecial(const std::string& path, romtrim::SystemError& error) override {
    return m_real.IsSpecial(path, error);
  }
  romtrim::Answer IsFolder(const std::string& path, romtrim::SystemError& error) override {
    return m_real.IsFolder(path, error);
  }
  romtrim::SystemError MakeFolder(const std::string& path) override { return m_real.MakeFolder(path); }
  romtrim::SystemError TemporaryFolder(std::string& folder) override { return m_real.TemporaryFolder(folder); }
  romtrim::SystemError MakePrivateFolder(const std::string& in, const std::string& prefix,
                                         std::string& folder) override {
    return m_real.MakePrivateFolder(in, prefix, folder);
  }
  romtrim::SystemError RemoveFolder(const std::string& path) override { return m_real.RemoveFolder(path); }
  romtrim::Answer CanCreateIn(const std::string& folder, romtrim::SystemError& error) override {
    return m_real.CanCreateIn(folder, error);
  }
  bool NamesFoldCase() override { return m_real.NamesFoldCase(); }
  std::string CaseFolded(const std::string& name) override { return m_real.CaseFolded(name); }
  romtrim::Answer SameFile(const std::string& a, const std::string& b, romtrim::SystemError& error) override {
    return m_real.SameFile(a, b, error);
  }
  std::string NameKey(const std::string& path) override { return m_real.NameKey(path); }
  romtrim::Answer Identify(const std::string& path, romtrim::FileIdentity& identity,
                           romtrim::SystemError& error) override {
    return m_real.Identify(path, identity, error);
  }
  romtrim::Answer Look(const std::string& path, romtrim::PathFacts& facts, romtrim::SystemError& error) override {
    return m_real.Look(path, facts, error);
  }
  romtrim::SystemError ListFolder(const std::string& folder, std::vector<romtrim::FolderEntry>& entries) override {
    return m_real.ListFolder(folder, entries);
  }
  std::string FolderOf(const std::string& path) override { return m_real.FolderOf(path); }
  std::string NameOf(const std::string& path) override { return m_real.NameOf(path); }
  std::string Join(const std::string& folder, const std::string& name) override { return m_real.Join(folder, name); }
  bool PathFits(const std::string& path) override { return m_real.PathFits(path); }
  romtrim::Answer IsHeldOpen(const std::string& path, romtrim::SystemError& error) override {
    return m_real.IsHeldOpen(path, error);
  }
  romtrim::Answer IsProtected(const std::string& path, romtrim::SystemError& error) override {
    return m_real.IsProtected(path, error);
  }
  const char* ProtectedMeaning() override { return m_real.ProtectedMeaning(); }
  // What this puts in saved is what RestoreAttributes later takes, so a subclass that changes one
  // of the pair must keep the other consistent.
  romtrim::SystemError ClearAttributes(const std::string& path, romtrim::SavedAttributes& saved) override {
    return m_real.ClearAttributes(path, saved);
  }
  romtrim::SystemError RestoreAttributes(const std::string& path, const romtrim::SavedAttributes& saved) override {
    return m_real.RestoreAttributes(path, saved);
  }

 protected:
  romtrim::FileSystem& m_real;
};

// Every read that covers the byte at failAt fails, whatever the file was opened for,
// as on a disk with a bad sector in the middle of an image.
class FailingReads : public ForwardingFiles {
 public:
  FailingReads(romtrim::FileSystem& real, uint64_t failAt) : ForwardingFiles(real), m_failAt(failAt) {}
  // Only Open is overridden, so a file made by CreateWorking comes straight from the real back end
  // and its reads are unaffected.
  romtrim::SystemError Open(const std::string& path, romtrim::OpenMode mode,
                            std::unique_ptr<romtrim::File>& file) override;

 private:
  // Byte offset within a file, counted from its start like the offset given to ReadAt.
  uint64_t m_failAt;
};
