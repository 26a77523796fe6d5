#include <gtest/gtest.h>

#include <map>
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
  const struct {
    uint32_t count;
    std::vector<int> positions;
  } cases[] = {
      {1, {100}}, {2, {50, 100}}, {3, {33, 66, 100}}, {5, {20, 40, 60, 80, 100}}, {7, {14, 28, 42, 57, 71, 85, 100}}};
  for (const auto& c : cases) EXPECT_EQ(Positions(c.count), c.positions) << c.count << " jobs";
}

// The quotient is rounded to double before it is scaled, so a few positions fall
// one short of the integer formula done * 100 / count.
TEST(TrimProgressPosition, AFewPositionsFallShortOfTheIntegerFormula) {
  ASSERT_EQ(MAX_JOBS, 10000u);
  const struct {
    uint32_t count;
    std::map<uint32_t, int> shortOnes;  // jobs done -> position
  } cases[] = {{100, {{29, 28}, {57, 56}, {58, 57}}}, {MAX_JOBS, {{2900, 28}, {5700, 56}, {5800, 57}}}};
  for (const auto& c : cases) {
    for (uint32_t done = 1; done <= c.count; ++done) {
      const auto shortOne = c.shortOnes.find(done);
      const int expected = shortOne != c.shortOnes.end() ? shortOne->second : static_cast<int>(done * 100 / c.count);
      EXPECT_EQ(TrimProgressPosition(done, c.count), expected) << done << " of " << c.count;
    }
  }
}

TEST(TrimProgressPosition, TheLastJobAlwaysGivesAHundred) {
  for (uint32_t count = 1; count <= MAX_JOBS; ++count) {
    ASSERT_EQ(TrimProgressPosition(count, count), 100) << count;
    ASSERT_LE(TrimProgressPosition(count - 1, count), 99) << count;
  }
}

}  // namespace
