// The digest cache of verify, trim --dat and restore --dat, as a process on real files:
// a second run answers the same from the cache without hashing an unchanged image
// again (its row's hits say so, read with Python's sqlite3), a changed one is hashed
// anew, and a cache that cannot be used is told once while the answers stay the same.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "CliImages.h"
#include "RunRomtrim.h"
#include "support/Scratch.h"

namespace {

using Names = std::vector<std::string>;

// What Python prints for a script run in folder (stdout, trailing newline gone).
std::string Python(const std::string& folder, const std::string& script) {
  const std::string path = folder + "/script.py";
  WriteFileBytes(path, Bytes(script.begin(), script.end()));
  std::string out;
  if (std::FILE* pipe = popen(("cd '" + folder + "' && python3 script.py").c_str(), "r")) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
  }
  std::remove(path.c_str());
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A DAT of the full dumps in folder/full by Python's zlib and hashlib: sha1 for a
// .nds, sha256 for a .gba.
const char* const kDatScript = R"x(
import hashlib, os, zlib
lines = ['<?xml version="1.0"?>', '<datafile><header><name>Cache</name></header>']
for name in sorted(os.listdir('full')):
    data = open('full/' + name, 'rb').read()
    strong = 'sha1="%s"' % hashlib.sha1(data).hexdigest() if name.endswith('.nds') else \
             'sha256="%s"' % hashlib.sha256(data).hexdigest()
    lines.append('<game name="%s"><rom name="%s" size="%d" crc="%08x" %s/></game>' %
                 (name[:-4], name, len(data), zlib.crc32(data), strong))
lines.append('</datafile>')
open('all.dat', 'w').write('\n'.join(lines) + '\n')
)x";

// "NAME HITS" per file the cache knows, by inode, in name order.
std::string HitsOf(const std::string& folder, const std::string& cache, const Names& names) {
  std::string list;
  for (const std::string& name : names) list += "'" + name + "',";
  return Python(folder,
                "import os, sqlite3\n"
                "db = sqlite3.connect('" +
                    cache +
                    "')\n"
                    "for name in [" +
                    list +
                    "]:\n"
                    "    row = db.execute('SELECT hits FROM files WHERE file = ?', (os.stat(name).st_ino,))"
                    ".fetchone()\n"
                    "    print(name, row[0] if row else '-')\n");
}

// The cache's times for the runs of a test: what was written a moment ago is kept at
// once (settle 0 ms) instead of after two seconds, and a call waits busy ms for another
// run's write (the tests sleep neither away).
class CacheTimes {
 public:
  explicit CacheTimes(int settle = 0, int busy = 5000)
      : m_times("ROMTRIM_CACHE_TIMES", std::to_string(settle) + "," + std::to_string(busy)) {}

 private:
  ScopedEnv m_times;
};

// The bytes of the plain file at path (none for anything else: a FIFO is not opened).
Bytes BytesOf(const std::string& path) {
  Bytes bytes;
  struct stat info;
  if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ReadFileBytes(path, bytes);
  return bytes;
}

class CliCache : public ::testing::Test {
 protected:
  ScratchFolder dir;
  CacheTimes times;
  const Names images = {"ds_ff_trim.nds", "ds_full.nds", "gba_trim.gba", "unknown.nds"};

  void SetUp() override {
    ASSERT_EQ(mkdir((dir / "full").c_str(), 0755), 0);
    const Bytes ds = DsImage(0x20000, 0x9000);
    const Bytes gba = FilledGbaImage(0x3000, 0x8000);
    ASSERT_TRUE(WriteFileBytes(dir / "full/ds_full.nds", ds));
    ASSERT_TRUE(WriteFileBytes(dir / "full/gba_full.gba", gba));
    ASSERT_TRUE(WriteFileBytes(dir / "ds_full.nds", ds));
    ASSERT_TRUE(WriteFileBytes(dir / "ds_ff_trim.nds", Head(ds, 0x9000)));
    ASSERT_TRUE(WriteFileBytes(dir / "gba_trim.gba", Head(gba, 0x3000)));
    ASSERT_TRUE(WriteFileBytes(dir / "unknown.nds", DsImage(0x20000, 0x9000, 0, 99)));
    Python(dir.path(), kDatScript);
    ASSERT_TRUE(PathExists(dir / "all.dat"));
  }
  CliRun Run(const Names& args) { return RunRomtrim(args, dir.path()); }
  CliRun Verify(const Names& cache) {
    Names args = {"verify", "--json", "-j", "1", "--dat", "all.dat"};
    args.insert(args.end(), cache.begin(), cache.end());
    args.insert(args.end(), images.begin(), images.end());
    return Run(args);
  }
  std::string Hits(const std::string& cache = "c.sqlite") { return HitsOf(dir.path(), cache, images); }
};

TEST_F(CliCache, SecondVerifyAnswersTheSameFromTheCache) {
  const CliRun first = Verify({"--cache", "c.sqlite"});
  EXPECT_EQ(first.status, 1) << first.err;  // one is unknown
  EXPECT_EQ(first.err, "");
  ASSERT_EQ(first.Lines().size(), 5u) << first.out;
  EXPECT_EQ(first.Lines()[0]["match"], "trimmed");
  EXPECT_EQ(first.Lines()[2]["game"], "gba_full");  // by its sha256
  EXPECT_EQ(Hits(), "ds_ff_trim.nds 0\nds_full.nds 0\ngba_trim.gba 0\nunknown.nds 0");
  const CliRun second = Verify({"--cache", "c.sqlite"});
  EXPECT_EQ(second.status, first.status);
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(Hits(), "ds_ff_trim.nds 1\nds_full.nds 1\ngba_trim.gba 1\nunknown.nds 1");
  const CliRun none = Verify({"--no-cache"});
  EXPECT_EQ(none.out, first.out);
  EXPECT_EQ(Hits(), "ds_ff_trim.nds 1\nds_full.nds 1\ngba_trim.gba 1\nunknown.nds 1");
}

// A byte rewritten with both times put back (as touch -d would) moves the change time:
// the image is hashed again, and its new answer is told.
TEST_F(CliCache, ABytePutBackWithItsTimesIsHashedAgain) {
  const CliRun first = Verify({"--cache", "c.sqlite"});
  ASSERT_EQ(first.Lines().size(), 5u) << first.out;
  ASSERT_EQ(first.Lines()[0]["action"], "verified");
  struct stat before;
  ASSERT_EQ(stat((dir / "ds_ff_trim.nds").c_str(), &before), 0);
  const int fd = open((dir / "ds_ff_trim.nds").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "\x5a", 1, 0x8000), 1);
  close(fd);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "ds_ff_trim.nds").c_str(), times, 0), 0);
  struct stat after;
  ASSERT_EQ(stat((dir / "ds_ff_trim.nds").c_str(), &after), 0);
  ASSERT_EQ(after.st_size, before.st_size);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  const CliRun second = Verify({"--cache", "c.sqlite"});
  EXPECT_EQ(second.err, "");
  ASSERT_EQ(second.Lines().size(), 5u) << second.out;
  EXPECT_EQ(second.Lines()[0]["action"], "unknown");
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(second.Lines()[i], first.Lines()[i]);
  // Its row was made anew for the bytes it now holds; the others were hits.
  EXPECT_EQ(Hits(), "ds_ff_trim.nds 0\nds_full.nds 1\ngba_trim.gba 1\nunknown.nds 1");
  EXPECT_EQ(Verify({"--cache", "c.sqlite"}).out, second.out);
  EXPECT_EQ(Hits(), "ds_ff_trim.nds 1\nds_full.nds 2\ngba_trim.gba 2\nunknown.nds 2");
}

// trim --dat and restore --dat answer from the cache too; their plans are the same.
TEST_F(CliCache, TrimAndRestoreByTheDatUseIt) {
  const Names trim = {"trim", "--json", "-n", "--dat", "all.dat", "--cache", "c.sqlite", "ds_full.nds", "unknown.nds"};
  const CliRun firstTrim = Run(trim);
  EXPECT_EQ(firstTrim.err, "romtrim: unknown.nds: skipped: not in the DAT\n");
  const CliRun secondTrim = Run(trim);
  EXPECT_EQ(secondTrim.err, firstTrim.err);
  EXPECT_EQ(secondTrim.out, firstTrim.out);
  ASSERT_EQ(secondTrim.Lines().size(), 3u) << secondTrim.out;
  EXPECT_EQ(secondTrim.Lines()[0]["action"], "would trim");
  EXPECT_EQ(secondTrim.Lines()[1]["reason"], "not in the DAT");
  const Names restore = {"restore", "--json", "-n", "--dat", "all.dat", "--cache", "c.sqlite", "gba_trim.gba"};
  const CliRun firstRestore = Run(restore);
  const CliRun secondRestore = Run(restore);
  EXPECT_EQ(secondRestore.err, "");
  EXPECT_EQ(secondRestore.out, firstRestore.out);
  EXPECT_EQ(Hits(), "ds_ff_trim.nds -\nds_full.nds 1\ngba_trim.gba 1\nunknown.nds 1");
  // The real trim's output is the same as without a cache.
  ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
  const CliRun real = Run({"trim", "--dat", "all.dat", "--cache", "c.sqlite", "-o", "out", "ds_full.nds"});
  EXPECT_EQ(real.status, 0) << real.err;
  EXPECT_TRUE(HoldsBytes(dir / "out/ds_full.nds", Head(DsImage(0x20000, 0x9000), 0x9000)));
}

// A file that is not a romtrim cache is never opened by SQLite, changed, moved or used:
// another program's database (no tables or log mode added), any other file, a folder,
// a FIFO (never waited on). Told once; the answers are those without a cache.
TEST_F(CliCache, AFileNotOursIsNeverTouched) {
  const CliRun plain = Verify({"--no-cache"});
  Python(dir.path(),
         "import sqlite3\n"
         "db = sqlite3.connect('other.db')\n"
         "db.execute('CREATE TABLE notes(text)')\n"
         "db.commit()\n");
  const std::string garbage(8192, 'x');
  ASSERT_TRUE(WriteFileBytes(dir / "garbage.bin", Bytes(garbage.begin(), garbage.end())));
  ASSERT_TRUE(WriteFileBytes(dir / "empty", Bytes()));
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  for (const std::string name : {"other.db", "garbage.bin", "empty", "folder", "fifo"}) {
    const Bytes before = BytesOf(dir / name);
    struct stat was;
    ASSERT_EQ(lstat((dir / name).c_str(), &was), 0);
    const CliRun run = Verify({"--cache", name});
    EXPECT_EQ(run.status, plain.status) << name;
    EXPECT_EQ(run.out, plain.out) << name;
    EXPECT_EQ(run.err, "romtrim: the digest cache is not used: " + name + " is not a romtrim cache\n");
    struct stat now;
    ASSERT_EQ(lstat((dir / name).c_str(), &now), 0) << name;
    EXPECT_EQ(now.st_ino, was.st_ino) << name;
    EXPECT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec) << name;
    EXPECT_EQ(BytesOf(dir / name), before) << name;
    for (const char* part : {".damaged", "-wal", "-shm", "-journal"})
      EXPECT_FALSE(PathExists(dir / (name + part))) << name << part;
  }
  EXPECT_EQ(Python(dir.path(),
                   "import sqlite3\n"
                   "db = sqlite3.connect('other.db')\n"
                   "print(db.execute('PRAGMA journal_mode').fetchone()[0],"
                   " [r[0] for r in db.execute('SELECT name FROM sqlite_master')])\n"),
            "delete ['notes']");
}

// A cache of ours that is damaged is told once and set aside, the answers unchanged;
// the next run makes it anew and uses it. What is at NAME.damaged already stays.
TEST_F(CliCache, ADamagedCacheOfOursIsSetAside) {
  const CliRun plain = Verify({"--no-cache"});
  ASSERT_EQ(Verify({"--cache", "c.sqlite"}).err, "");
  // Its log put into it and gone, then its first page's tables overwritten.
  Python(dir.path(), "import sqlite3\nsqlite3.connect('c.sqlite').execute('SELECT count(*) FROM files').fetchall()\n");
  ASSERT_FALSE(PathExists(dir / "c.sqlite-wal"));
  Bytes cache = BytesOf(dir / "c.sqlite");
  ASSERT_GE(cache.size(), 4096u);
  for (size_t i = 100; i < 4096; ++i) cache[i] = 'x';
  ASSERT_TRUE(WriteFileBytes(dir / "c.sqlite", cache));
  // In the way: a file, a folder, a link to a file (neither replaced nor written
  // through) and a link to nothing (no file made at its target).
  ASSERT_TRUE(WriteFileBytes(dir / "kept", Bytes(3, 'k')));
  const struct {
    const char* name;
    std::function<int()> make;
  } ways[] = {
      {"a file", [&] { return WriteFileBytes(dir / "c.sqlite.damaged", Bytes(3, 'k')) ? 0 : -1; }},
      {"a folder", [&] { return mkdir((dir / "c.sqlite.damaged").c_str(), 0755); }},
      {"a link to a file", [&] { return symlink("kept", (dir / "c.sqlite.damaged").c_str()); }},
      {"a link to nothing", [&] { return symlink("nothing", (dir / "c.sqlite.damaged").c_str()); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    ASSERT_EQ(way.make(), 0);
    struct stat was;
    ASSERT_EQ(lstat((dir / "c.sqlite.damaged").c_str(), &was), 0);
    const CliRun inTheWay = Verify({"--cache", "c.sqlite"});
    EXPECT_EQ(inTheWay.out, plain.out);
    EXPECT_EQ(inTheWay.err,
              "romtrim: the digest cache is not used: c.sqlite: database disk image is malformed"
              " (it could not be set aside: c.sqlite.damaged is in the way)\n");
    struct stat now;
    ASSERT_EQ(lstat((dir / "c.sqlite.damaged").c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, was.st_ino);
    EXPECT_TRUE(HoldsBytes(dir / "kept", Bytes(3, 'k')));
    EXPECT_FALSE(PathExists(dir / "nothing"));
    EXPECT_TRUE(HoldsBytes(dir / "c.sqlite", cache));
    ASSERT_EQ(
        S_ISDIR(now.st_mode) ? rmdir((dir / "c.sqlite.damaged").c_str()) : unlink((dir / "c.sqlite.damaged").c_str()),
        0);
  }
  const CliRun damaged = Verify({"--cache", "c.sqlite"});
  EXPECT_EQ(damaged.status, plain.status);
  EXPECT_EQ(damaged.out, plain.out);
  EXPECT_EQ(damaged.err,
            "romtrim: the digest cache is not used: c.sqlite: database disk image is malformed"
            " (set aside as c.sqlite.damaged)\n");
  EXPECT_TRUE(HoldsBytes(dir / "c.sqlite.damaged", cache));
  EXPECT_FALSE(PathExists(dir / "c.sqlite"));
  const CliRun anew = Verify({"--cache", "c.sqlite"});
  EXPECT_EQ(anew.err, "");
  EXPECT_EQ(anew.out, plain.out);
  EXPECT_EQ(Verify({"--cache", "c.sqlite"}).out, plain.out);
  EXPECT_EQ(Hits(), "ds_ff_trim.nds 1\nds_full.nds 1\ngba_trim.gba 1\nunknown.nds 1");
}

// A --cache that names a file of the run is a slip (--cache *.nds): a usage error
// before anything is read or written, the file as it was.
TEST_F(CliCache, ACacheNamingAFileOfTheRunIsAUsageError) {
  ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFileBytes(dir / "ds_full_Trim.nds", Bytes(16, 1)));
  const std::string at = ": --cache names ";
  const struct {
    Names args;
    std::string err;
  } cases[] = {
      {{"verify", "--dat", "all.dat", "--cache", "ds_full.nds", "ds_full.nds"},
       "ds_full.nds" + at + "an input of the run"},
      {{"verify", "--dat", "all.dat", "--cache", "./gba_trim.gba", "gba_trim.gba"},
       "./gba_trim.gba" + at + "an input of the run"},
      {{"verify", "--dat", "all.dat", "--cache", "all.dat", "ds_full.nds"}, "all.dat" + at + "a DAT the run reads"},
      // The fixdat's own check, made first, tells this clash.
      {{"verify", "--dat", "all.dat", "--fixdat", "fix.dat", "--cache", "fix.dat", "ds_full.nds"},
       "fix.dat: --fixdat would write over the digest cache"},
      {{"trim", "--dat", "all.dat", "--cache", "ds_full_Trim.nds", "ds_full.nds"},
       "ds_full_Trim.nds" + at + "an output of the run"},
      {{"trim", "--dat", "all.dat", "-o", "out", "--cache", "out/ds_full.nds", "ds_full.nds"},
       "out/ds_full.nds" + at + "an output of the run"},
  };
  for (const auto& test : cases) {
    const CliRun run = Run(test.args);
    EXPECT_EQ(run.status, 2) << test.err;
    EXPECT_EQ(run.out, "") << test.err;
    EXPECT_EQ(run.err, "romtrim: " + test.err + "\n");
  }
  EXPECT_TRUE(HoldsBytes(dir / "ds_full.nds", DsImage(0x20000, 0x9000)));
  EXPECT_TRUE(HoldsBytes(dir / "ds_full_Trim.nds", Bytes(16, 1)));
  EXPECT_FALSE(PathExists(dir / "fix.dat"));
  EXPECT_FALSE(PathExists(dir / "out/ds_full.nds"));
  EXPECT_FALSE(PathExists(dir / "ds_full.nds.damaged"));
  const CliRun none = Run({"verify", "--dat", "all.dat", "--cache", "", "ds_full.nds"});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err.rfind("romtrim: --cache: no file named\n", 0), 0u) << none.err;
}

// At the default place, a cache an earlier romtrim made (no application id, the first
// layout) is made anew and used; named by --cache, it is another's file.
TEST_F(CliCache, AnEarlierRomtrimsCacheIsMadeAnewAtTheDefaultPlace) {
  ASSERT_EQ(mkdir((dir / "xdg").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "xdg/romtrim").c_str(), 0755), 0);
  Python(dir.path(),
         "import sqlite3\n"
         "db = sqlite3.connect('xdg/romtrim/digests.sqlite')\n"
         "db.execute('PRAGMA journal_mode = WAL')\n"
         "db.execute('CREATE TABLE files(volume, file, length, written, changed, hits, used)')\n"
         "db.execute('PRAGMA user_version = 1')\n"
         "db.commit()\n");
  const CliRun named = Verify({"--cache", "xdg/romtrim/digests.sqlite"});
  EXPECT_EQ(named.err, "romtrim: the digest cache is not used: xdg/romtrim/digests.sqlite is not a romtrim cache\n");
  CliRun first, second;
  {
    const ScopedEnv home("XDG_CACHE_HOME", dir / "xdg");
    first = Verify({});
    second = Verify({});
  }
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(second.out, named.out);
  EXPECT_EQ(Hits(dir / "xdg/romtrim/digests.sqlite"), "ds_ff_trim.nds 1\nds_full.nds 1\ngba_trim.gba 1\nunknown.nds 1");
}

// What was written less than the settle time ago is not kept: it may change again
// within its clock's tick, its stamp the same.
TEST_F(CliCache, WhatChangedAMomentAgoIsNotKept) {
  const CacheTimes longSettle(60000);
  ASSERT_EQ(Verify({"--cache", "c.sqlite"}).err, "");
  EXPECT_EQ(Hits(), "ds_ff_trim.nds -\nds_full.nds -\ngba_trim.gba -\nunknown.nds -");
}

// A cache that cannot be made or written: told once with the system's reason.
TEST_F(CliCache, AnUnusableCacheIsToldOnceAndTheRunGoesOn) {
  const CliRun plain = Verify({"--no-cache"});
  ASSERT_TRUE(WriteFileBytes(dir / "afile", Bytes(4, 0)));
  const CliRun noFolder = Verify({"--cache", "afile/romtrim/c.sqlite"});
  EXPECT_EQ(noFolder.out, plain.out);
  EXPECT_EQ(noFolder.err, "romtrim: the digest cache is not used: afile/romtrim: Not a directory\n");
  if (const char* readOnly = std::getenv("ROMTRIM_READONLY_DIR")) {  // a read-only mount (scripts/test.sh)
    const CliRun onIt = Verify({"--cache", std::string(readOnly) + "/romtrim/c.sqlite"});
    EXPECT_EQ(onIt.out, plain.out);
    EXPECT_EQ(onIt.err,
              "romtrim: the digest cache is not used: " + std::string(readOnly) + "/romtrim: Read-only file system\n");
  }
  // Another program holds the write lock: the reads go on, the first write gives up.
  ASSERT_EQ(Verify({"--cache", "c.sqlite"}).err, "");
  ASSERT_EQ(unlink((dir / "unknown.nds").c_str()), 0);
  ASSERT_TRUE(WriteFileBytes(dir / "unknown.nds", DsImage(0x20000, 0x9000, 0, 98)));
  const std::string lockHolder =
      "import os, sqlite3, time\n"
      "db = sqlite3.connect('c.sqlite', isolation_level=None)\n"
      "db.execute('BEGIN EXCLUSIVE')\n"
      "print('held', flush=True)\n"
      "for _ in range(600):\n"
      "    if os.path.exists('done'): break\n"
      "    time.sleep(0.05)\n";
  WriteFileBytes(dir / "hold.py", Bytes(lockHolder.begin(), lockHolder.end()));
  std::FILE* holder = popen(("cd '" + dir.path() + "' && exec python3 hold.py").c_str(), "r");
  ASSERT_NE(holder, nullptr);
  char line[16] = {};
  ASSERT_NE(std::fgets(line, sizeof line, holder), nullptr);
  const CacheTimes shortBusy(0, 100);
  const CliRun locked = Verify({"--cache", "c.sqlite"});
  EXPECT_EQ(locked.Lines().size(), 5u) << locked.out;
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(locked.Lines()[i], plain.Lines()[i]);
  EXPECT_EQ(locked.err, "romtrim: the digest cache is not used: c.sqlite: database is locked\n");
  // Told at once, before the first image, not at the run's first write.
  const CliRun both = RunRomtrim({"verify", "--dat", "all.dat", "-j", "1", "--cache", "c.sqlite", "ds_full.nds"},
                                 dir.path(), CliStdout{-1, false, true});
  ASSERT_FALSE(both.OutLines().empty()) << both.out;
  EXPECT_EQ(both.OutLines()[0], "romtrim: the digest cache is not used: c.sqlite: database is locked") << both.out;
  WriteFileBytes(dir / "done", Bytes());
  pclose(holder);
  if (geteuid() == 0) return;  // the rest needs a user whom permissions bind
  ASSERT_EQ(chmod((dir / "c.sqlite").c_str(), 0444), 0);
  const CliRun readOnly = Verify({"--cache", "c.sqlite"});
  EXPECT_EQ(readOnly.out, locked.out);
  EXPECT_EQ(readOnly.err, "romtrim: the digest cache is not used: c.sqlite: attempt to write a readonly database\n");
}

// Each run's first connection reads the whole log back, and each run writes to it (its
// hits): the log is put into the database once it is long, so 80 runs leave it short.
TEST_F(CliCache, RunAfterRunTheLogStaysShort) {
  for (int i = 0; i < 80; ++i) ASSERT_EQ(Verify({"--cache", "c.sqlite"}).err, "") << i;
  struct stat log;
  ASSERT_EQ(stat((dir / "c.sqlite-wal").c_str(), &log), 0);
  EXPECT_LT(log.st_size, 64 * (4096 + 24) + 32);
  EXPECT_EQ(Hits(), "ds_ff_trim.nds 79\nds_full.nds 79\ngba_trim.gba 79\nunknown.nds 79");
}

// The default place: $XDG_CACHE_HOME/romtrim/digests.sqlite, its folders made.
TEST_F(CliCache, TheDefaultCacheIsTheUsersCacheFolder) {
  CliRun first, second;
  {
    const ScopedEnv home("XDG_CACHE_HOME", dir / "xdg/cache");
    first = Verify({});
    second = Verify({});
  }
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(Hits(dir / "xdg/cache/romtrim/digests.sqlite"),
            "ds_ff_trim.nds 1\nds_full.nds 1\ngba_trim.gba 1\nunknown.nds 1");
  EXPECT_EQ(Run({"verify", "--cache", "c", "--no-cache", "--dat", "all.dat", "ds_full.nds"}).status, 2);
}

// Eight workers over 200 images with one cache, and two such runs at once: no run
// fails on the cache, and every image is a hit the time after.
TEST(CliCacheJobs, EightWorkersShareOneCache) {
  ScratchFolder dir;
  ASSERT_EQ(mkdir((dir / "full").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "roms").c_str(), 0755), 0);
  Names names;
  for (uint32_t i = 0; i < 200; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "g%03u.gba", i);
    const Bytes image = FilledGbaImage(0x1000 + i, 0x4000, 0xFF, 100 + i);
    ASSERT_TRUE(WriteFileBytes(dir / (std::string("full/") + name), image));
    ASSERT_TRUE(WriteFileBytes(dir / (std::string("roms/") + name), Head(image, 0x1000 + i)));
    names.push_back(std::string("roms/") + name);
  }
  Python(dir.path(), kDatScript);
  const CacheTimes times;
  const Names args = {"verify", "--json", "-j", "8", "--dat", "all.dat", "--cache", "c.sqlite", "roms"};
  CliRun runs[2];
  std::thread other([&] { runs[1] = RunRomtrim(args, dir.path()); });
  runs[0] = RunRomtrim(args, dir.path());
  other.join();
  for (const CliRun& run : runs) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.Lines().size(), 201u);
  }
  EXPECT_EQ(runs[1].out, runs[0].out);
  const CliRun again = RunRomtrim(args, dir.path());
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(again.out, runs[0].out);
  const std::string hits = HitsOf(dir.path(), "c.sqlite", names);
  for (const std::string& name : names) EXPECT_NE(hits.find(name + " "), std::string::npos) << hits;
  EXPECT_EQ(hits.find(" 0"), std::string::npos) << hits;
  EXPECT_EQ(hits.find(" -"), std::string::npos) << hits;
}

// Runs that start at once on a cache not made yet: each finds it whole, in its log
// mode, and none is refused ("database is locked": two making one, each waiting on the
// other). Forty rounds of eight: the fault came in about one round of forty.
TEST(CliCacheJobs, RunsStartingAtOnceAllUseANewCache) {
  ScratchFolder dir;
  ASSERT_EQ(mkdir((dir / "full").c_str(), 0755), 0);
  const Bytes image = FilledGbaImage(0x1000, 0x4000);
  ASSERT_TRUE(WriteFileBytes(dir / "full/g.gba", image));
  ASSERT_TRUE(WriteFileBytes(dir / "g.gba", Head(image, 0x1000)));
  Python(dir.path(), kDatScript);
  const CacheTimes times;
  for (int round = 0; round < 40; ++round) {
    const std::string cache = "c" + std::to_string(round) + ".sqlite";
    CliRun runs[8];
    std::vector<std::thread> threads;
    for (CliRun& run : runs)
      threads.emplace_back([&] {
        run = RunRomtrim({"verify", "--dat", "all.dat", "--cache", cache, "g.gba"}, dir.path());
      });
    for (std::thread& thread : threads) thread.join();
    for (const CliRun& run : runs) {
      EXPECT_EQ(run.status, 0) << round << run.err;
      EXPECT_EQ(run.err, "") << round;
    }
  }
  // The caches each run made and did not move into place are gone.
  for (const std::string& name : dir.List()) EXPECT_EQ(name.find(".new"), std::string::npos) << name;
}

// What a shell command prints (stdout, trailing newline gone); "" when it fails.
std::string Shell(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    if (pclose(pipe) != 0) out.clear();
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A loop device over a file, detached when the test ends (its mount first).
class LoopMount {
 public:
  LoopMount(const std::string& file, const std::string& at) : m_at(at) {
    m_device = Shell("losetup -f --show '" + file + "'");
  }
  ~LoopMount() {
    Unmount();
    if (!m_device.empty()) std::system(("losetup -d " + m_device).c_str());
  }
  LoopMount(const LoopMount&) = delete;
  LoopMount& operator=(const LoopMount&) = delete;
  bool Mount() {
    m_mounted =
        !m_device.empty() && std::system(("mount -t squashfs -o ro " + m_device + " '" + m_at + "'").c_str()) == 0;
    return m_mounted;
  }
  // What the device reads is the file's bytes again, not what it held before.
  bool Unmount() {
    if (m_mounted && std::system(("umount '" + m_at + "'").c_str()) != 0) return false;
    m_mounted = false;
    return std::system(("blockdev --flushbufs " + m_device).c_str()) == 0;
  }

 private:
  std::string m_at;
  std::string m_device;
  bool m_mounted = false;
};

// Two squashfs images, one byte apart, made with the same times and mounted in turn from
// one loop device: device, inode, size and both times of the image are the same. The
// stamp names no bytes there: each is hashed, told once, and restore --dat writes no
// file the DAT does not list. Mounts need root: scripts/test.sh runs this as root.
TEST(CliCacheMounts, EqualStampsOnSquashfsAreHashedEachTime) {
  if (geteuid() != 0) GTEST_SKIP() << "the loop mounts need root";
  if (Shell("command -v mksquashfs").empty()) GTEST_SKIP() << "no mksquashfs (squashfs-tools)";
  ScratchFolder dir;
  for (const char* folder : {"full", "a", "b", "mnt", "out"}) ASSERT_EQ(mkdir((dir / folder).c_str(), 0755), 0);
  const Bytes ds = DsImage(0x20000, 0x9000);
  Bytes changed = Head(ds, 0x9000);
  changed[0x8000] ^= 0x5a;
  ASSERT_TRUE(WriteFileBytes(dir / "full/game.nds", ds));
  ASSERT_TRUE(WriteFileBytes(dir / "a/game.nds", Head(ds, 0x9000)));
  ASSERT_TRUE(WriteFileBytes(dir / "b/game.nds", changed));
  Python(dir.path(), kDatScript);
  for (const char* side : {"a", "b"})
    ASSERT_FALSE(Shell("cd '" + dir.path() + "' && mksquashfs " + side + " " + side +
                       ".sqsh -noappend -quiet -all-root -noI -noD -noF -noX -all-time 1600000000"
                       " -mkfs-time 1600000000 && echo made")
                     .empty());
  const Bytes first = BytesOf(dir / "a.sqsh");
  const Bytes second = BytesOf(dir / "b.sqsh");
  ASSERT_EQ(first.size(), second.size());
  ASSERT_TRUE(WriteFileBytes(dir / "disk.sqsh", first));
  LoopMount loop(dir / "disk.sqsh", dir / "mnt");
  if (!loop.Mount()) GTEST_SKIP() << "no squashfs loop mount here";
  struct stat was;
  ASSERT_EQ(stat((dir / "mnt/game.nds").c_str(), &was), 0);

  const CacheTimes times;
  const Names verify = {"verify", "--json", "--dat", "all.dat", "--cache", "c.sqlite", "mnt/game.nds"};
  const std::string told = "romtrim: the digest cache is not used on squashfs: mnt/game.nds\n";
  const CliRun a = RunRomtrim(verify, dir.path());
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.err, told);
  ASSERT_EQ(a.Lines().size(), 2u) << a.out;
  EXPECT_EQ(a.Lines()[0]["action"], "verified");

  // The other image's bytes under the same device, in place.
  ASSERT_TRUE(loop.Unmount());
  const int fd = open((dir / "disk.sqsh").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, second.data(), second.size(), 0), static_cast<ssize_t>(second.size()));
  ASSERT_EQ(fsync(fd), 0);
  close(fd);
  ASSERT_TRUE(loop.Mount());
  struct stat now;
  ASSERT_EQ(stat((dir / "mnt/game.nds").c_str(), &now), 0);
  ASSERT_EQ(now.st_dev, was.st_dev);
  ASSERT_EQ(now.st_ino, was.st_ino);
  ASSERT_EQ(now.st_size, was.st_size);
  ASSERT_EQ(now.st_mtim.tv_sec, was.st_mtim.tv_sec);
  ASSERT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
  ASSERT_EQ(now.st_ctim.tv_sec, was.st_ctim.tv_sec);
  ASSERT_EQ(now.st_ctim.tv_nsec, was.st_ctim.tv_nsec);
  ASSERT_TRUE(HoldsBytes(dir / "mnt/game.nds", changed));

  const CliRun b = RunRomtrim(verify, dir.path());
  const CliRun plain = RunRomtrim({"verify", "--json", "--dat", "all.dat", "--no-cache", "mnt/game.nds"}, dir.path());
  EXPECT_EQ(plain.status, 1);
  EXPECT_EQ(b.status, plain.status) << b.out;
  EXPECT_EQ(b.out, plain.out);
  EXPECT_EQ(b.err, told);
  const CliRun restore =
      RunRomtrim({"restore", "--dat", "all.dat", "--cache", "c.sqlite", "-o", "out", "mnt/game.nds"}, dir.path());
  EXPECT_NE(restore.status, 0) << restore.out;
  EXPECT_TRUE(BytesOf(dir / "out/game.nds").empty()) << restore.out;
}

}  // namespace
