// romtrim-cli.exe reads .zip and .7z archives under Wine as romtrim does natively: its
// libarchive is linked in (the .exe still imports system DLLs only), the archive is read
// through the wide back end, and an entry's UTF-8 name reaches the file system whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "WineCli.h"
#include "support/Scratch.h"

namespace {

// The file at a UTF-8 path, read by its wide name.
bool ReadWide(const std::string& path, Bytes& bytes) {
  const HANDLE file =
      CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes.clear();
  char piece[65536];
  DWORD got = 0;
  while (ReadFile(file, piece, sizeof piece, &got, nullptr) && got > 0) bytes.insert(bytes.end(), piece, piece + got);
  CloseHandle(file);
  return true;
}

TEST(WineArchives, TrimCheckAndRestoreEntriesOfZipAnd7z) {
  const std::string archives = FromEnvironment("ROMTRIM_ARCHIVES");
  ASSERT_FALSE(archives.empty()) << "ROMTRIM_ARCHIVES names no folder";
  Bytes expected, zip, seven;
  ASSERT_TRUE(ReadFileBytes(archives + "\\expected.nds", expected));
  ASSERT_TRUE(ReadFileBytes(archives + "\\set.zip", zip));
  ASSERT_TRUE(ReadFileBytes(archives + "\\set.7z", seven));
  ScratchFolder dir;
  ASSERT_TRUE(CreateDirectoryA((dir / "z").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((dir / "s").c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(dir / "z\\set.zip", zip));
  ASSERT_TRUE(WriteFileBytes(dir / "s\\set.7z", seven));

  ExeRun run = RunCli("check --json z\\set.zip s\\set.7z", dir.path());
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_NE(run.out.find(R"("path":"z\\set.zip:Game.nds","archive":"z\\set.zip","entry":"Game.nds")"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\"entry\":\"\xE6\xB8\xB8\xE6\x88\x8F/Spiel \xC3\xBC.nds\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(R"("kept":36864,"action":"would trim")"), std::string::npos) << run.out;

  run = RunCli("trim z\\set.zip s\\set.7z", dir.path());
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_NE(run.out.find("3 images (3 trimmed)"), std::string::npos) << run.out;
  Bytes got;
  EXPECT_TRUE(ReadWide(dir / "z\\Game_Trim.nds", got) && got == expected);
  EXPECT_TRUE(ReadWide(dir / "z\\Spiel \xC3\xBC_Trim.nds", got) && got == expected) << "the UTF-8 entry's output";
  EXPECT_TRUE(ReadWide(dir / "s\\Game_Trim.nds", got) && got == expected);
  EXPECT_TRUE(ReadFileBytes(dir / "z\\set.zip", got) && got == zip) << "the archive changed";

  run = RunCli("trim z\\set.zip s\\set.7z", dir.path());
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_NE(run.out.find("3 images (3 up to date)"), std::string::npos) << run.out;
  run = RunCli("trim -i z", dir.path());
  EXPECT_EQ(run.status, 2u) << run.out;
}

// zstd entries (a zip's method 93, a .7z's zstd folder, as ROM managers write them) are
// read as natively; a damaged frame fails its entry with the library's reason.
TEST(WineArchives, ZstdEntriesOfZipAnd7z) {
  const std::string archives = FromEnvironment("ROMTRIM_ARCHIVES");
  ASSERT_FALSE(archives.empty()) << "ROMTRIM_ARCHIVES names no folder";
  Bytes expected, zip, seven, bad;
  ASSERT_TRUE(ReadFileBytes(archives + "\\expected.nds", expected));
  ASSERT_TRUE(ReadFileBytes(archives + "\\zstd.zip", zip));
  ASSERT_TRUE(ReadFileBytes(archives + "\\zstd.7z", seven));
  ASSERT_TRUE(ReadFileBytes(archives + "\\bad.zip", bad));
  ScratchFolder dir;
  ASSERT_TRUE(WriteFileBytes(dir / "zstd.zip", zip));
  ASSERT_TRUE(WriteFileBytes(dir / "zstd.7z", seven));
  ASSERT_TRUE(WriteFileBytes(dir / "bad.zip", bad));

  ExeRun run;
  Bytes got;
  for (const char* archive : {"zstd.zip", "zstd.7z"}) {
    const std::string out = std::string("out-") + (archive + 5);  // out-zip, out-7z
    run = RunCli("trim -o " + out + " " + archive, dir.path());
    EXPECT_EQ(run.status, 0u) << run.out;
    EXPECT_NE(run.out.find("1 image (1 trimmed)"), std::string::npos) << run.out;
    EXPECT_TRUE(ReadFileBytes(dir / (out + "\\Game.nds"), got) && got == expected) << run.out;
  }
  run = RunCli("restore -o full out-7z\\Game.nds", dir.path());
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_TRUE(ReadFileBytes(dir / "full\\Game.nds", got) && got.size() == 0x20000u) << run.out;

  run = RunCli("check bad.zip", dir.path());
  EXPECT_EQ(run.status, 1u) << run.out;
  EXPECT_NE(run.out.find("romtrim: bad.zip:Game.nds: reading the file failed: Error during zstd decompression: "),
            std::string::npos)
      << run.out;
}

// With -r -o an archive's folder is named after it less its extension: where that is no
// plain name (".." from ...zip, "a." from a..zip, which Windows would make "a") its
// entries fail and nothing leaves -o; a file output named as an archive's folder, in
// another case, fails by its claim while the entries go on.
TEST(WineArchives, AnArchiveNameNeverLeavesTheOutputFolder) {
  const std::string archives = FromEnvironment("ROMTRIM_ARCHIVES");
  ASSERT_FALSE(archives.empty()) << "ROMTRIM_ARCHIVES names no folder";
  Bytes expected, zip;
  ASSERT_TRUE(ReadFileBytes(archives + "\\expected.nds", expected));
  ASSERT_TRUE(ReadFileBytes(archives + "\\set.zip", zip));
  ScratchFolder dir;
  ASSERT_TRUE(CreateDirectoryA((dir / "roms").c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(dir / "roms\\...zip", zip));
  ASSERT_TRUE(WriteFileBytes(dir / "roms\\a..zip", zip));
  ASSERT_TRUE(WriteFileBytes(dir / "roms\\Game.nds", expected));  // nothing to cut: copied to -o
  ExeRun run = RunCli("trim -f -r -o roms\\out roms", dir.path());
  EXPECT_EQ(run.status, 1u) << run.out;
  for (const char* archive : {"...zip", "a..zip"})
    EXPECT_NE(run.out.find(std::string("romtrim: roms\\") + archive +
                           ":Game.nds: the archive's name cannot be a folder name"),
              std::string::npos)
        << run.out;
  Bytes got;
  EXPECT_TRUE(ReadFileBytes(dir / "roms\\Game.nds", got) && got == expected) << "an input was written over";
  EXPECT_TRUE(ReadFileBytes(dir / "roms\\out\\Game.nds", got) && got == expected);
  EXPECT_EQ(GetFileAttributesA((dir / "roms\\a").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA((dir / "roms\\out\\a").c_str()), INVALID_FILE_ATTRIBUTES);

  ASSERT_TRUE(CreateDirectoryA((dir / "more").c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(dir / "more\\g.nds", expected));
  ASSERT_TRUE(WriteFileBytes(dir / "more\\G.nds.zip", zip));
  for (const char* dry : {"-n ", ""}) {
    run = RunCli(std::string("trim ") + dry + "-r -o out more", dir.path());
    EXPECT_EQ(run.status, 1u) << run.out;
    EXPECT_NE(run.out.find("romtrim: more\\g.nds: another input's folder has the same name: more\\G.nds.zip"),
              std::string::npos)
        << run.out;
  }
  EXPECT_TRUE(ReadFileBytes(dir / "out\\G.nds\\Game.nds", got) && got == expected);
}

// A zip entry's name without the UTF-8 flag is CP437: its byte 0x82 is \u00e9, not the
// control character U+0082, and its output is named so.
TEST(WineArchives, AnUnflaggedNameIsReadAsCp437) {
  const std::string archives = FromEnvironment("ROMTRIM_ARCHIVES");
  ASSERT_FALSE(archives.empty()) << "ROMTRIM_ARCHIVES names no folder";
  Bytes expected, zip;
  ASSERT_TRUE(ReadFileBytes(archives + "\\expected.nds", expected));
  ASSERT_TRUE(ReadFileBytes(archives + "\\old.zip", zip));
  ScratchFolder dir;
  ASSERT_TRUE(WriteFileBytes(dir / "old.zip", zip));
  const ExeRun run = RunCli("trim old.zip", dir.path());
  EXPECT_EQ(run.status, 0u) << run.out;
  EXPECT_NE(run.out.find("old.zip:caf\u00e9.nds\r\n"), std::string::npos) << run.out;
  Bytes got;
  EXPECT_TRUE(ReadWide(dir / "caf\u00e9_Trim.nds", got) && got == expected) << run.out;
  EXPECT_FALSE(ReadWide(dir / "caf\u0082_Trim.nds", got)) << "named by the bytes as they stand";
}

}  // namespace
