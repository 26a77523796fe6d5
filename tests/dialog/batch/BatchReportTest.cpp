/*
 * Checks the message text a batch report builds from the failures added to it. Each test makes a
 * report for a number of jobs, adds failures as path and fault, then compares the whole string, so
 * counts, grammar, order and line breaks all matter. The report needs no thread, window or file
 * here.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "batch/BatchReport.h"

using namespace romtrim;

namespace {

// A std::string lets the expected texts be joined with +; taking the wording from
// DescribeImageFault keeps these tests independent of it.
std::string Reason(ImageFault fault) { return DescribeImageFault(fault); }

TEST(BatchReport, NothingToTellWhileNoFileFailed) {
  const BatchReport report(5);
  EXPECT_FALSE(report.HasFailures());
}

TEST(BatchReport, ListsEachFileWithItsReason) {
  // The noun follows the job count and the verb the failure count: 1 of 3 gives "files was", 1 of
  // 1 "file was", 2 of 5 "files were".
  const struct {
    uint32_t jobs;
    std::vector<std::pair<const char*, ImageFault>> failures;
    std::string text;
  } cases[] = {
      {5,
       {{"C:\\r\\a.gba", ImageFault::InputOpen}, {"C:\\r\\b.nds", ImageFault::UsedSizePastEnd}},
       "2 of 5 files were not trimmed:\r\nC:\\r\\a.gba - " + Reason(ImageFault::InputOpen) + "\r\nC:\\r\\b.nds - " +
           Reason(ImageFault::UsedSizePastEnd)},
      {1, {{"x.gba", ImageFault::DiskFull}}, "1 of 1 file was not trimmed:\r\nx.gba - " + Reason(ImageFault::DiskFull)},
      {3,
       {{"x.nds", ImageFault::NotDsImage}},
       "1 of 3 files was not trimmed:\r\nx.nds - " + Reason(ImageFault::NotDsImage)},
  };
  for (const auto& c : cases) {
    BatchReport report(c.jobs);
    for (const auto& failure : c.failures) report.AddFailure(failure.first, failure.second);
    EXPECT_TRUE(report.HasFailures());
    EXPECT_EQ(report.Text().str(), c.text);
  }
}

// A batch that ended early counts the files before the one it ended at, and names that one.
TEST(BatchReport, AnEarlyEndCountsTheFilesBeforeIt) {
  BatchReport report(9);
  report.AddFailure("a.gba", ImageFault::InputOpen);
  // The total is the argument, not the 9 given to the constructor.
  EXPECT_EQ(report.EndedAtText("C:\\r\\d.nds", 1).str(),
            "The batch ended at C:\\r\\d.nds; before it, 1 of 1 file was not trimmed:\r\na.gba - " +
                Reason(ImageFault::InputOpen));
  report.AddFailure("b.nds", ImageFault::NotDsImage);
  EXPECT_EQ(report.EndedAtText("d.nds", 4).str(),
            "The batch ended at d.nds; before it, 2 of 4 files were not trimmed:\r\na.gba - " +
                Reason(ImageFault::InputOpen) + "\r\nb.nds - " + Reason(ImageFault::NotDsImage));
}

// Ten files are listed; the rest are counted.
TEST(BatchReport, ListsTenFilesAndCountsTheRest) {
  // 250 failures less the 10 listed leave 240; 11 is the smallest count that needs the closing
  // line.
  const struct {
    uint32_t jobs;
    int failures;
    const char* rest;
  } cases[] = {{300, 250, "\r\n... and 240 more"}, {11, 11, "\r\n... and 1 more"}};
  for (const auto& c : cases) {
    BatchReport report(c.jobs);
    // Each name is a temporary that dies after the call, so the report has to hold its own copy
    // for Text.
    for (int i = 0; i < c.failures; ++i)
      report.AddFailure(("f" + std::to_string(i) + ".gba").c_str(), ImageFault::ReadError);
    std::string expected = std::to_string(c.failures) + " of " + std::to_string(c.jobs) + " files were not trimmed:";
    for (int i = 0; i < 10; ++i) expected += "\r\nf" + std::to_string(i) + ".gba - " + Reason(ImageFault::ReadError);
    EXPECT_EQ(report.Text().str(), expected + c.rest);
    // The count includes the failures that the text leaves unlisted.
    EXPECT_EQ(report.FailureCount(), static_cast<uint32_t>(c.failures));
  }
}

}  // namespace
