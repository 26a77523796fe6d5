// romtrim on the images inside .zip and .7z archives, as a process on real archives made
// by the tools collectors use (Python's zipfile, bsdtar): the entries worked on where the
// archive stands, the archive never changed, hostile names kept inside the folder, and
// damaged archives told while the other inputs go on.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "CliImages.h"
#include "RunRomtrim.h"
#include "support/Scratch.h"

namespace {

using Json = nlohmann::json;
using Names = std::vector<std::string>;

struct Entry {
  std::string name;
  Bytes bytes;
  const char* method = "deflated";  // a zip entry's: stored, deflated or zstd (MakeZip.py)
};

// Runs a tool (python3, bsdtar) in folder; its exit status.
int Tool(const std::vector<std::string>& args, const std::string& folder) {
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (freopen("/dev/null", "w", stdout) && chdir(folder.c_str()) == 0) execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A .zip by Python's zipfile (a zstd entry by the zstd command), names taken exactly as
// given.
void MakeZip(const std::string& zip, const std::vector<Entry>& entries) {
  ScratchFolder parts;
  std::vector<std::string> args{"python3", ROMTRIM_TEST_TOOLS "/MakeZip.py", zip};
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string part = parts / std::to_string(i);
    ASSERT_TRUE(WriteFileBytes(part, entries[i].bytes));
    args.insert(args.end(), {entries[i].name, entries[i].method, part});
  }
  ASSERT_EQ(Tool(args, parts.path()), 0) << "python3 could not write " << zip;
}

// An archive by bsdtar from plain names (a .7z, or an encrypted .zip with options).
void MakeWithBsdtar(const std::string& archive, const std::vector<Entry>& entries, const Names& options) {
  ScratchFolder staging;
  std::vector<std::string> args{"bsdtar"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-cf", archive});
  for (const Entry& entry : entries) {
    ASSERT_TRUE(WriteFileBytes(staging / entry.name, entry.bytes));
    args.push_back(entry.name);
  }
  ASSERT_EQ(Tool(args, staging.path()), 0) << "bsdtar could not write " << archive;
}

void Make7z(const std::string& archive, const std::vector<Entry>& entries) {
  MakeWithBsdtar(archive, entries, {"--format", "7zip"});
}

// A .7z of zstd, as ROM managers write it, by Debian's py7zr (its own Python).
void MakeZstd7z(const std::string& archive, const std::vector<Entry>& entries) {
  ScratchFolder parts;
  std::vector<std::string> args{"/usr/bin/python3", ROMTRIM_TEST_TOOLS "/MakeZstd7z.py", archive};
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string part = parts / std::to_string(i);
    ASSERT_TRUE(WriteFileBytes(part, entries[i].bytes));
    args.insert(args.end(), {entries[i].name, part});
  }
  ASSERT_EQ(Tool(args, parts.path()), 0) << "py7zr could not write " << archive;
}

struct Format {
  const char* archive;
  const char* method;  // a zip's entries' (MakeZip.py); a .7z's: lzma (bsdtar) or zstd (py7zr)
};
const Format kFormats[] = {
    {"set.zip", "stored"}, {"set.zip", "deflated"}, {"set.zip", "zstd"}, {"set.7z", "lzma"}, {"set.7z", "zstd"}};

// An archive of the format, its entries all of its method.
void MakeArchive(const std::string& archive, const Format& format, std::vector<Entry> entries) {
  if (std::string(format.archive) == "set.7z") {
    if (std::string(format.method) == "zstd")
      MakeZstd7z(archive, entries);
    else
      Make7z(archive, entries);
    return;
  }
  for (Entry& entry : entries) entry.method = format.method;
  MakeZip(archive, entries);
}

// The images of the sets: a DS image with a tail to cut, a GBA one, a trimmed DS image.
const Bytes kDs = DsImage(0x20000, 0x9000);
const Bytes kGba = FilledGbaImage(5000, 0x10000, 0x00);
const Bytes kTrimmed = DsImage(0x9000, 0x9000, 0, 9);

Bytes Note() { return Bytes(40, 'n'); }

// A DAT ("Packed") of one DS game whose dump is kDs, trimmed Head(kDs, 0x9000).
Bytes PackedDat() {
  const std::string dat =
      R"x(<?xml version="1.0"?><datafile><header><name>Packed</name></header>)x"
      R"x(<game name="DS Game (Europe)"><rom name="DS Game (Europe).nds" size="131072" crc="ccd8e928")x"
      R"x( sha1="263bfcbc546190c943ed5de24b835e54dc5ad99f"/></game></datafile>)x";
  return Bytes(dat.begin(), dat.end());
}

// A zip holding another zip that holds an image: the inner one is never opened.
Bytes NestedZip() {
  ScratchFolder inner;
  MakeZip(inner / "inner.zip", {{"Deep.nds", kDs}});
  return Content(inner / "inner.zip");
}

class CliArchive : public ::testing::Test {
 protected:
  ScratchFolder dir;
  CliRun Run(const std::vector<std::string>& args) { return RunRomtrim(args, dir.path()); }
  // The set every format holds: two images, a note and a nested archive.
  std::vector<Entry> Set() {
    return {{"readme.txt", Note()}, {"Game.nds", kDs}, {"inner.zip", NestedZip()}, {"Small.gba", kGba}};
  }
};

// Each format: trim writes plain images beside the archive, a second run is up to date,
// restore gives the full image back, and the archive keeps every byte.
TEST_F(CliArchive, TrimAndRestoreEntriesOfEachFormat) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(std::string(format.archive) + " " + format.method);
    const std::string name = format.archive;
    MakeArchive(dir / name, format, Set());
    const Bytes archive = Content(dir / name);

    CliRun run = Run({"trim", name});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.List(), (Names{"Game_Trim.nds", "Small_Trim.gba", name}));
    EXPECT_EQ(Content(dir / "Game_Trim.nds"), Head(kDs, 0x9000));
    EXPECT_EQ(Content(dir / "Small_Trim.gba"), Head(kGba, 5120));
    const Names lines = run.OutLines();
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_NE(lines[0].find("trimmed "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(name + ":Game.nds"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(name + ":Small.gba"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("2 images (2 trimmed)"), std::string::npos) << lines[2];

    run = Run({"trim", name});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("2 images (2 up to date)"), std::string::npos) << run.out;

    run = Run({"restore", "Game_Trim.nds", "-o", "full"});
    EXPECT_EQ(run.status, 0) << run.err;
    RemoveTree(dir / "full");
    EXPECT_EQ(Content(dir / name), archive);
    for (const char* made : {"Game_Trim.nds", "Small_Trim.gba"}) std::remove((dir / made).c_str());
    std::remove((dir / name).c_str());
  }
}

TEST_F(CliArchive, RestoreOfAnEntryAndTheMirrorBelowOutput) {
  ASSERT_EQ(mkdir((dir / "roms").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "roms/usa").c_str(), 0755), 0);
  // A UTF-8 name (zipfile flags it so) reaches the file system whole, whatever the locale.
  MakeZip(
      dir / "roms/usa/set.zip",
      {{"Game.nds", kTrimmed}, {"sub/Other.nds", Head(kDs, 0x9000)}, {"\xE6\xB8\xB8/Spiel \xC3\xBC.nds", kTrimmed}});
  CliRun run = Run({"restore", "-o", "out", "-r", "roms"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ListFolder(dir / "out/usa/set"), (Names{"Game.nds", "Other.nds", "Spiel \xC3\xBC.nds"}));
  EXPECT_EQ(Content(dir / "out/usa/set/Other.nds"), kDs);
  // Without -r the images go into the folder itself, as a named file's do.
  run = Run({"restore", "-o", "flat", "roms/usa/set.zip"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ListFolder(dir / "flat"), (Names{"Game.nds", "Other.nds", "Spiel \xC3\xBC.nds"}));
  EXPECT_EQ(Content(dir / "flat/Other.nds"), kDs);
  // Beside the archive: ENTRY_Restored.EXT, by the entry's last name alone.
  run = Run({"restore", "roms/usa/set.zip"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ListFolder(dir / "roms/usa"),
            (Names{"Game_Restored.nds", "Other_Restored.nds", "Spiel \xC3\xBC_Restored.nds", "set.zip"}));
  EXPECT_EQ(Content(dir / "roms/usa/Other_Restored.nds"), kDs);
}

TEST_F(CliArchive, CheckAndJsonNameTheArchiveAndTheEntry) {
  MakeZip(dir / "set.zip", {{"sub/Game.nds", kDs}, {"Done.nds", kTrimmed}});
  CliRun run = Run({"check", "set.zip"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("set.zip:sub/Game.nds"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("trim: would trim"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("trim: nothing to cut"), std::string::npos) << run.out;

  run = Run({"check", "--json", "set.zip"});
  const std::vector<Json> lines = run.Lines();
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0]["path"], "set.zip:sub/Game.nds");
  EXPECT_EQ(lines[0]["archive"], "set.zip");
  EXPECT_EQ(lines[0]["entry"], "sub/Game.nds");
  EXPECT_EQ(lines[0]["action"], "would trim");
  EXPECT_EQ(lines[0]["size"], 0x20000);
  EXPECT_EQ(lines[0]["kept"], 0x9000);
  EXPECT_EQ(lines[0]["title"], "ROMTRIMTEST");
  EXPECT_EQ(lines[1]["action"], "already trimmed");
  // trim's plan in check is the real trim's: the output beside the archive.
  ASSERT_TRUE(WriteFileBytes(dir / "Game_Trim.nds", Bytes(10, 1)));
  run = Run({"check", "--json", "set.zip"});
  ASSERT_FALSE(run.Lines().empty()) << run.out;
  EXPECT_EQ(run.Lines()[0]["action"], "would fail") << run.out;
}

// The dry run says what the real run then does, entry by entry, failures included.
// check tells trim's claims as trim's plan, whether they are made while it works or
// first (a progress line counts the images): what trim -n refuses, check would fail.
TEST_F(CliArchive, CheckRefusesWhatTrimsClaimsRefuse) {
  MakeZip(dir / "set.zip", {{"Game.nds", kDs}});
  ASSERT_TRUE(WriteFileBytes(dir / "Game.nds", kDs));
  const std::string reason = "another input has the same output: set.zip:Game.nds";
  const CliRun trim = Run({"trim", "--json", "-n", "set.zip", "Game.nds"});
  ASSERT_EQ(trim.Lines().size(), 3u) << trim.out;
  EXPECT_EQ(trim.Lines()[1]["reason"], reason);
  for (const bool progress : {false, true}) {
    SCOPED_TRACE(progress ? "claimed first" : "claimed while working");
    std::vector<std::string> args = {"check", "--json", "set.zip", "Game.nds", "./Game.nds"};
    if (progress) args.push_back("--progress");
    const CliRun run = Run(args);
    const std::vector<Json> lines = run.Lines();
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0]["action"], "would trim");
    EXPECT_EQ(lines[1]["path"], "Game.nds");
    EXPECT_EQ(lines[1]["action"], "would fail");
    EXPECT_EQ(lines[1]["reason"], reason);
    EXPECT_EQ(lines[1]["trim"], "would fail: " + reason);
    EXPECT_EQ(lines[1]["kept"], 0x9000) << "its facts are told all the same";
    EXPECT_EQ(lines[2]["summary"]["would_fail"], 1);
  }
  EXPECT_EQ(dir.List(), (Names{"Game.nds", "set.zip"}));
}

// Beside the archive, an entry with nothing to cut writes nothing, not even a working
// file made only to go again: the folder, watched by the kernel (inotify) for the whole
// run, sees no file made. One with a tail to cut is written as ever.
TEST_F(CliArchive, AnEntryWithNothingToCutMakesNoFile) {
  const Bytes full = Pattern(0x40000, 41);  // no trailing block of fill
  MakeZip(dir / "set.zip", {{"Full.gba", full}, {"Done.nds", Head(kDs, 0x9000)}, {"Cut.gba", kGba}});
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_CREATE | IN_MOVED_TO), 0);
  const CliRun run = Run({"trim", "set.zip"});
  std::vector<std::string> made;
  alignas(struct inotify_event) char events[4096];
  for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
    for (char* at = events; at < events + got;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(at);
      if (event->len > 0) made.push_back(event->name);
      at += sizeof(struct inotify_event) + event->len;
    }
  close(watch);
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(made.size(), 2u) << "the one trimmed image's working file and output alone";
  EXPECT_EQ(made[0].rfind("~RomTrim-", 0), 0u) << made[0];
  EXPECT_EQ(made[1], "Cut_Trim.gba");
  EXPECT_EQ(Content(dir / "Cut_Trim.gba"), Head(kGba, 5120));
  EXPECT_EQ(dir.List(), (Names{"Cut_Trim.gba", "set.zip"}));
}

// With -o an entry that may not be cut is copied whole as it streams past, one that is
// cut is cut to its kept bytes though its tail of mixed fill passed first, and a second
// run finds every output up to date.
TEST_F(CliArchive, IntoAFolderEveryEntryArrives) {
  Bytes data = kDs;
  data[0x1F000] = 0x42;
  SealDsHeader(data);
  Bytes shorter = Head(kDs, 0x9000);
  PutU32(shorter, 0x80, 0x20000);
  SealDsHeader(shorter);
  Bytes mixed = kDs;
  for (size_t at = 0x9000; at < mixed.size(); at += 0x2000) mixed[at] = 0x00;
  MakeZip(dir / "set.zip", {{"Data.nds", data}, {"Mixed.nds", mixed}, {"Short.nds", shorter}, {"Small.gba", kGba}});
  CliRun run = Run({"trim", "-n", "--json", "-o", "card", "set.zip"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(PathExists(dir / "card"));
  std::vector<Json> lines = run.Lines();
  ASSERT_EQ(lines.size(), 5u) << run.out;
  EXPECT_EQ(lines[0]["action"], "would copy whole");
  EXPECT_EQ(lines[1]["action"], "would trim");
  EXPECT_EQ(lines[2]["action"], "would copy whole");
  EXPECT_EQ(lines[2]["reason"], "the file is shorter than its header says (it may be incomplete)");
  for (const bool again : {false, true}) {
    SCOPED_TRACE(again ? "again" : "first");
    run = Run({"trim", "--json", "-o", "card", "set.zip"});
    EXPECT_EQ(run.status, 0) << run.err;
    lines = run.Lines();
    ASSERT_EQ(lines.size(), 5u) << run.out;
    EXPECT_EQ(lines[0]["action"], again ? "up to date" : "copied whole");
    if (!again) EXPECT_EQ(lines[0]["reason"], "the tail holds data: the bytes after its used size are not padding");
    EXPECT_EQ(lines[0]["kept"], data.size());
    EXPECT_EQ(ListFolder(dir / "card"), (Names{"Data.nds", "Mixed.nds", "Short.nds", "Small.gba"}));
    EXPECT_EQ(Content(dir / "card/Data.nds"), data);
    EXPECT_EQ(Content(dir / "card/Mixed.nds"), Head(mixed, 0x9000));
    EXPECT_EQ(Content(dir / "card/Short.nds"), shorter);
    EXPECT_EQ(Content(dir / "card/Small.gba"), Head(kGba, 5120));
  }
}

// -c takes an archive that holds one image: that entry's output alone on stdout.
TEST_F(CliArchive, ToStdoutTheArchivesOneImage) {
  MakeZip(dir / "one.zip", {{"Game.nds", kDs}, {"readme.txt", Pattern(100)}});
  MakeZip(dir / "two.zip", {{"Game.nds", kDs}, {"Small.gba", kGba}});
  MakeZip(dir / "none.zip", {{"readme.txt", Pattern(100)}});
  CliRun run = Run({"trim", "-c", "one.zip"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Bytes(run.out.begin(), run.out.end()) == Head(kDs, 0x9000)) << run.out.size() << " bytes";
  EXPECT_NE(run.err.find("one.zip:Game.nds -> stdout"), std::string::npos) << run.err;
  for (const char* held : {"two.zip holds 2 images", "none.zip holds 0 images"}) {
    const std::string archive = std::string(held).substr(0, std::string(held).find(' '));
    run = Run({"restore", "-c", archive});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "romtrim: --stdout takes one image: " + std::string(held) + "\n");
  }
  EXPECT_EQ(dir.List(), (Names{"none.zip", "one.zip", "two.zip"}));
}

// An entry whose mode tells no file type (as a 7-Zip build with Zstandard writes it)
// is read as the plain file it is: a method the library cannot read is told with the
// library's own reason, not as "no plain file".
TEST_F(CliArchive, AnEntryOfAMethodTheLibraryLacksIsToldWithItsReason) {
  MakeWithBsdtar(dir / "bzip2.7z", {{"Game.gba", kGba}}, {"--format", "7zip", "--options", "7zip:compression=bzip2"});
  ASSERT_EQ(Tool({"python3", ROMTRIM_TEST_TOOLS "/Lz47z.py", "bzip2.7z", "lz4.7z"}, dir.path()), 0);
  const CliRun run = Run({"check", "lz4.7z"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "romtrim: lz4.7z:Game.gba: reading the file failed: Unknown codec ID: 4f71104\n");
}

// zstd entries, as ROM managers write them (a zip's method 93, a .7z's zstd folder), go
// through every command: check, verify against a DAT itself in a zstd zip, restore of a
// trimmed entry, and trim -o; entries of a multiple of 128 KiB (every image's size)
// end where they should.
TEST_F(CliArchive, ZstdEntriesGoThroughEveryCommand) {
  MakeZip(dir / "dats.zip", {{"Nintendo - DS.dat", PackedDat(), "zstd"}});
  for (const Format& format : {Format{"set.zip", "zstd"}, Format{"set.7z", "zstd"}}) {
    SCOPED_TRACE(format.archive);
    const std::string name = format.archive;
    MakeArchive(dir / name, format,
                {{"DS Game (Europe).nds", Head(kDs, 0x9000)}, {"Full.nds", kDs}, {"Small.gba", kGba}});
    CliRun run = Run({"check", "--json", name});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<Json> lines = run.Lines();
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[1]["entry"], "Full.nds");
    EXPECT_EQ(lines[1]["kept"], 0x9000);

    run = Run({"verify", "--json", "--dat", "dats.zip", name});
    lines = run.Lines();
    ASSERT_GE(lines.size(), 1u) << run.out << run.err;
    EXPECT_EQ(lines[0]["action"], "verified") << run.out;
    EXPECT_EQ(lines[0]["match"], "trimmed");

    run = Run({"restore", "-o", "full", name});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Content(dir / "full/DS Game (Europe).nds"), kDs);
    run = Run({"trim", "-o", "cut", name});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Content(dir / "cut/Full.nds"), Head(kDs, 0x9000));
    EXPECT_EQ(Content(dir / "cut/Small.gba"), Head(kGba, 5120));
    for (const char* made : {"full", "cut"}) RemoveTree(dir / made);
    std::remove((dir / name).c_str());
  }
}

TEST_F(CliArchive, DryRunIsTheRealRun) {
  MakeZip(dir / "set.zip", {{"a/Game.nds", kDs}, {"b/Game.nds", kDs}, {"Done.gba", kGba}, {"C:x.nds", kDs}});
  ASSERT_TRUE(WriteFileBytes(dir / "Done_Trim.gba", Bytes(5, 5)));
  const CliRun plan = Run({"trim", "--json", "-n", "set.zip"});
  EXPECT_EQ(dir.List(), (Names{"Done_Trim.gba", "set.zip"}));
  const CliRun real = Run({"trim", "--json", "set.zip"});
  EXPECT_EQ(plan.status, real.status);
  const std::vector<Json> planned = plan.Lines(), done = real.Lines();
  ASSERT_EQ(planned.size(), 5u) << plan.out;
  ASSERT_EQ(done.size(), planned.size()) << real.out;
  for (size_t i = 0; i + 1 < planned.size(); ++i) {
    SCOPED_TRACE(planned[i].dump());
    EXPECT_EQ(planned[i]["path"], done[i]["path"]);
    EXPECT_EQ(planned[i].value("reason", ""), done[i].value("reason", ""));
    EXPECT_EQ(planned[i]["action"] == "would trim", done[i]["action"] == "trimmed");
  }
  EXPECT_EQ(done[0]["action"], "trimmed");
  EXPECT_EQ(done[1]["reason"], "another input has the same output: set.zip:a/Game.nds");
  EXPECT_EQ(done[2]["action"], "failed");  // Done_Trim.gba is in the way
  EXPECT_EQ(done[3]["reason"], "the archive entry has no usable name");
  EXPECT_EQ(real.err.find("romtrim: Done_Trim.gba: output exists (use -f to replace it)\n") != std::string::npos, true)
      << real.err;
}

// Entry names are no paths: only the last component is used, and a name that cannot
// be one fails alone; nothing is written outside the archive's folder.
TEST_F(CliArchive, HostileNamesNeverWriteOutside) {
  ASSERT_EQ(mkdir((dir / "work").c_str(), 0755), 0);
  const std::vector<Entry> entries = {
      {"../x.nds", kDs},    {"/abs.nds", kDs}, {"..\\..\\back.nds", kDs}, {"C:x.nds", kDs},
      {"a\x01.nds", kDs},   {"", kDs},         {"folder.nds/", Bytes()},  {"sub/..", kDs},
      {"dir/CON.nds", kDs}, {"sub/./.", kDs},  {"COM\u00b9.nds", kDs},  // COM¹: a device of Windows too
  };
  MakeZip(dir / "work/set.zip", entries);
  const CliRun run = Run({"trim", "--json", "work/set.zip"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(dir.List(), (Names{"work"}));
  EXPECT_EQ(ListFolder(dir / "work"), (Names{"abs_Trim.nds", "back_Trim.nds", "set.zip", "x_Trim.nds"}));
  EXPECT_EQ(Content(dir / "work/x_Trim.nds"), Head(kDs, 0x9000));
  const std::vector<Json> lines = run.Lines();
  ASSERT_EQ(lines.size(), 9u) << run.out;
  for (size_t i = 3; i < 8; ++i) {
    EXPECT_EQ(lines[i]["action"], "failed") << lines[i];
    EXPECT_EQ(lines[i]["reason"], "the archive entry has no usable name") << lines[i];
  }
  EXPECT_NE(run.err.find("romtrim: work/set.zip:a\\x01.nds: the archive entry has no usable name\n"), std::string::npos)
      << run.err;
}

// With -r -o an archive's entries go to a folder named after it less its extension: a
// name that is no single usable folder name (a path step, a Windows device, one that
// Windows would change) fails the archive's entries, and no output leaves -o. Here the
// entry s.nds sits beside roms/s.nds, another image the run keeps.
TEST_F(CliArchive, AnArchiveNameIsNeverAPathStep) {
  const Bytes kept = DsImage(0x20000, 0x8000, 0, 3);
  const char* const unusable[] = {"...zip", "..zip",   "...7z",   " .zip",   "a..zip",
                                  "a .zip", "CON.zip", "a:b.zip", "x\\..zip"};
  for (const char* archive : unusable) {
    for (const char* command : {"trim", "restore"}) {
      SCOPED_TRACE(std::string(command) + " " + archive);
      ScratchFolder here;
      ASSERT_EQ(mkdir((here / "roms").c_str(), 0755), 0);
      ASSERT_TRUE(WriteFileBytes(here / "roms/s.nds", kept));
      const std::string name = archive;
      // An entry each command has work for: trim cuts it, restore fills it.
      const bool trim = std::string(command) == "trim";
      const Bytes image = trim ? kDs : Head(kDs, 0x9000);
      if (name.compare(name.size() - 3, 3, ".7z") == 0)
        Make7z(here / ("roms/" + name), {{"s.nds", image}});
      else
        MakeZip(here / ("roms/" + name), {{"s.nds", image}});
      const std::string entry = "roms/" + name + ":s.nds: the archive's name cannot be a folder name\n";
      for (const char* dry : {"-n", "-f"}) {
        const CliRun run = RunRomtrim({command, dry, "-r", "-o", "roms/out", "roms"}, here.path());
        EXPECT_EQ(run.status, 1) << dry << run.err;
        EXPECT_NE(run.err.find("romtrim: " + entry), std::string::npos) << dry << run.err;
        EXPECT_EQ(Content(here / "roms/s.nds"), kept);
        Names left{name, "s.nds"};
        if (std::string(dry) == "-f") left.push_back("out");
        std::sort(left.begin(), left.end());
        EXPECT_EQ(ListFolder(here / "roms"), left) << dry;
      }
      // The plain image beside it had its own output, into -o itself.
      EXPECT_EQ(ListFolder(here / "roms/out"), (Names{"s.nds"}));
      // Without -r every entry goes into -o itself; without -o beside the archive, by the
      // entry's name alone: the archive's name plays no part.
      CliRun run = RunRomtrim({command, "-o", "flat", "roms/" + name}, here.path());
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(ListFolder(here / "flat"), (Names{"s.nds"}));
      run = RunRomtrim({command, "roms/" + name}, here.path());
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(Content(here / (trim ? "roms/s_Trim.nds" : "roms/s_Restored.nds")), trim ? Head(kDs, 0x9000) : kDs);
      EXPECT_EQ(Content(here / "roms/s.nds"), kept);
    }
  }
  // A name with dots inside or before its extension alone is a name as any other.
  for (const char* archive : {"a.b.zip", ".zip", "Game (v1.1).7z"}) {
    SCOPED_TRACE(archive);
    ScratchFolder here;
    ASSERT_EQ(mkdir((here / "roms").c_str(), 0755), 0);
    const std::string name = archive;
    if (name.back() == 'z')
      Make7z(here / ("roms/" + name), {{"s.nds", kDs}});
    else
      MakeZip(here / ("roms/" + name), {{"s.nds", kDs}});
    const CliRun run = RunRomtrim({"trim", "-r", "-o", "out", "roms"}, here.path());
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string folder = name == ".zip" ? name : name.substr(0, name.rfind('.'));
    EXPECT_EQ(Content(here / ("out/" + folder + "/s.nds")), Head(kDs, 0x9000));
  }
}

// A file's output named as another input's folder below -o (roms/g.nds beside
// roms/g.nds.zip, whose entries go to out/g.nds/): the file fails by its claim, before any
// work, in the dry run as in the real run and at any -j; the archive's entries go on.
TEST_F(CliArchive, AFileOutputNeverTakesAnotherInputsFolder) {
  struct Layout {
    const char* what;
    std::function<void(const ScratchFolder&)> make;
    Names args;
    std::string file, other, folderOutput;
  };
  const Layout layouts[] = {
      {"an archive's folder",
       [](const ScratchFolder& at) {
         ASSERT_EQ(mkdir((at / "roms").c_str(), 0755), 0);
         ASSERT_TRUE(WriteFileBytes(at / "roms/g.nds", kTrimmed));
         MakeZip(at / "roms/g.nds.zip", {{"s.nds", kDs}});
       },
       {"roms"},
       "roms/g.nds",
       "roms/g.nds.zip",
       "out/g.nds/s.nds"},
      {"a mirrored folder of another named tree",
       [](const ScratchFolder& at) {
         for (const char* folder : {"x", "y", "y/g.nds"}) ASSERT_EQ(mkdir((at / folder).c_str(), 0755), 0);
         ASSERT_TRUE(WriteFileBytes(at / "x/g.nds", kTrimmed));
         ASSERT_TRUE(WriteFileBytes(at / "y/g.nds/s.nds", kDs));
       },
       {"x", "y"},
       "x/g.nds",
       "y/g.nds/s.nds",
       "out/g.nds/s.nds"},
  };
  for (const Layout& layout : layouts) {
    for (const char* jobs : {"1", "4"}) {
      for (const bool dry : {true, false}) {
        SCOPED_TRACE(std::string(layout.what) + " -j " + jobs + (dry ? " -n" : ""));
        ScratchFolder here;
        layout.make(here);
        Names args{"trim", "-j", jobs, "-r", "-o", "out"};
        if (dry) args.insert(args.begin() + 1, "-n");
        args.insert(args.end(), layout.args.begin(), layout.args.end());
        const CliRun run = RunRomtrim(args, here.path());
        EXPECT_EQ(run.status, 1) << run.err;
        // One failure, the file's by its claim; the folder is still made for the other.
        const std::string failure =
            "romtrim: " + layout.file + ": another input's folder has the same name: " + layout.other + "\n";
        EXPECT_EQ(
            run.err,
            (dry ? "romtrim: would make the folder out\nromtrim: would make the folder out/g.nds\n" : "") + failure);
        EXPECT_NE(run.out.find(dry ? "1 would trim" : "1 trimmed"), std::string::npos) << run.out;
        if (dry) {
          EXPECT_FALSE(PathExists(here / "out"));
        } else {
          EXPECT_EQ(Content(here / layout.folderOutput), Head(kDs, 0x9000));
        }
      }
    }
  }
}

// A name without the zip's UTF-8 flag is CP437, as the format says: its output is named
// in UTF-8 (café, not the byte 0x82), and the same name flagged UTF-8 is one output.
TEST_F(CliArchive, AnUnflaggedNameIsReadAsCp437) {
  MakeZip(dir / "old.zip", {{"cp437:caf\u00e9.nds", kDs}, {"cp437:dir/\u00dcn\u00f6.nds", kDs, "stored"}});
  const CliRun run = Run({"trim", "old.zip"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("old.zip:caf\u00e9.nds\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("old.zip:dir/\u00dcn\u00f6.nds\n"), std::string::npos) << run.out;
  EXPECT_EQ(dir.List(), (Names{"caf\u00e9_Trim.nds", "old.zip", "\u00dcn\u00f6_Trim.nds"}));
  EXPECT_EQ(Content(dir / "caf\u00e9_Trim.nds"), Head(kDs, 0x9000));
}

TEST_F(CliArchive, InPlaceIsAUsageErrorForAnArchive) {
  MakeZip(dir / "set.zip", {{"Game.nds", kDs}});
  ASSERT_EQ(mkdir((dir / "roms").c_str(), 0755), 0);
  MakeZip(dir / "roms/more.zip", {{"Game.nds", kDs}});
  ASSERT_TRUE(WriteFileBytes(dir / "roms/plain.nds", kDs));
  for (const Names& args : {Names{"trim", "-i", "set.zip"}, Names{"restore", "-i", "roms"}}) {
    const CliRun run = Run(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("-i cannot change an archive"), std::string::npos) << run.err;
  }
  EXPECT_EQ(Content(dir / "roms/plain.nds"), kDs);
  EXPECT_EQ(ListFolder(dir / "roms"), (Names{"more.zip", "plain.nds"}));
}

// A damaged archive fails its entry or itself, with the library's reason, on one line;
// the other inputs go on.
TEST_F(CliArchive, DamagedArchivesAreToldAndTheRestGoesOn) {
  ASSERT_TRUE(WriteFileBytes(dir / "plain.nds", kDs));
  // A flipped byte inside a deflated entry's data: its CRC no longer matches.
  MakeZip(dir / "crc.zip", {{"Game.nds", kDs}, {"Second.gba", kGba}});
  Bytes crc = Content(dir / "crc.zip");
  crc[30 + 8 + 200] ^= 0x01;
  ASSERT_TRUE(WriteFileBytes(dir / "crc.zip", crc));
  MakeZip(dir / "cut.zip", {{"Game.nds", kDs}});
  const Bytes whole = Content(dir / "cut.zip");
  ASSERT_TRUE(WriteFileBytes(dir / "cut.zip", Head(whole, whole.size() / 2)));
  MakeWithBsdtar(dir / "locked.zip", {{"Game.nds", kDs}},
                 {"--format", "zip", "--options", "zip:encryption=zipcrypt", "--passphrase", "secret"});
  // An entry that inflates past the size it declares (both headers say 64 KiB).
  MakeZip(dir / "big.zip", {{"Game.nds", kDs}});
  Bytes big = Content(dir / "big.zip");
  PutU32(big, 22, 0x10000);
  const size_t central = std::string(big.begin(), big.end()).find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  PutU32(big, central + 24, 0x10000);
  ASSERT_TRUE(WriteFileBytes(dir / "big.zip", big));
  // A flipped byte inside a zstd frame, of a zip entry and of a .7z's folder.
  MakeZip(dir / "zcrc.zip", {{"Game.nds", kDs, "zstd"}, {"Second.gba", kGba, "zstd"}});
  Bytes zcrc = Content(dir / "zcrc.zip");
  zcrc[30 + 8 + 200] ^= 0x01;
  ASSERT_TRUE(WriteFileBytes(dir / "zcrc.zip", zcrc));
  MakeZstd7z(dir / "zseven.7z", {{"Game.nds", kDs}});
  Bytes zseven = Content(dir / "zseven.7z");
  zseven[32 + 200] ^= 0x01;
  ASSERT_TRUE(WriteFileBytes(dir / "zseven.7z", zseven));
  Make7z(dir / "cut.7z", {{"Game.nds", kDs}});
  const Bytes seven = Content(dir / "cut.7z");
  ASSERT_TRUE(WriteFileBytes(dir / "cut.7z", Head(seven, seven.size() - 20)));
  ASSERT_TRUE(WriteFileBytes(dir / "half.7z", Head(seven, seven.size() / 2)));

  // -r: each archive a folder of its own, as their entries share names.
  const CliRun run = Run({"trim", "-r", "-o", "out", "crc.zip", "zcrc.zip", "zseven.7z", "cut.zip", "locked.zip",
                          "big.zip", "cut.7z", "half.7z", "plain.nds"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(Content(dir / "out/plain.nds"), Head(kDs, 0x9000));
  EXPECT_EQ(Content(dir / "out/crc/Second.gba"), Head(kGba, 5120));  // the entry after the damaged one
  EXPECT_FALSE(PathExists(dir / "out/crc/Game.nds"));
  EXPECT_EQ(Content(dir / "out/zcrc/Second.gba"), Head(kGba, 5120));
  EXPECT_FALSE(PathExists(dir / "out/zcrc/Game.nds"));
  for (const char* archive : {"crc.zip:Game.nds: ", "zcrc.zip:Game.nds: reading the file failed: ",
                              "zseven.7z:Game.nds: reading the file failed: ", "cut.zip: ", "locked.zip:Game.nds: ",
                              "big.zip:Game.nds: ", "cut.7z: "}) {
    SCOPED_TRACE(archive);
    EXPECT_NE(run.err.find(std::string("romtrim: ") + archive), std::string::npos) << run.err;
  }
  EXPECT_NE(run.err.find("CRC"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("assphrase"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("wrong size"), std::string::npos) << run.err;
  // The 7-Zip reader gives no text for a file cut short: what the archive's own head says.
  EXPECT_NE(run.err.find("romtrim: half.7z: the archive could not be read: it is cut short: its index ends past the "
                         "file's end\n"),
            std::string::npos)
      << run.err;
  // One line per failure, each naming its input; no working file left.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 8) << run.err;
  for (const std::string& name : ListFolder(dir / "out")) EXPECT_EQ(name.find("~RomTrim"), std::string::npos);
  EXPECT_FALSE(PathExists(dir / "out/cut"));
}

// An archive met in a folder is walked as an image is: a link is not followed, a FIFO
// is refused without waiting on it.
TEST_F(CliArchive, WalkRulesHoldForArchives) {
  ASSERT_EQ(mkdir((dir / "roms").c_str(), 0755), 0);
  MakeZip(dir / "set.zip", {{"Game.nds", kDs}});
  ASSERT_EQ(symlink((dir / "set.zip").c_str(), (dir / "roms/link.zip").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "roms/pipe.7z").c_str(), 0644), 0);
  MakeZip(dir / "roms/notes.zip", {{"readme.txt", Note()}});
  const CliRun run = RunRomtrim({"trim", "--json", "roms"}, dir.path(), {}, 30);
  EXPECT_EQ(run.status, 1) << run.err;
  const std::vector<Json> lines = run.Lines();
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0]["path"], "roms/link.zip");
  EXPECT_EQ(lines[0]["action"], "skipped");
  EXPECT_EQ(lines[1]["path"], "roms/pipe.7z");
  EXPECT_EQ(lines[1]["action"], "failed");
  EXPECT_EQ(ListFolder(dir / "roms"), (Names{"link.zip", "notes.zip", "pipe.7z"}));
  // Named, an archive without images is told.
  const CliRun named = Run({"check", "roms/notes.zip"});
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.err, "romtrim: roms/notes.zip: skipped: the archive holds no .nds, .dsi, .srl or .gba entry\n");
}

// verify of an entry against a DAT, and the DAT itself packed in a zip.
TEST_F(CliArchive, VerifyAnEntryAgainstAZippedDat) {
  MakeZip(dir / "dats.zip", {{"readme.txt", Note()}, {"Nintendo - DS.dat", PackedDat()}});
  MakeZip(dir / "set.zip", {{"DS Game (Europe).nds", Head(kDs, 0x9000)}});
  ASSERT_EQ(mkdir((dir / "dats").c_str(), 0755), 0);
  ASSERT_EQ(rename((dir / "dats.zip").c_str(), (dir / "dats/dats.zip").c_str()), 0);
  for (const char* given : {"dats/dats.zip", "dats"}) {
    SCOPED_TRACE(given);
    const CliRun run = Run({"verify", "--json", "--dat", given, "set.zip"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<Json> lines = run.Lines();
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0]["action"], "verified");
    EXPECT_EQ(lines[0]["match"], "trimmed");
    EXPECT_EQ(lines[0]["entry"], "DS Game (Europe).nds");
    EXPECT_EQ(lines[1]["summary"]["dats"][0]["name"], "Packed");
  }
  // --fixdat never writes over the archive a DAT or an image is read from.
  const Bytes pack = Content(dir / "dats/dats.zip"), set = Content(dir / "set.zip");
  for (const char* over : {"dats/dats.zip", "set.zip"}) {
    SCOPED_TRACE(over);
    const CliRun run = Run({"verify", "--dat", "dats", "--fixdat", over, "set.zip"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--fixdat would write over"), std::string::npos) << run.err;
  }
  EXPECT_EQ(Content(dir / "dats/dats.zip"), pack);
  EXPECT_EQ(Content(dir / "set.zip"), set);
}

}  // namespace
