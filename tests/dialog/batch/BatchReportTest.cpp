#include <gtest/gtest.h>

#include <string>

#include "batch/BatchReport.h"

namespace {

std::string Reason(TrimFault fault) { return DescribeTrimFault(fault); }

TEST(BatchReport, CountsAndListsEachFileWithItsReason) {
  BatchReport report(5);
  EXPECT_FALSE(report.HasFailures());
  report.AddFailure("C:\\r\\a.gba", TrimFault::InputOpen);
  report.AddFailure("C:\\r\\b.nds", TrimFault::UsedSizePastEnd);
  EXPECT_TRUE(report.HasFailures());
  EXPECT_EQ(report.Text().str(),
            "2 of 5 files were not trimmed:\r\n"
            "C:\\r\\a.gba - " +
                Reason(TrimFault::InputOpen) +
                "\r\n"
                "C:\\r\\b.nds - " +
                Reason(TrimFault::UsedSizePastEnd));
}

TEST(BatchReport, OneJob) {
  BatchReport report(1);
  report.AddFailure("x.gba", TrimFault::DiskFull);
  EXPECT_EQ(report.Text().str(), "1 of 1 file was not trimmed:\r\nx.gba - " + Reason(TrimFault::DiskFull));
}

TEST(BatchReport, OneFailureAmongSeveralJobs) {
  BatchReport report(3);
  report.AddFailure("x.nds", TrimFault::NotDsImage);
  EXPECT_EQ(report.Text().str(), "1 of 3 files was not trimmed:\r\nx.nds - " + Reason(TrimFault::NotDsImage));
}

TEST(BatchReport, ListsTenFilesAndCountsTheRest) {
  BatchReport report(300);
  for (int i = 0; i < 250; ++i) report.AddFailure(("f" + std::to_string(i) + ".gba").c_str(), TrimFault::ReadError);
  const std::string text = report.Text().str();
  std::string expected = "250 of 300 files were not trimmed:";
  for (int i = 0; i < 10; ++i) expected += "\r\nf" + std::to_string(i) + ".gba - " + Reason(TrimFault::ReadError);
  expected += "\r\n... and 240 more";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(report.FailureCount(), 250u);
}

TEST(BatchReport, ElevenFailuresLeaveOneUnlisted) {
  BatchReport report(11);
  for (int i = 0; i < 11; ++i) report.AddFailure("g.gba", TrimFault::InputOpen);
  const std::string text = report.Text().str();
  EXPECT_NE(text.find("11 of 11 files were not trimmed:"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 14), "... and 1 more");
}

}  // namespace
