#pragma once
// The dialog's boundary to the file back end: the dialog holds its paths in the ANSI
// code page, as its picks, its drop and its boxes do; the back end takes UTF-8. Every
// path goes in converted (MultiByteToWideChar with CP_ACP, as the system reads an
// ANSI name) and every text comes back in the code page. A name the code page cannot
// hold reaches the dialog as "?" already, and fails its open there as it always has;
// a path whose UTF-16 form is longer than MAX_PATH is answered as the ANSI calls
// answered it (nothing there, too long to open).
#include <memory>
#include <string>

#include "core/FileApi.h"

// The ANSI text in UTF-8, and back (a character the code page lacks becomes "?").
std::string Utf8OfAnsi(const std::string& ansi);
std::string AnsiOfUtf8(const std::string& utf8);

class AnsiFiles : public romtrim::FileSystem {
 public:
  explicit AnsiFiles(romtrim::FileSystem& utf8) : m_files(utf8) {}
  romtrim::SystemError Open(const std::string& path, romtrim::OpenMode mode,
                            std::unique_ptr<romtrim::File>& file) override;
  romtrim::SystemError CreateWorking(const std::string& path, uint32_t permissions,
                                     std::unique_ptr<romtrim::File>& file) override;
  romtrim::SystemError Replace(const std::string& from, const std::string& to, bool replaceExisting) override;
  // The back end's own, on the file it opened.
  romtrim::SystemError ReplaceWith(romtrim::File& file, const std::string& from, const std::string& to,
                                   bool replaceExisting, romtrim::Answer& moved,
                                   romtrim::SystemError& checked) override;
  romtrim::SystemError Remove(const std::string& path) override;
  romtrim::Answer Exists(const std::string& path, romtrim::SystemError& error) override;
  romtrim::Answer IsSpecial(const std::string& path, romtrim::SystemError& error) override;
  romtrim::Answer IsFolder(const std::string& path, romtrim::SystemError& error) override;
  romtrim::SystemError MakeFolder(const std::string& path) override;
  romtrim::Answer CanCreateIn(const std::string& folder, romtrim::SystemError& error) override;
  bool NamesFoldCase() override;
  std::string CaseFolded(const std::string& name) override;
  romtrim::Answer SameFile(const std::string& a, const std::string& b, romtrim::SystemError& error) override;
  // The back end's key: keys are compared, never shown.
  std::string NameKey(const std::string& path) override;
  // The back end's, every path converted: it reads a folder once for all its names.
  std::vector<romtrim::FileSystem::PathKey> PathKeys(const std::vector<std::string>& paths,
                                                     unsigned lookups = 1) override;
  romtrim::Answer Identify(const std::string& path, romtrim::FileIdentity& identity,
                           romtrim::SystemError& error) override;
  romtrim::Answer Look(const std::string& path, romtrim::PathFacts& facts, romtrim::SystemError& error) override;
  // The names in the code page, as FindFirstFileA gives them (a character it cannot
  // hold as "?").
  romtrim::SystemError ListFolder(const std::string& folder, std::vector<romtrim::FolderEntry>& entries) override;
  // Read character by character in the ANSI code page, so that a trail byte 0x5C is
  // not taken for a backslash.
  std::string FolderOf(const std::string& path) override;
  std::string NameOf(const std::string& path) override;
  std::string Join(const std::string& folder, const std::string& name) override;
  // Under MAX_PATH too: Windows would make a longer file, yet no ANSI program (the
  // dialog itself included) could open it again.
  bool PathFits(const std::string& path) override;
  romtrim::Answer IsHeldOpen(const std::string& path, romtrim::SystemError& error) override;
  bool WriteOpenRefusedWhileHeld() override { return m_files.WriteOpenRefusedWhileHeld(); }
  romtrim::Answer IsProtected(const std::string& path, romtrim::SystemError& error) override;
  const char* ProtectedMeaning() override { return m_files.ProtectedMeaning(); }
  romtrim::SystemError ClearAttributes(const std::string& path, romtrim::SavedAttributes& saved) override;
  romtrim::SystemError RestoreAttributes(const std::string& path, const romtrim::SavedAttributes& saved) override;

 private:
  romtrim::FileSystem& m_files;
};

// The dialog's back end: the system's, seen through AnsiFiles.
romtrim::FileSystem& DialogFiles();
