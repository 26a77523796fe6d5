#include <gtest/gtest.h>

#include <vector>

#include "batch/BatchProgress.h"
#include "batch/JobTable.h"

namespace {

// Positions after each job as the bar must show them, 1 to count.
std::vector<int> Positions(uint32_t count) {
  std::vector<int> positions;
  for (uint32_t done = 1; done <= count; ++done) positions.push_back(TrimProgressPosition(done, count));
  return positions;
}

TEST(TrimProgressPosition, SmallBatches) {
  EXPECT_EQ(Positions(1), (std::vector<int>{100}));
  EXPECT_EQ(Positions(2), (std::vector<int>{50, 100}));
  EXPECT_EQ(Positions(3), (std::vector<int>{33, 66, 100}));
  EXPECT_EQ(Positions(5), (std::vector<int>{20, 40, 60, 80, 100}));
  EXPECT_EQ(Positions(7), (std::vector<int>{14, 28, 42, 57, 71, 85, 100}));
}

// The quotient is rounded to double before it is scaled, so a few positions fall
// one short of the integer formula.
TEST(TrimProgressPosition, HundredJobsFallShortAfterThe29th57thAnd58th) {
  for (uint32_t done = 1; done <= 100; ++done) {
    int expected = static_cast<int>(done);
    if (done == 29) expected = 28;
    if (done == 57) expected = 56;
    if (done == 58) expected = 57;
    EXPECT_EQ(TrimProgressPosition(done, 100), expected) << done;
  }
}

TEST(TrimProgressPosition, FullTableFallsShortAfterThe2900th5700thAnd5800th) {
  ASSERT_EQ(MAX_JOBS, 10000u);
  for (uint32_t done = 1; done <= MAX_JOBS; ++done) {
    int expected = static_cast<int>(done / 100);
    if (done == 2900) expected = 28;
    if (done == 5700) expected = 56;
    if (done == 5800) expected = 57;
    EXPECT_EQ(TrimProgressPosition(done, MAX_JOBS), expected) << done;
  }
}

TEST(TrimProgressPosition, TheLastJobAlwaysGivesAHundred) {
  for (uint32_t count = 1; count <= MAX_JOBS; ++count) {
    ASSERT_EQ(TrimProgressPosition(count, count), 100) << count;
    ASSERT_LE(TrimProgressPosition(count - 1, count), 99) << count;
  }
}

}  // namespace
