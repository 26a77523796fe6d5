// romtrim as a process where a run could lose data or claim what did not happen: an
// output that is the input through a link, two inputs of one output, one input
// named twice, and a dry run that must end as the real run does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "CliImages.h"
#include "RunRomtrim.h"
#include "support/Scratch.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Names = std::vector<std::string>;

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
      std::vector<std::string> args{"trim", "-r", "-f", "-j", jobs, "-o", out.path(), "roms"};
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
  const std::vector<Case> cases{
      {"a new output", [] {}, {"trim", "a.nds"}, "trimmed", 0},
      {"an output that exists", [&] { WriteFileBytes(dir / "a_Trim.nds", small); }, {"trim", "a.nds"}, "failed", 1},
      {"a read-only output replaced",
       [&] {
         WriteFileBytes(dir / "a_Trim.nds", small);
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
      {"a tail cut with -f", [&] { WriteFileBytes(dir / "a.nds", tail); }, {"trim", "-f", "a.nds"}, "trimmed", 0},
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
  };
  const auto reset = [&] {
    for (const std::string& name : dir.List()) {
      SetReadOnly(dir / name, false);
      fs::remove_all(dir / name);
    }
    ASSERT_TRUE(WriteFileBytes(dir / "a.nds", ds));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string actions[2];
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
      statuses[dry ? 0 : 1] = run.status;
      if (dry) {
        EXPECT_EQ(dir.List(), before);
      }
    }
    EXPECT_EQ(actions[0], c.action) << "dry run";
    EXPECT_EQ(actions[1], c.action) << "real run";
    EXPECT_EQ(statuses[0], c.status) << "dry run";
    EXPECT_EQ(statuses[1], c.status) << "real run";
  }
  reset();
}

}  // namespace
