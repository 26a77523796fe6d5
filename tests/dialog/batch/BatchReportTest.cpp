#include <gtest/gtest.h>

#include <string>

#include "batch/BatchReport.h"

namespace {

std::string Reason(ImageFault fault) { return DescribeImageFault(fault); }

TEST(BatchReport, CountsAndListsEachFileWithItsReason) {
  BatchReport report(5);
  EXPECT_FALSE(report.HasFailures());
  report.AddFailure("C:\\r\\a.gba", ImageFault::InputOpen);
  report.AddFailure("C:\\r\\b.nds", ImageFault::UsedSizePastEnd);
  EXPECT_TRUE(report.HasFailures());
  EXPECT_EQ(report.Text().str(),
            "2 of 5 files were not trimmed:\r\n"
            "C:\\r\\a.gba - " +
                Reason(ImageFault::InputOpen) +
                "\r\n"
                "C:\\r\\b.nds - " +
                Reason(ImageFault::UsedSizePastEnd));
}

TEST(BatchReport, OneJob) {
  BatchReport report(1);
  report.AddFailure("x.gba", ImageFault::DiskFull);
  EXPECT_EQ(report.Text().str(), "1 of 1 file was not trimmed:\r\nx.gba - " + Reason(ImageFault::DiskFull));
}

TEST(BatchReport, OneFailureAmongSeveralJobs) {
  BatchReport report(3);
  report.AddFailure("x.nds", ImageFault::NotDsImage);
  EXPECT_EQ(report.Text().str(), "1 of 3 files was not trimmed:\r\nx.nds - " + Reason(ImageFault::NotDsImage));
}

TEST(BatchReport, ListsTenFilesAndCountsTheRest) {
  BatchReport report(300);
  for (int i = 0; i < 250; ++i) report.AddFailure(("f" + std::to_string(i) + ".gba").c_str(), ImageFault::ReadError);
  const std::string text = report.Text().str();
  std::string expected = "250 of 300 files were not trimmed:";
  for (int i = 0; i < 10; ++i) expected += "\r\nf" + std::to_string(i) + ".gba - " + Reason(ImageFault::ReadError);
  expected += "\r\n... and 240 more";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(report.FailureCount(), 250u);
}

TEST(BatchReport, ElevenFailuresLeaveOneUnlisted) {
  BatchReport report(11);
  for (int i = 0; i < 11; ++i) report.AddFailure("g.gba", ImageFault::InputOpen);
  const std::string text = report.Text().str();
  EXPECT_NE(text.find("11 of 11 files were not trimmed:"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 14), "... and 1 more");
}

}  // namespace
