// The walk over the PATH arguments and the run's claims, through the file interface
// alone: over the in-memory back end, a tree with subfolders, links, an output that is
// already there and inputs named twice gives the list of jobs the run works on.
#include <gtest/gtest.h>

#include "MemoryFiles.h"
#include "cli/inputs/Inputs.h"
#include "cli/inputs/OutputClaims.h"

namespace {

// The parts of an InputEntry these tests compare. The reason is empty for an image the run will
// work on.
struct Expected {
  std::string path;
  InputEntry::Type type;
  std::string reason;
};

// The reason is compared in full, so this has to be the walk's exact wording.
const char kWalkedLink[] = "a link (named links are followed; links met in a folder are not)";

class CliWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    // The files hold nothing but 0xFF and no header, so what the walk takes for an image is
    // decided by the name and not by the content.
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

  // Two steps in a fixed order: ExpandPaths makes the list, then ClaimOutputs works out where each
  // input would write and changes the list in place. An empty outputDir stands for no output
  // folder given.
  std::vector<InputEntry> Run(const std::vector<std::string>& paths, bool recursive, const std::string& outputDir) {
    CliOptions options;
    options.paths = paths;
    options.recursive = recursive;
    options.outputDir = outputDir;
    std::vector<InputEntry> entries = ExpandPaths(files, options.paths, options.recursive);
    ClaimOutputs(files, options, entries);
    return entries;
  }

  // The sizes are asserted first, as the loop indexes both lists by the expected count and would
  // read past a shorter one.
  static void ExpectEntries(const std::vector<InputEntry>& entries, const std::vector<Expected>& expected) {
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(entries[i].path, expected[i].path) << i;
      EXPECT_EQ(entries[i].type, expected[i].type) << entries[i].path;
      EXPECT_EQ(entries[i].reason, expected[i].reason) << entries[i].path;
    }
  }

  MemoryFiles files;
};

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

// The list follows the order of the arguments. roms gives only its own images; c.NDS appears
// because roms/sub is named as well, while deeper/a.nds stays out. A text file that the walk would
// pass over is told when named, as skipped, and a path that does not exist is a failure.
TEST_F(CliWalk, AFlatWalkTakesTheFolderOwnImagesAndNamedPathsAreTold) {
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
  // roms comes twice, and other paths lie inside it, both before and after it, so duplicates have
  // to be dropped by the order of the arguments and not by which thread finishes first.
  const std::vector<std::string> paths = {"roms/sub", "missing.nds",    "roms", "roms/b.gba",
                                          "out",      "roms/notes.txt", "roms", "roms/sub/deeper"};
  for (const bool recursive : {false, true}) {
    SCOPED_TRACE(recursive ? "recursive" : "flat");
    std::vector<std::string> oneLines, manyLines;
    // The last argument is the number of threads: one here, four below. The lines collect the
    // subfolders that were not searched.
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
    // A recursive walk searches the subfolders, so it has no such lines; a flat one must have
    // some, which also keeps the comparison above from passing on two empty lists.
    EXPECT_EQ(oneLines.empty(), recursive);
  }
}

// Both inputs are called a.nds and would write the same name in out. The input named first keeps
// the output; the later one fails and is told which input holds it.
TEST_F(CliWalk, IntoOneOutputFolderTwoInputsOfOneNameAreOneOutput) {
  ExpectEntries(
      Run({"roms/a.nds", "roms/sub/deeper/a.nds"}, false, "out"),
      {
          {"roms/a.nds", InputEntry::Type::Image, ""},
          {"roms/sub/deeper/a.nds", InputEntry::Type::Failed, "another input has the same output: roms/a.nds"},
      });
}

// Unlike in a walk, a_Trim.nds is named by the user here, so it stays an input, and a.nds fails
// because its output would write over it.
TEST_F(CliWalk, AnInputNamedWhereAnotherInputWritesIsThatOutput) {
  ExpectEntries(Run({"roms/a.nds", "roms/a_Trim.nds"}, false, ""),
                {
                    {"roms/a.nds", InputEntry::Type::Failed, "the output is another input: roms/a_Trim.nds"},
                    {"roms/a_Trim.nds", InputEntry::Type::Image, ""},
                });
}

// --exclude's patterns as rsync and tar users write them.
TEST(CliGlob, PatternsMatchAsTheShellsDo) {
  // The cases fix these rules: * and ? stop at a slash, ** crosses it and may stand for no folder
  // at all, a backslash makes the next character plain, an unclosed [ is an ordinary character,
  // and the pattern has to cover the whole text.
  const struct {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"*.gba", "a.gba", true},
      {"*.gba", "a.nds", false},
      {"*.gba", "sub/a.gba", false},
      {"a?c.nds", "abc.nds", true},
      {"a?c.nds", "a/c.nds", false},
      {"**/a.nds", "x/y/a.nds", true},
      {"**/a.nds", "a.nds", true},
      {"x/**/a.nds", "x/a.nds", true},
      {"x/**", "x/y/z.nds", true},
      {"[ab]*.nds", "b1.nds", true},
      {"[!ab]*.nds", "b1.nds", false},
      {"[a-c]?", "cz", true},
      {"[a", "[a", true},
      {"\\*.nds", "*.nds", true},
      {"\\*.nds", "x.nds", false},
      {"*", "", true},
      {"", "a", false},
      {"(Beta)*", "(Beta) x.nds", true},
  };
  for (const auto& c : cases) EXPECT_EQ(GlobMatch(c.pattern, c.text), c.match) << c.pattern << " on " << c.text;
}

// A name pattern at any depth, a path pattern from the folder named, a folder left out
// with all below it, a named path never.
TEST_F(CliWalk, ExcludedNamesAndFoldersAreLeftOutOfTheWalk) {
  const struct {
    std::vector<std::string> patterns;
    std::vector<std::string> paths;
  } cases[] = {
      {{"a.nds"}, {"roms/a_Trim.nds", "roms/b.gba", "roms/link.nds", "roms/linked", "roms/sub/c.NDS"}},
      {{"/a.nds", "*.gba"},
       {"roms/a_Trim.nds", "roms/link.nds", "roms/linked", "roms/sub/c.NDS", "roms/sub/deeper/a.nds"}},
      {{"sub/"}, {"roms/a.nds", "roms/a_Trim.nds", "roms/b.gba", "roms/link.nds", "roms/linked"}},
      {{"sub/*/a.nds", "link*"}, {"roms/a.nds", "roms/a_Trim.nds", "roms/b.gba", "roms/sub/c.NDS"}},
      {{"*.nds"}, {"roms/b.gba", "roms/linked", "roms/sub/c.NDS"}},  // cases differ, as in rsync
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patterns.front());
    const Excludes excludes(c.patterns);
    // ExpandPaths alone, with no claims after it, which is why a_Trim.nds is listed here beside
    // a.nds.
    const std::vector<InputEntry> entries = ExpandPaths(files, {"roms"}, true, nullptr, 1, nullptr, &excludes);
    std::vector<std::string> paths;
    for (const InputEntry& entry : entries) paths.push_back(entry.path);
    EXPECT_EQ(paths, c.paths);
  }
  // Even a pattern that matches every name leaves a path given by the user in the list.
  const Excludes all({"*"});
  const std::vector<InputEntry> named = ExpandPaths(files, {"roms/a.nds"}, true, nullptr, 1, nullptr, &all);
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named[0].path, "roms/a.nds");
}

}  // namespace
