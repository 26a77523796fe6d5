// romtrim as a process where a run could lose data or claim what did not happen: an
// output that is the input through a link, two inputs of one output, one input
// named twice, and a dry run that must end as the real run does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "CliImages.h"
#include "RunRomtrim.h"
#include "support/Scratch.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Names = std::vector<std::string>;

// Whether the file system of folder shares blocks between files (btrfs, XFS).
bool CanClone(const std::string& folder) {
  struct statfs info;
  if (statfs(folder.c_str(), &info) != 0) return false;
  return info.f_type == 0x9123683E || info.f_type == 0x58465342;
}

class CliLossless : public ::testing::Test {
 protected:
  ScratchFolder dir;
  Bytes ds = DsImage(0x20000, 0x9000);  // a 128 KiB chip: restore pads a trimmed copy back to it
  Bytes small = DsImage(0x9000, 0x9000);

  void SetUp() override { ASSERT_TRUE(WriteFileBytes(dir / "a.nds", ds)); }
  CliRun Run(const std::vector<std::string>& args) { return RunRomtrim(args, dir.path()); }
};

TEST_F(CliLossless, AnOutputThatIsTheInputThroughALinkIsRefusedWithOrWithoutForce) {
  ASSERT_TRUE(WriteFileBytes(dir / "s.nds", small));
  const struct {
    const char* name;
    std::function<void()> link;
    std::vector<std::string> args;
    std::string file;
    Bytes bytes;
  } cases[] = {
      {"trim, a hard link",
       [&] { fs::create_hard_link(dir / "a.nds", dir / "a_Trim.nds"); },
       {"trim", "a.nds"},
       "a.nds",
       ds},
      {"trim, a symbolic link",
       [&] { fs::create_symlink("a.nds", dir / "a_Trim.nds"); },
       {"trim", "a.nds"},
       "a.nds",
       ds},
      {"restore, a hard link",
       [&] { fs::create_hard_link(dir / "s.nds", dir / "s_Restored.nds"); },
       {"restore", "s.nds"},
       "s.nds",
       small},
      {"restore, a symbolic link",
       [&] { fs::create_symlink("s.nds", dir / "s_Restored.nds"); },
       {"restore", "s.nds"},
       "s.nds",
       small},
  };
  for (const auto& c : cases) {
    for (const bool force : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (force ? ", -f" : ""));
      c.link();
      std::vector<std::string> args = c.args;
      if (force) args.insert(args.begin() + 1, "-f");
      const CliRun run = Run(args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "romtrim: " + c.file + ": the output is the input\n");
      EXPECT_EQ(Content(dir / c.file), c.bytes);
      fs::remove(dir / "a_Trim.nds");
      fs::remove(dir / "s_Restored.nds");
    }
  }
}

TEST_F(CliLossless, TwoInputsOfOneOutputFailTheLaterAndOneInputIsTakenOnce) {
  ScratchFolder out;
  fs::create_directories(dir / "roms/usa");
  fs::create_directories(dir / "roms/eur");
  const Bytes eur = DsImage(0x20000, 0x9000, 0, 21);
  ASSERT_TRUE(WriteFileBytes(dir / "roms/usa/game.nds", ds));
  ASSERT_TRUE(WriteFileBytes(dir / "roms/eur/game.nds", eur));
  for (const char* jobs : {"1", "4"}) {
    for (const bool dry : {false, true}) {
      SCOPED_TRACE(std::string("-j ") + jobs + (dry ? ", dry run" : ""));
      std::vector<std::string> args{"trim", "-f", "-j", jobs, "-o", out.path(), "roms/eur", "roms/usa"};
      if (dry) args.insert(args.begin() + 1, "-n");
      const CliRun run = Run(args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "romtrim: roms/usa/game.nds: another input has the same output: roms/eur/game.nds\n");
      EXPECT_NE(run.out.find(dry ? "2 images (1 would trim, 1 failed)" : "2 images (1 trimmed, 1 failed)"),
                std::string::npos)
          << run.out;
      EXPECT_EQ(out.List(), dry ? Names{} : Names{"game.nds"});
      if (!dry) {
        EXPECT_EQ(Content(out / "game.nds"), Head(eur, 0x9000));
      }
      fs::remove(out / "game.nds");
    }
  }
  // In place, every input is its own output; two names of one file are one input.
  fs::create_hard_link(dir / "a.nds", dir / "b.nds");
  const CliRun run = Run({"trim", "-i", "a.nds", "./a.nds", "b.nds", "roms/usa", "roms/usa/game.nds"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("2 images (2 trimmed)"), std::string::npos) << run.out;
  EXPECT_EQ(Content(dir / "a.nds"), Head(ds, 0x9000));
}

// No input is ever another job's output, whichever comes first and however the output
// reaches it (its name, a hard link, a symbolic link): that job fails and touches
// nothing, the other input is still taken as itself, and a dry run says the same.
TEST_F(CliLossless, AnInputThatIsAnotherJobsOutputIsNeverWritten) {
  const Bytes kept = DsImage(0x20000, 0xA000, 0, 33);  // the user's other image
  fs::create_directories(dir / "usa");
  fs::create_directories(dir / "out");
  ASSERT_TRUE(WriteFileBytes(dir / "usa/game.nds", ds));
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::vector<std::string> args;  // -n and -j go after the command
    std::string kept;               // the other input, which must keep every byte
    std::string err;
    std::string summary;  // of the real run
    Names written;        // the outputs in dir after the real run, beside the inputs
  };
  const auto put = [&](const std::string& name) { ASSERT_TRUE(WriteFileBytes(dir / name, kept)); };
  const std::vector<Case> cases{
      {"its name",
       [&] { put("a_Trim.nds"); },
       {"trim", "-f", "a.nds", "a_Trim.nds"},
       "a_Trim.nds",
       "romtrim: a.nds: the output is another input: a_Trim.nds\n",
       "2 images (1 trimmed, 1 failed)",
       {"a.nds", "a_Trim.nds", "a_Trim_Trim.nds", "out", "usa"}},
      {"its name, given first",
       [&] { put("a_Trim.nds"); },
       {"trim", "-f", "a_Trim.nds", "a.nds"},
       "a_Trim.nds",
       "romtrim: a.nds: the output is another input: a_Trim.nds\n",
       "2 images (1 trimmed, 1 failed)",
       {"a.nds", "a_Trim.nds", "a_Trim_Trim.nds", "out", "usa"}},
      {"into a folder",
       [&] { put("out/game.nds"); },
       {"trim", "-f", "-o", "out", "usa/game.nds", "out/game.nds"},
       "out/game.nds",
       "romtrim: usa/game.nds: the output is another input: out/game.nds\n"
       "romtrim: out/game.nds: the output is the input\n",
       "2 images (2 failed)",
       {"a.nds", "out", "usa"}},
      {"a hard link",
       [&] {
         put("k.nds");
         fs::create_hard_link(dir / "k.nds", dir / "a_Trim.nds");
       },
       {"trim", "-f", "a.nds", "k.nds"},
       "k.nds",
       "romtrim: a.nds: the output is another input: k.nds\n",
       "2 images (1 trimmed, 1 failed)",
       {"a.nds", "a_Trim.nds", "k.nds", "k_Trim.nds", "out", "usa"}},
      {"a symbolic link",
       [&] {
         put("k.nds");
         fs::create_symlink("k.nds", dir / "a_Trim.nds");
       },
       {"trim", "-f", "a.nds", "k.nds"},
       "k.nds",
       "romtrim: a.nds: the output is another input: k.nds\n",
       "2 images (1 trimmed, 1 failed)",
       {"a.nds", "a_Trim.nds", "k.nds", "k_Trim.nds", "out", "usa"}},
      {"restore",
       [&] {
         WriteFileBytes(dir / "a.nds", small);
         put("a_Restored.nds");
       },
       {"restore", "-f", "a.nds", "a_Restored.nds"},
       "a_Restored.nds",
       "romtrim: a.nds: the output is another input: a_Restored.nds\n",
       "2 images (1 already full, 1 failed)",
       {"a.nds", "a_Restored.nds", "out", "usa"}},
  };
  for (const Case& c : cases) {
    for (const char* jobs : {"1", "4"}) {
      for (const bool dry : {true, false}) {
        SCOPED_TRACE(std::string(c.name) + ", -j " + jobs + (dry ? ", dry run" : ""));
        for (const std::string& name : dir.List())
          if (name != "a.nds" && name != "usa" && name != "out") fs::remove(dir / name);
        fs::remove(dir / "out/game.nds");
        ASSERT_TRUE(WriteFileBytes(dir / "a.nds", ds));
        c.setUp();
        const Names before = dir.List();
        std::vector<std::string> args = c.args;
        args.insert(args.begin() + 1, {"-j", jobs});
        if (dry) args.insert(args.begin() + 1, "-n");
        const CliRun run = Run(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(Content(dir / c.kept), kept);
        EXPECT_EQ(dir.List(), dry ? before : c.written);
        if (!dry) {
          EXPECT_NE(run.out.find(c.summary), std::string::npos) << run.out;
        }
      }
    }
  }
}

// A file met in a walk that another image of the run writes is that image's output, not
// an input of its own: a second run over a folder trims x.nds again and never takes
// x_Trim.nds for an image. Only a file the user names is taken as itself.
TEST_F(CliLossless, AWalkTakesNoOutputOfTheRunForAnInput) {
  const Bytes other = DsImage(0x20000, 0xA000, 0, 33);
  struct Case {
    const char* name;
    Names setUp;                    // files beside a.nds before the run (each holding other)
    std::vector<std::string> args;  // -j goes after the command
    int status;
    std::string summary;
    Names written;  // the folder after the run
    bool userKept;  // a_Trim.nds still holds the user's other image
  };
  const std::vector<Case> cases{
      {"a second run", {"a_Trim.nds"}, {"trim", "-f", "."}, 0, "1 image (1 trimmed)", {"a.nds", "a_Trim.nds"}, false},
      {"the output named too",
       {"a_Trim.nds"},
       {"trim", "-f", ".", "a_Trim.nds"},
       1,
       "2 images (1 trimmed, 1 failed)",
       {"a.nds", "a_Trim.nds", "a_Trim_Trim.nds"},
       true},
      // a_Trim.nds is left out, so nothing writes a_Trim_Trim.nds: it is an image of its own.
      {"an output of an output",
       {"a_Trim.nds", "a_Trim_Trim.nds"},
       {"trim", "-f", "."},
       0,
       "2 images (2 trimmed)",
       {"a.nds", "a_Trim.nds", "a_Trim_Trim.nds", "a_Trim_Trim_Trim.nds"},
       false},
  };
  for (const Case& c : cases) {
    for (const char* jobs : {"1", "4"}) {
      SCOPED_TRACE(std::string(c.name) + ", -j " + jobs);
      for (const std::string& name : dir.List()) fs::remove(dir / name);
      ASSERT_TRUE(WriteFileBytes(dir / "a.nds", ds));
      for (const std::string& name : c.setUp) ASSERT_TRUE(WriteFileBytes(dir / name, other));
      std::vector<std::string> args = c.args;
      args.insert(args.begin() + 1, {"-j", jobs});
      const CliRun run = Run(args);
      EXPECT_EQ(run.status, c.status) << run.err;
      EXPECT_NE(run.out.find(c.summary), std::string::npos) << run.out;
      EXPECT_EQ(dir.List(), c.written);
      EXPECT_EQ(Content(dir / "a_Trim.nds"), c.userKept ? other : Head(ds, 0x9000));
    }
  }
}

// Each case is run with -n, then for real from the same files: both must end with the
// same action (less its "would") and the same exit status, and the dry run writes
// nothing.
TEST_F(CliLossless, ADryRunEndsAsTheRealRunDoes) {
  Bytes tail = ds;
  tail[0x1F000] = 0x42;
  const std::string longName = std::string(251, 'n') + ".nds";  // a name that fits; its _Trim one does not
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::vector<std::string> args;  // -n goes after the command
    const char* action;
    int status;
  };
  const Bytes other(100, 0xEE);  // an output that is no trim of a.nds
  std::vector<Case> cases{
      {"a new output", [] {}, {"trim", "a.nds"}, "trimmed", 0},
      {"an output that exists", [&] { WriteFileBytes(dir / "a_Trim.nds", other); }, {"trim", "a.nds"}, "failed", 1},
      {"an output that holds the trim already",
       [&] { WriteFileBytes(dir / "a_Trim.nds", small); },
       {"trim", "a.nds"},
       "up to date",
       0},
      {"a read-only output replaced",
       [&] {
         WriteFileBytes(dir / "a_Trim.nds", other);
         SetReadOnly(dir / "a_Trim.nds", true);
       },
       {"trim", "-f", "a.nds"},
       "failed",
       1},
      {"a read-only input in place", [&] { SetReadOnly(dir / "a.nds", true); }, {"trim", "-i", "a.nds"}, "failed", 1},
      {"the output is the input",
       [&] { fs::create_hard_link(dir / "a.nds", dir / "a_Trim.nds"); },
       {"trim", "-f", "a.nds"},
       "failed",
       1},
      {"a tail that holds data", [&] { WriteFileBytes(dir / "a.nds", tail); }, {"trim", "a.nds"}, "failed", 1},
      {"a tail kept with -f", [&] { WriteFileBytes(dir / "a.nds", tail); }, {"trim", "-f", "a.nds"}, "failed", 1},
      {"a tail cut with --cut-data",
       [&] { WriteFileBytes(dir / "a.nds", tail); },
       {"trim", "--cut-data", "a.nds"},
       "trimmed",
       0},
      {"no room for the output's name", [&] { WriteFileBytes(dir / longName, ds); }, {"trim", longName}, "failed", 1},
      {"two inputs of one output",
       [&] {
         fs::create_directories(dir / "x");
         WriteFileBytes(dir / "x/a.nds", ds);
         fs::create_directories(dir / "out");
       },
       {"trim", "-o", "out", "x/a.nds", "a.nds"},
       "failed",
       1},
      {"restore, a new output", [&] { WriteFileBytes(dir / "a.nds", small); }, {"restore", "a.nds"}, "restored", 0},
      {"restore, a read-only output replaced",
       [&] {
         WriteFileBytes(dir / "a.nds", small);
         WriteFileBytes(dir / "a_Restored.nds", small);
         SetReadOnly(dir / "a_Restored.nds", true);
       },
       {"restore", "-f", "a.nds"},
       "failed",
       1},
      {"restore, the output is the input",
       [&] {
         WriteFileBytes(dir / "a.nds", small);
         fs::create_symlink("a.nds", dir / "a_Restored.nds");
       },
       {"restore", "-f", "a.nds"},
       "failed",
       1},
      {"restore, a read-only input in place",
       [&] {
         WriteFileBytes(dir / "a.nds", small);
         SetReadOnly(dir / "a.nds", true);
       },
       {"restore", "-i", "a.nds"},
       "failed",
       1},
      {"a folder at the output's name, replaced",
       [&] { fs::create_directory(dir / "a_Trim.nds"); },
       {"trim", "-f", "a.nds"},
       "failed",
       1},
      {"restore, a folder at the output's name, replaced",
       [&] {
         WriteFileBytes(dir / "a.nds", small);
         fs::create_directory(dir / "a_Restored.nds");
       },
       {"restore", "-f", "a.nds"},
       "failed",
       1},
      // Root may write in any folder: the real run and its plan then both trim.
      {"an output folder the user may not write",
       [&] {
         fs::create_directory(dir / "out");
         fs::permissions(dir / "out", fs::perms::owner_read | fs::perms::owner_exec);
       },
       {"trim", "-o", "out", "a.nds"},
       geteuid() == 0 ? "trimmed" : "failed",
       geteuid() == 0 ? 0 : 1},
  };
  // A mount that scripts/test.sh makes read-only; without it those cases are left out.
  const char* readOnly = std::getenv("ROMTRIM_READONLY_DIR");
  if (readOnly && *readOnly) {
    cases.push_back({"an output on a read-only mount", [] {}, {"trim", "-o", readOnly, "a.nds"}, "failed", 1});
    cases.push_back({"restore, an output on a read-only mount",
                     [&] { WriteFileBytes(dir / "a.nds", small); },
                     {"restore", "-o", readOnly, "a.nds"},
                     "failed",
                     1});
  }
  // A clone where the scratch folder's file system cannot make one (tmpfs, ext4).
  if (!CanClone(dir.path())) {
    cases.push_back({"a clone that cannot be made", [] {}, {"trim", "--reflink=always", "a.nds"}, "failed", 1});
    cases.push_back({"restore, a clone that cannot be made",
                     [&] { WriteFileBytes(dir / "a.nds", small); },
                     {"restore", "--reflink=always", "a.nds"},
                     "failed",
                     1});
  }
  const auto reset = [&] {
    for (const std::string& name : dir.List()) {
      SetReadOnly(dir / name, false);
      if (fs::is_directory(dir / name)) fs::permissions(dir / name, fs::perms::owner_all);
      fs::remove_all(dir / name);
    }
    ASSERT_TRUE(WriteFileBytes(dir / "a.nds", ds));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string actions[2];
    std::string reasons[2];
    int statuses[2];
    for (const bool dry : {true, false}) {
      reset();
      c.setUp();
      const Names before = dir.List();
      std::vector<std::string> args = c.args;
      args.insert(args.begin() + 1, "--json");
      if (dry) args.insert(args.begin() + 1, "-n");
      const CliRun run = Run(args);
      const std::vector<Json> lines = run.Lines();
      ASSERT_GE(lines.size(), 2u) << run.out;
      std::string action = lines[lines.size() - 2]["action"];  // the last image's
      if (action.rfind("would ", 0) == 0) action = action.substr(6) + (action == "would trim" ? "med" : "d");
      actions[dry ? 0 : 1] = action;
      reasons[dry ? 0 : 1] = lines[lines.size() - 2].value("reason", "");
      statuses[dry ? 0 : 1] = run.status;
      if (dry) {
        EXPECT_EQ(dir.List(), before);
      }
    }
    EXPECT_EQ(actions[0], c.action) << "dry run";
    EXPECT_EQ(actions[1], c.action) << "real run";
    EXPECT_EQ(reasons[0], reasons[1]) << "the dry run's reason is the real run's";
    EXPECT_EQ(statuses[0], c.status) << "dry run";
    EXPECT_EQ(statuses[1], c.status) << "real run";
  }
  reset();
}

}  // namespace
