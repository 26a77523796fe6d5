// The walk over the PATH arguments and the run's claims, through the file interface
// alone: over the in-memory back end, a tree with subfolders, links, an output that is
// already there and inputs named twice gives the list of jobs the run works on.
#include <gtest/gtest.h>

#include "MemoryFiles.h"
#include "cli/Inputs.h"
#include "cli/OutputClaims.h"

namespace {

// One row of an expected list. The reason is compared as a whole, so rewording a message in the
// walk or in the claims breaks these tests.
struct Expected {
  std::string path;
  InputEntry::Type type;
  std::string reason;
};

const char kWalkedLink[] = "a link (named links are followed; links met in a folder are not)";

class CliWalk : public ::testing::Test {
 protected:
  // Runs before each test on a fixture object of its own, so no test sees a tree that another one
  // changed.
  void SetUp() override {
    const std::vector<uint8_t> bytes(0x200, 0xFF);
    files.Put("roms/b.gba", bytes);
    files.Put("roms/a.nds", bytes);
    files.Put("roms/a_Trim.nds", bytes);  // a.nds's output from an earlier run
    files.Put("roms/notes.txt", bytes);
    files.Put("roms/sub/c.NDS", bytes);
    files.Put("roms/sub/deeper/a.nds", bytes);
    files.PutLink("roms/link.nds", false);
    files.PutLink("roms/linked", true);
    files.PutFolder("out");
  }

  // Expanding comes first because the claims work on the finished list: they compare the outputs
  // of all its entries and may turn an Image into a Failed one, giving the reason.
  std::vector<InputEntry> Run(const std::vector<std::string>& paths, bool recursive, const std::string& outputDir) {
    CliOptions options;
    options.paths = paths;
    options.recursive = recursive;
    options.outputDir = outputDir;
    std::vector<InputEntry> entries = ExpandPaths(files, options.paths, options.recursive);
    ClaimOutputs(files, options, entries);
    return entries;
  }

  static void ExpectEntries(const std::vector<InputEntry>& entries, const std::vector<Expected>& expected) {
    // ASSERT_EQ leaves only this helper, not the calling test, and works only in a function
    // returning void. It has to come before the loop, which would otherwise index past the end of
    // a shorter list.
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(entries[i].path, expected[i].path) << i;
      EXPECT_EQ(entries[i].type, expected[i].type) << entries[i].path;
      EXPECT_EQ(entries[i].reason, expected[i].reason) << entries[i].path;
    }
  }

  MemoryFiles files;
};

// roms/a_Trim.nds gets no entry at all, being where a.nds writes. notes.txt is also passed over in
// silence, since it was met in a folder and not named. The extension counts in capitals too, as
// c.NDS shows.
TEST_F(CliWalk, ARecursiveWalkSortsSkipsLinksAndLeavesOutAnOutputOfTheRun) {
  ExpectEntries(Run({"roms"}, true, ""), {
                                             {"roms/a.nds", InputEntry::Type::Image, ""},
                                             {"roms/b.gba", InputEntry::Type::Image, ""},
                                             {"roms/link.nds", InputEntry::Type::Skipped, kWalkedLink},
                                             {"roms/linked", InputEntry::Type::Skipped, kWalkedLink},
                                             {"roms/sub/c.NDS", InputEntry::Type::Image, ""},
                                             {"roms/sub/deeper/a.nds", InputEntry::Type::Image, ""},
                                         });
}

TEST_F(CliWalk, AFlatWalkTakesTheFolderOwnImagesAndNamedPathsAreTold) {
  // Naming roms/sub searches that folder itself but nothing below it, so c.NDS is listed and
  // deeper/a.nds is not. Named paths that cannot be used get an entry with a reason.
  ExpectEntries(Run({"roms", "roms/b.gba", "roms/notes.txt", "missing.nds", "roms/sub"}, false, ""),
                {
                    {"roms/a.nds", InputEntry::Type::Image, ""},
                    {"roms/b.gba", InputEntry::Type::Image, ""},  // named again: kept once, where first met
                    {"roms/link.nds", InputEntry::Type::Skipped, kWalkedLink},
                    {"roms/notes.txt", InputEntry::Type::Skipped, "not a .nds, .dsi, .srl or .gba file"},
                    {"missing.nds", InputEntry::Type::Failed, "no such file or folder"},
                    {"roms/sub/c.NDS", InputEntry::Type::Image, ""},
                });
}

// The named paths are walked on several threads at once; put together, the list and
// the lines of unsearched subfolders are those of one thread, in the order named.
TEST_F(CliWalk, NamedPathsWalkedOnSeveralThreadsAreTheWalkOfOne) {
  // The paths overlap: roms is named twice and holds three of the others. Threads therefore meet
  // the same files, and the first mention in this order must win however they finish.
  const std::vector<std::string> paths = {"roms/sub", "missing.nds",    "roms", "roms/b.gba",
                                          "out",      "roms/notes.txt", "roms", "roms/sub/deeper"};
  for (const bool recursive : {false, true}) {
    SCOPED_TRACE(recursive ? "recursive" : "flat");
    std::vector<std::string> oneLines, manyLines;
    const std::vector<InputEntry> one = ExpandPaths(files, paths, recursive, &oneLines, 1);
    const std::vector<InputEntry> many = ExpandPaths(files, paths, recursive, &manyLines, 4);
    ASSERT_EQ(many.size(), one.size());
    for (size_t i = 0; i < one.size(); ++i) {
      EXPECT_EQ(many[i].path, one[i].path) << i;
      EXPECT_EQ(many[i].below, one[i].below) << i;
      EXPECT_EQ(many[i].walked, one[i].walked) << i;
      EXPECT_EQ(many[i].type, one[i].type) << i;
      EXPECT_EQ(many[i].reason, one[i].reason) << i;
    }
    EXPECT_EQ(manyLines, oneLines);
    // Only the flat walk leaves subfolders unsearched, so it must give lines and the recursive one
    // none. This also keeps the comparison above from passing on two empty lists in the flat case.
    EXPECT_EQ(oneLines.empty(), recursive);
  }
}

TEST_F(CliWalk, IntoOneOutputFolderTwoInputsOfOneNameAreOneOutput) {
  // Both would write the same a_Trim.nds in out; the first named keeps the claim and the second
  // fails.
  ExpectEntries(
      Run({"roms/a.nds", "roms/sub/deeper/a.nds"}, false, "out"),
      {
          {"roms/a.nds", InputEntry::Type::Image, ""},
          {"roms/sub/deeper/a.nds", InputEntry::Type::Failed, "another input has the same output: roms/a.nds"},
      });
}

TEST_F(CliWalk, AnInputNamedWhereAnotherInputWritesIsThatOutput) {
  // Named outright, a_Trim.nds is an input and stays, unlike in a folder walk. a.nds fails
  // instead, as its output would replace that input.
  ExpectEntries(Run({"roms/a.nds", "roms/a_Trim.nds"}, false, ""),
                {
                    {"roms/a.nds", InputEntry::Type::Failed, "the output is another input: roms/a_Trim.nds"},
                    {"roms/a_Trim.nds", InputEntry::Type::Image, ""},
                });
}

}  // namespace
