// The working file is ours alone, as romtrim runs on real files: a link, a FIFO or
// another user's file at any name a trim or restore writes is refused and every byte
// of every file stays; two outputs differing in case never meet; a report that does
// not reach stdout is no success.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "CliImages.h"
#include "FolderSnapshot.h"
#include "RunRomtrim.h"
#include "core/output/SafeOutput.h"
#include "support/Scratch.h"

using namespace romtrim;

namespace {

std::string Working(const std::string& output) { return WorkingFileName(output, false); }

TEST(CliLinks, ALinkAtAnyNameWeWriteIsRefusedAndNoFileChanges) {
  enum class Kind { Symbolic, Hard };
  struct Site {
    const char* name;
    std::vector<std::string> args;
    std::string at;      // the name the link is planted at
    const char* reason;  // what the run says (after "romtrim: IN: ")
  };
  const std::string trimWorking = Working("a_Trim.nds");
  const std::string restoreWorking = Working("t_Restored.nds");
  const std::vector<Site> sites = {
      {"trim's working file", {"trim", "a.nds"}, trimWorking, "a file that is not ours is in the way: ./"},
      {"trim's default output", {"trim", "a.nds"}, "a_Trim.nds", "output exists (use -f to replace it)"},
      {"restore's working file", {"restore", "t.nds"}, restoreWorking, "a file that is not ours is in the way: ./"},
      {"restore's output", {"restore", "t.nds"}, "t_Restored.nds", "output exists (use -f to replace it)"},
  };
  const char* const isInput = "the output is the input";
  for (const Kind kind : {Kind::Symbolic, Kind::Hard}) {
    for (const Site& site : sites) {
      for (const char* target : {"input", "other"}) {
        const std::string label =
            std::string(kind == Kind::Symbolic ? "symbolic" : "hard") + " link at " + site.name + " to the " + target;
        SCOPED_TRACE(label);
        ScratchFolder dir;
        ASSERT_TRUE(WriteFileBytes(dir / "a.nds", DsImage(0x20000, 0x9000)));
        ASSERT_TRUE(WriteFileBytes(dir / "t.nds", DsImage(0x9000, 0x9000)));
        ASSERT_TRUE(WriteFileBytes(dir / "other.doc", Bytes(5000, 0x5A)));
        const std::string input = site.args[1];
        const std::string to = std::string(target) == "input" ? input : "other.doc";
        if (kind == Kind::Symbolic)
          ASSERT_EQ(symlink(to.c_str(), (dir / site.at).c_str()), 0);
        else
          ASSERT_EQ(link((dir / to).c_str(), (dir / site.at).c_str()), 0);
        const FolderSnapshot before = TakeSnapshot(dir);
        const CliRun run = RunRomtrim(site.args, dir.path());
        EXPECT_EQ(run.status, 1) << run.out;
        std::string reason = site.reason;
        if (reason.back() == '/') reason += site.at;
        // An output in the way is named itself; one that is the input is the input's failure.
        const bool inTheWay = reason.rfind("output exists", 0) == 0;
        if (to == input && inTheWay) reason = isInput;
        const std::string& named = inTheWay && to != input ? site.at : input;
        EXPECT_EQ(run.err, "romtrim: " + named + ": " + reason + "\n");
        EXPECT_EQ(TakeSnapshot(dir), before);
      }
    }
  }
}

// A walk never follows a link: one met in a folder, to a file outside the tree or to
// a folder, is listed as skipped and the file it leads to keeps every byte. A link
// named on the command line is followed.
TEST(CliLinks, AWalkListsALinkAsSkippedAndNeverFollowsIt) {
  ScratchFolder outside;
  ScratchFolder dir;
  const Bytes image = DsImage(0x20000, 0x9000);
  ASSERT_TRUE(WriteFileBytes(outside / "far.nds", image));
  ASSERT_EQ(mkdir((dir / "tree").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "tree/sub").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFileBytes(dir / "tree/sub/own.nds", image));
  ASSERT_EQ(symlink((outside / "far.nds").c_str(), (dir / "tree/sub/far.nds").c_str()), 0);
  ASSERT_EQ(symlink(outside.path().c_str(), (dir / "tree/away").c_str()), 0);
  const std::string skipped = ": skipped: a link (named links are followed; links met in a folder are not)\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> listed;  // the skipped links, in order
  } cases[] = {
      {"-r", {"trim", "-i", "-r", "tree"}, {"tree/away", "tree/sub/far.nds"}},
      {"-r, -j 4", {"trim", "-i", "-r", "-j", "4", "tree"}, {"tree/away", "tree/sub/far.nds"}},
      {"a folder named", {"trim", "-i", "tree/sub"}, {"tree/sub/far.nds"}},
      {"restore -r", {"restore", "-i", "-r", "tree"}, {"tree/away", "tree/sub/far.nds"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = RunRomtrim(c.args, dir.path());
    EXPECT_EQ(run.status, 1) << "skipped";
    std::string err;
    for (const std::string& link : c.listed) err += "romtrim: " + link + skipped;
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(Content(outside / "far.nds"), image);
    EXPECT_EQ(outside.List(), std::vector<std::string>{"far.nds"});
  }
  EXPECT_EQ(Content(dir / "tree/sub/own.nds").size(), 0x20000u) << "restored again after the trims";
  const CliRun named = RunRomtrim({"trim", "-i", "tree/sub/far.nds"}, dir.path());
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(Content(outside / "far.nds"), Head(image, 0x9000));
}

// Another user's file moved to our working name (in a folder both may write) is left
// alone: a trim would once have emptied it and made it the output.
TEST(CliLinks, AnotherUsersFileAtTheWorkingNameIsLeftAlone) {
  ScratchFolder dir;
  ScratchFolder sharedByRoot;
  ASSERT_TRUE(WriteFileBytes(dir / "a.nds", DsImage(0x20000, 0x9000)));
  const char* shared = std::getenv("ROMTRIM_SHARED_UNIX");  // test.sh: a folder with a file of another user
  std::string folder;
  std::string planted;
  if (shared && *shared) {
    folder = shared;
    planted = folder + "/planted.doc";
  } else if (geteuid() == 0) {
    folder = sharedByRoot.path();
    planted = sharedByRoot / "planted.doc";
    ASSERT_TRUE(WriteFileBytes(planted, Bytes(3000, 0x33)));
    ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
  } else {
    GTEST_SKIP() << "no file of another user to plant (ROMTRIM_SHARED_UNIX, or run as root)";
  }
  const std::string working = folder + "/" + Working("a.nds");  // -o keeps the name
  ASSERT_EQ(rename(planted.c_str(), working.c_str()), 0);
  struct stat was;
  ASSERT_EQ(stat(working.c_str(), &was), 0);
  const Bytes bytes = Content(working);
  const CliRun run = RunRomtrim({"trim", "-o", folder, "a.nds"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "romtrim: a.nds: a file that is not ours is in the way: " + working + "\n");
  struct stat is;
  ASSERT_EQ(stat(working.c_str(), &is), 0);
  EXPECT_EQ(is.st_ino, was.st_ino);
  EXPECT_EQ(is.st_uid, was.st_uid);
  EXPECT_EQ(Content(working), bytes);
  EXPECT_FALSE(PathExists(folder + "/a.nds"));
  ASSERT_EQ(rename(working.c_str(), planted.c_str()), 0);
}

TEST(CliSpecialFiles, AFifoIsRefusedAtOnceWhereverItIs) {
  struct Case {
    const char* name;
    const char* fifo;
    std::vector<std::string> args;
    std::string err;
  };
  const std::string working = Working("a_Trim.nds");
  const std::vector<Case> cases = {
      {"check of a FIFO", "f.nds", {"check", "f.nds"}, "romtrim: f.nds: not a regular file\n"},
      {"trim of a FIFO", "f.nds", {"trim", "f.nds"}, "romtrim: f.nds: not a regular file\n"},
      {"in-place trim of a FIFO", "f.nds", {"trim", "-i", "f.nds"}, "romtrim: f.nds: not a regular file\n"},
      {"dry run of a FIFO", "f.nds", {"trim", "-n", "f.nds"}, "romtrim: f.nds: not a regular file\n"},
      {"restore dry run of a FIFO", "f.nds", {"restore", "-n", "f.nds"}, "romtrim: f.nds: not a regular file\n"},
      {"a FIFO in a folder", "f.nds", {"check", "."}, "romtrim: ./f.nds: not a regular file\n"},
      {"a FIFO at the output", "a_Trim.nds", {"trim", "-f", "a.nds"}, "romtrim: a.nds: not a regular file\n"},
      {"a FIFO at the working name",
       working.c_str(),
       {"trim", "a.nds"},
       "romtrim: a.nds: a file that is not ours is in the way: ./" + working + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    ASSERT_TRUE(WriteFileBytes(dir / "a.nds", DsImage(0x20000, 0x9000)));
    ASSERT_EQ(mkfifo((dir / c.fifo).c_str(), 0644), 0);
    const FolderSnapshot before = TakeSnapshot(dir);
    const CliRun run = RunRomtrim(c.args, dir.path(), {}, 10);
    EXPECT_EQ(run.status, 1) << "killed after 10 s when -1";
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(TakeSnapshot(dir), before);
  }
}

// The working name hashes the output's name as it is: a.nds and A.nds never share one.
// Named, not walked: a walk of the folder would find the first round's outputs as
// inputs, which no job may write.
TEST(CliCase, TwoOutputsDifferingOnlyInCaseAreBothWritten) {
  ScratchFolder dir;
  const Bytes lower = DsImage(0x40000, 0x9000, 0, 1);
  const Bytes upper = DsImage(0x40000, 0xA000, 0, 2);
  ASSERT_TRUE(WriteFileBytes(dir / "a.nds", lower));
  ASSERT_TRUE(WriteFileBytes(dir / "A.nds", upper));
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    const CliRun run = RunRomtrim({"trim", "-f", "-j", "2", "a.nds", "A.nds"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Content(dir / "a_Trim.nds"), Head(lower, 0x9000));
    EXPECT_EQ(Content(dir / "A_Trim.nds"), Head(upper, 0xA000));
  }
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"A.nds", "A_Trim.nds", "a.nds", "a_Trim.nds"}));
}

TEST(CliReport, AReportThatDoesNotReachStdoutIsNoSuccess) {
  ScratchFolder dir;
  ASSERT_TRUE(WriteFileBytes(dir / "a.nds", DsImage(0x20000, 0x9000)));
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  CliRun run = RunRomtrim({"check", "--json", "a.nds"}, dir.path(), {full, false});
  close(full);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "romtrim: writing the report failed: No space left on device\n");

  run = RunRomtrim({"check", "a.nds"}, dir.path(), {-1, true});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "romtrim: writing the report failed: Bad file descriptor\n");

  // A reader that is gone (| head -1 done): quietly 1, and the work itself is done.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  run = RunRomtrim({"trim", "a.nds"}, dir.path(), {ends[1], false});
  close(ends[1]);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Content(dir / "a_Trim.nds"), Head(DsImage(0x20000, 0x9000), 0x9000));
}

// Every command, text and JSON, ends quietly when its reader goes away, and starts no
// image once it has found the reader gone. The run finds it at the first report lines it
// writes; until then a worker goes on to the next images (a few, where the run's own
// thread waits for the processor), while a run that kept going would trim all 400.
TEST(CliReport, AReaderThatStopsEarlyEndsTheRunQuietly) {
  ScratchFolder dir;
  // A DAT of one game that no image is (a DAT of none would be warned of on stderr).
  const std::string dat =
      "<?xml version=\"1.0\"?><datafile><game name=\"x\"><rom name=\"x\" size=\"1\" crc=\"00000000\"/></game>"
      "</datafile>";
  ASSERT_TRUE(WriteFileBytes(dir / "other.dat", Bytes(dat.begin(), dat.end())));
  ASSERT_TRUE(std::filesystem::create_directory(dir / "in"));
  Bytes gba = Pattern(0x800, 3);
  std::fill(gba.begin() + 0x400, gba.end(), 0xFF);
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(WriteFileBytes(dir / "in/" + std::to_string(1000 + i) + ".gba", gba));
  const std::vector<std::vector<std::string>> commands = {
      {"check", "in"},
      {"check", "--json", "in"},
      {"verify", "--dat", "other.dat", "in"},
      {"verify", "--json", "--dat", "other.dat", "in"},
      {"trim", "-j", "1", "-o", "out", "in"},
      {"trim", "--json", "-j", "1", "-o", "out", "in"},
  };
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    std::filesystem::remove_all(dir / "out");
    ASSERT_TRUE(std::filesystem::create_directory(dir / "out"));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const CliRun run = RunRomtrim(args, dir.path(), {ends[1], false});
    close(ends[1]);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    EXPECT_LT(std::distance(std::filesystem::directory_iterator(dir / "out"), {}), 100);
  }
  // A reader that takes one line and goes, as head -1 does: 1500 images' lines are
  // more than the pipe holds and head reads, whichever command and however they are
  // batched, so the run meets the reader gone.
  ASSERT_TRUE(std::filesystem::create_directory(dir / "more"));
  for (int i = 0; i < 1500; ++i) ASSERT_TRUE(WriteFileBytes(dir / "more/" + std::to_string(1000 + i) + ".gba", gba));
  for (const char* command : {"verify --json --dat other.dat more", "check more", "trim -n --json more"}) {
    SCOPED_TRACE(command);
    const std::string line = std::string("cd '") + dir.path() + "' && '" + ROMTRIM_BIN + "' " + command +
                             " 2>err.txt | head -1 >/dev/null; echo ${PIPESTATUS[0]}";
    const std::string script = dir / "head.sh";
    ASSERT_TRUE(WriteFileBytes(script, Bytes(line.begin(), line.end())));
    std::FILE* shell = popen(("bash '" + script + "'").c_str(), "r");
    ASSERT_NE(shell, nullptr);
    char status[16] = {};
    ASSERT_NE(std::fgets(status, sizeof status, shell), nullptr);
    pclose(shell);
    EXPECT_STREQ(status, "1\n");
    EXPECT_EQ(Content(dir / "err.txt"), Bytes());
  }
}

}  // namespace

// A throw on the run's own thread ends the run, not the process: a worker thread that
// cannot be made (threads' stacks of 64 MiB in 300 MB of address space) is told on one
// line, the workers started end the images they hold, and no working file is left.
TEST(CliRunFailure, AThreadThatCannotBeMadeIsToldAndLeavesNoWorkingFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit in a 300 MB address space";
#endif
  ScratchFolder dir;
  std::vector<std::string> args = {"trim", "-j", "8"};
  for (int i = 0; i < 8; ++i) {
    const std::string name = "g" + std::to_string(i) + ".gba";
    ASSERT_TRUE(WriteFileBytes(dir / name, FilledGbaImage(300 * 1024, 500 * 1024, 0xFF, i + 1)));
    args.push_back(name);
  }
  const CliRun run = RunRomtrimWithin(args, dir.path(), 300u << 20, 64u << 20);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err,
            "romtrim: the run stopped: a worker thread could not be started: Resource temporarily unavailable\n");
  for (const std::string& name : dir.List()) EXPECT_NE(name.rfind("~RomTrim-", 0), 0u) << name;
}

// A working file another run holds (its lock taken) is that run's: the output is not
// written, and the line says why instead of a bare "could not be written".
TEST(CliWorkingFile, OneHeldByAnotherRunIsToldAndLeftToIt) {
  const struct {
    const char* command;
    const char* input;
    const char* output;
  } cases[] = {{"trim", "a.nds", "a_Trim.nds"}, {"restore", "t.nds", "t_Restored.nds"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ScratchFolder dir;
    ASSERT_TRUE(WriteFileBytes(dir / "a.nds", DsImage(0x20000, 0x9000)));
    ASSERT_TRUE(WriteFileBytes(dir / "t.nds", DsImage(0x9000, 0x9000)));
    const std::string held = dir / Working(c.output);
    ASSERT_TRUE(WriteFileBytes(held, Bytes(100, 0x11)));
    const int fd = open(held.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    const CliRun run = RunRomtrim({c.command, c.input}, dir.path());
    close(fd);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("romtrim: ") + c.input +
                           ": the output could not be written: another run is writing the same output: its working "
                           "file is in use\n");
    EXPECT_FALSE(PathExists(dir / c.output));
    EXPECT_EQ(Content(held), Bytes(100, 0x11));
  }
}
