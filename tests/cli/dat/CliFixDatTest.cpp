// verify --fixdat as romtrim runs on real files: the fixdat is an output like an image's
// (an existing file replaced only with -f, never a link, FIFO or folder at its name,
// never the cache, a DAT or an input of the run), and a run that did not see every
// image writes none.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include "CliImages.h"
#include "FolderSnapshot.h"
#include "RunRomtrim.h"
#include "support/Scratch.h"

namespace {

namespace fs = std::filesystem;

// One game that no image of these tests is: every fixdat lists it.
const std::string kDat =
    "<?xml version=\"1.0\"?><datafile><game name=\"Never Seen\"><description>Never Seen</description>"
    "<rom name=\"x.gba\" size=\"1\" crc=\"00000000\"/></game></datafile>";

Bytes SmallGba() {
  Bytes gba = Pattern(0x800, 3);
  std::fill(gba.begin() + 0x400, gba.end(), 0xFF);
  return gba;
}

// CRC-32 (zlib's), bit by bit: a DAT's entry for an image of the test.
uint32_t Crc32(const Bytes& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

bool IsFixDat(const std::string& path) {
  const Bytes bytes = Content(path);
  const std::string text(bytes.begin(), bytes.end());
  return text.find("<datafile>") != std::string::npos && text.find("<game name=\"Never Seen\">") != std::string::npos;
}

class CliFixDat : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteFileBytes(m_dir / "one.dat", Bytes(kDat.begin(), kDat.end())));
    ASSERT_TRUE(WriteFileBytes(m_dir / "g.gba", SmallGba()));
    ASSERT_TRUE(WriteFileBytes(m_dir / "other.txt", Bytes(100, 'o')));
  }
  CliRun Verify(std::vector<std::string> extra) {
    std::vector<std::string> args = {"verify", "-q", "--no-cache", "--dat", "one.dat"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("g.gba");
    return RunRomtrim(args, m_dir.path(), {}, 30);
  }
  // A DS image that is a hole but for its header: 512 MiB read at no cost of disk.
  void WriteSparseBigImage() {
    ASSERT_TRUE(WriteFileBytes(m_dir / "big.nds", DsImage(0x200, 0x200, 12)));
    ASSERT_EQ(truncate((m_dir / "big.nds").c_str(), 512 << 20), 0);
  }
  ScratchFolder m_dir;
};

// Whatever is at FILE that is not free to take the fixdat keeps every byte, with or
// without -f (a folder takes one fixdat per DAT: below); the run's images are still told, and its status says the
// fixdat failed.
TEST_F(CliFixDat, WhatIsAtItsNameIsReplacedOnlyWhenItIsAFileAndForced) {
  struct Case {
    const char* name;
    std::function<void()> make;
    bool force;
    const char* err;  // after "romtrim: fx.xml: "; empty: written
  };
  const std::string refused = "the fixdat cannot be written: ";
  const std::vector<Case> cases = {
      {"nothing there", [] {}, false, ""},
      {"a file, not forced", [&] { ASSERT_TRUE(WriteFileBytes(m_dir / "fx.xml", Bytes(5, 'f'))); }, false,
       "output exists (use -f to replace it)"},
      {"a file, forced", [&] { ASSERT_TRUE(WriteFileBytes(m_dir / "fx.xml", Bytes(5, 'f'))); }, true, ""},
      {"a read-only file, forced",
       [&] {
         ASSERT_TRUE(WriteFileBytes(m_dir / "fx.xml", Bytes(5, 'f')));
         ASSERT_TRUE(SetReadOnly(m_dir / "fx.xml", true));
       },
       true, "the output is read-only"},
      {"a link to a file", [&] { fs::create_symlink("other.txt", m_dir / "fx.xml"); }, true,
       "the output is a link (name the file it leads to)"},
      {"a link to nothing", [&] { fs::create_symlink("gone.xml", m_dir / "fx.xml"); }, true,
       "the output is a link (name the file it leads to)"},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo((m_dir / "fx.xml").c_str(), 0644), 0); }, true, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(m_dir / "fx.xml");
    c.make();
    const FolderSnapshot before = TakeSnapshot(m_dir);
    std::vector<std::string> args = {"--fixdat", "fx.xml"};
    if (c.force) args.push_back("-f");
    const CliRun run = Verify(args);
    if (std::string(c.err).empty()) {
      EXPECT_EQ(run.status, 1) << run.err;  // g.gba is unknown
      EXPECT_EQ(run.err, "");
      EXPECT_TRUE(IsFixDat(m_dir / "fx.xml"));
      FolderSnapshot after = TakeSnapshot(m_dir);
      after.erase("fx.xml");
      FolderSnapshot was = before;
      was.erase("fx.xml");
      EXPECT_EQ(after, was);
    } else {
      // Told before any image is read: the whole run would be lost at its end.
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.err, "romtrim: fx.xml: " + refused + c.err + "\n");
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(TakeSnapshot(m_dir), before);
    }
    if (fs::exists(m_dir / "fx.xml")) SetReadOnly(m_dir / "fx.xml", false);
  }
}

// --fixdat DIR writes one fixdat per DAT that misses a game, named and versioned as
// that DAT, each with its own games; each file is an output as FILE is. With several
// DATs a FILE is a usage error.
TEST_F(CliFixDat, AFolderTakesOneFixDatPerDat) {
  const auto dat = [](const std::string& name, const std::string& version, const std::string& game,
                      const std::string& rom) {
    const std::string text = "<?xml version=\"1.0\"?><datafile><header><name>" + name + "</name><version>" + version +
                             "</version></header><game name=\"" + game + "\"><description>" + game + "</description>" +
                             rom + "</game></datafile>";
    return Bytes(text.begin(), text.end());
  };
  const Bytes gba = SmallGba();
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08x", Crc32(gba));
  const std::string had = "<rom name=\"g.gba\" size=\"" + std::to_string(gba.size()) + "\" crc=\"" + crc + "\"/>";
  const std::string never = "<rom name=\"x.nds\" size=\"1\" crc=\"00000000\"/>";
  ASSERT_TRUE(WriteFileBytes(m_dir / "ds.dat", dat("Test - Nintendo DS", "20270103", "DS Game", never)));
  ASSERT_TRUE(WriteFileBytes(m_dir / "gba.dat", dat("Test: GBA/Set?", "2", "GBA Game", never)));
  ASSERT_TRUE(WriteFileBytes(m_dir / "again.dat", dat("Test - Nintendo DS", "20270104", "Next Game", never)));
  ASSERT_TRUE(WriteFileBytes(m_dir / "full.dat", dat("Full", "1", "Had", had)));
  const std::vector<std::string> dats = {"--dat", "ds.dat",    "--dat", "gba.dat",
                                         "--dat", "again.dat", "--dat", "full.dat"};
  const auto run = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"verify", "-q", "--no-cache"};
    args.insert(args.end(), dats.begin(), dats.end());
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("g.gba");
    return RunRomtrim(args, m_dir.path(), {}, 30);
  };

  CliRun got = run({"--fixdat", "fix.xml"});
  EXPECT_EQ(got.status, 2);
  EXPECT_EQ(got.err, "romtrim: --fixdat fix.xml: 4 DATs are read: name a folder (--fixdat DIR) for a fixdat of each\n");
  EXPECT_FALSE(PathExists(m_dir / "fix.xml"));

  fs::create_directory(m_dir / "fix");
  got = run({"--fixdat", "fix"});
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.err, "");
  const std::string ds = "fix/Test - Nintendo DS (missing).dat", next = "fix/Test - Nintendo DS (missing) (2).dat",
                    odd = "fix/Test_ GBA_Set_ (missing).dat";
  EXPECT_EQ(ListFolder(m_dir / "fix"),
            (std::vector<std::string>{"Test - Nintendo DS (missing) (2).dat", "Test - Nintendo DS (missing).dat",
                                      "Test_ GBA_Set_ (missing).dat"}));
  const auto text = [&](const std::string& name) {
    const Bytes bytes = Content(m_dir / name);
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_NE(text(ds).find("<name>Test - Nintendo DS (missing)</name>"), std::string::npos) << text(ds);
  EXPECT_NE(text(ds).find("<version>20270103</version>"), std::string::npos) << text(ds);
  EXPECT_NE(text(ds).find("\"DS Game\""), std::string::npos) << text(ds);
  EXPECT_EQ(text(ds).find("Next Game"), std::string::npos) << text(ds);
  EXPECT_NE(text(next).find("<version>20270104</version>"), std::string::npos) << text(next);
  EXPECT_NE(text(odd).find("<name>Test: GBA/Set? (missing)</name>"), std::string::npos) << text(odd);
  EXPECT_NE(text(odd).find("\"GBA Game\""), std::string::npos) << text(odd);
  // Each is a DAT romtrim loads again.
  got = RunRomtrim({"verify", "-q", "--no-cache", "--dat", odd, "g.gba"}, m_dir.path(), {}, 30);
  EXPECT_EQ(got.status, 1) << got.err;
  EXPECT_EQ(got.err, "");

  // Each file as an output: an existing one only with -f, a folder at its name never.
  const Bytes before = Content(m_dir / ds);
  got = run({"--fixdat", "fix"});
  EXPECT_EQ(got.status, 2);
  EXPECT_EQ(got.err, "romtrim: " + ds + ": the fixdat cannot be written: output exists (use -f to replace it)\n");
  EXPECT_EQ(run({"--fixdat", "fix", "-f"}).status, 0);
  EXPECT_EQ(Content(m_dir / ds), before);
  fs::remove(m_dir / odd);
  fs::create_directory(m_dir / odd);
  got = run({"--fixdat", "fix", "-f"});
  EXPECT_EQ(got.status, 2);
  EXPECT_EQ(got.err, "romtrim: " + odd + ": the fixdat cannot be written: not a regular file\n");
}

// A link made at FILE while the run reads its images is checked again when the fixdat
// is written: it stays, what it leads to keeps every byte, and the run fails with 1.
TEST_F(CliFixDat, ALinkMadeDuringTheRunIsCheckedAgain) {
  WriteSparseBigImage();
  CliStop stop;
  // The signal only marks the moment the link is made: SIGCONT changes nothing.
  const CliRun run = RunRomtrimAndSignal(
      {"verify", "-q", "-f", "--no-cache", "--dat", "one.dat", "--fixdat", "fx.xml", "big.nds"}, m_dir.path(),
      [&](pid_t pid) {
        if (!HoldsOpen(pid, m_dir / "big.nds")) return false;
        fs::create_symlink("other.txt", m_dir / "fx.xml");
        return true;
      },
      SIGCONT, stop);
  ASSERT_TRUE(stop.ready);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "romtrim: fx.xml: the fixdat could not be written: the output is a link (name the file it leads to)\n");
  EXPECT_TRUE(fs::is_symlink(m_dir / "fx.xml"));
  EXPECT_EQ(Content(m_dir / "other.txt"), Bytes(100, 'o'));
}

// The cache, a DAT or an input of the run, by any spelling or link, is a usage error
// that names the clash; nothing is read or written.
TEST_F(CliFixDat, NeverTheCacheADatOrAnInputOfTheRun) {
  ASSERT_TRUE(WriteFileBytes(m_dir / "c.sqlite", Bytes(7, 'c')));
  ASSERT_EQ(link((m_dir / "one.dat").c_str(), (m_dir / "hard.dat").c_str()), 0);
  fs::create_symlink("g.gba", m_dir / "soft.gba");
  struct Case {
    std::vector<std::string> args;
    const char* err;
  };
  const std::vector<Case> cases = {
      {{"--cache", "c.sqlite", "--fixdat", "c.sqlite"},
       "romtrim: c.sqlite: --fixdat would write over the digest cache\n"},
      {{"--cache", "c.sqlite", "--fixdat", "./c.sqlite"},
       "romtrim: ./c.sqlite: --fixdat would write over the digest cache: c.sqlite\n"},
      {{"--cache", "c.sqlite", "--fixdat", "c.sqlite-journal"},
       "romtrim: c.sqlite-journal: --fixdat would write over the digest cache: c.sqlite\n"},
      // A cache the run is to make.
      {{"--cache", "new.sqlite", "--fixdat", "./new.sqlite"},
       "romtrim: ./new.sqlite: --fixdat would write over the digest cache: new.sqlite\n"},
      {{"--no-cache", "--fixdat", "hard.dat"},
       "romtrim: hard.dat: --fixdat would write over a DAT it reads: one.dat\n"},
      {{"--no-cache", "--fixdat", "g.gba"}, "romtrim: g.gba: --fixdat would write over an image it reads\n"},
      {{"--no-cache", "--fixdat", "soft.gba"},
       "romtrim: soft.gba: --fixdat would write over an image it reads: g.gba\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const FolderSnapshot before = TakeSnapshot(m_dir);
    std::vector<std::string> args = {"verify", "-f", "--dat", "one.dat"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("g.gba");
    const CliRun run = RunRomtrim(args, m_dir.path(), {}, 30);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(TakeSnapshot(m_dir), before);
  }
}

// A run whose reader went away saw only the images before: the rest would be told
// missing. No fixdat, and an old one stays as it was.
TEST_F(CliFixDat, ARunWhoseReaderWentAwayWritesNone) {
  ASSERT_TRUE(fs::create_directory(m_dir / "many"));
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(WriteFileBytes(m_dir / ("many/" + std::to_string(i) + ".gba"), SmallGba()));
  ASSERT_TRUE(WriteFileBytes(m_dir / "fx.xml", Bytes(5, 'f')));
  for (const char* json : {"--json", "--missing"}) {
    SCOPED_TRACE(json);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const CliRun run =
        RunRomtrim({"verify", json, "-f", "--no-cache", "--dat", "one.dat", "--fixdat", "fx.xml", "many"}, m_dir.path(),
                   {ends[1], false}, 60);
    close(ends[1]);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "romtrim: fx.xml: no fixdat written: the run did not finish\n");
    EXPECT_EQ(Content(m_dir / "fx.xml"), Bytes(5, 'f'));
  }
  EXPECT_EQ(ListFolder(m_dir.path()), (std::vector<std::string>{"fx.xml", "g.gba", "many", "one.dat", "other.txt"}));
}

// Stopped by a signal in the middle of an image: no fixdat, and the run's status is the
// signal's.
TEST_F(CliFixDat, AStoppedRunWritesNone) {
  WriteSparseBigImage();
  for (const int number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(number);
    CliStop stop;
    const CliRun run = RunRomtrimAndSignal(
        {"verify", "-q", "-f", "--no-cache", "--dat", "one.dat", "--fixdat", "fx.xml", "big.nds", "g.gba"},
        m_dir.path(), [&](pid_t pid) { return HoldsOpen(pid, m_dir / "big.nds"); }, number, stop);
    ASSERT_TRUE(stop.ready);
    EXPECT_EQ(run.status, number == SIGINT ? 130 : 143);
    EXPECT_NE(run.err.find("romtrim: fx.xml: no fixdat written: the run did not finish\n"), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(m_dir / "fx.xml"));
  }
}

}  // namespace
