// The build's hash library against published check values, and the runs of one fill
// byte the DAT rules hash without reading them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hash/SystemHashes.h"

using namespace romtrim;

namespace {

const char kDigits[] = "123456789";

std::string Digest(HashKind kind, const void* data, size_t count) {
  std::unique_ptr<Hasher> hasher = SystemHashes().Start(kind);
  std::string hex;
  if (!hasher) return "no hasher";
  hasher->Update(data, count);
  return hasher->Finish(hex).Failed() ? "failed" : hex;
}

TEST(Hashes, TheCheckValuesOfTheNineDigits) {
  EXPECT_EQ(Crc32Hex(SystemHashes().Crc32(0, kDigits, 9)), "cbf43926");
  EXPECT_EQ(Digest(HashKind::Md5, kDigits, 9), "25f9e794323b453885f5181f1b624d0b");
  EXPECT_EQ(Digest(HashKind::Sha1, kDigits, 9), "f7c3bc1d808e04732adf679965ccc34ca7ae3441");
  EXPECT_EQ(Digest(HashKind::Sha256, kDigits, 9), "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225");
}

TEST(Hashes, AClonedHasherGoesOnFromItsOriginalsState) {
  std::unique_ptr<Hasher> first = SystemHashes().Start(HashKind::Sha1);
  ASSERT_TRUE(first);
  first->Update(kDigits, 4);
  std::unique_ptr<Hasher> second = first->Clone();
  ASSERT_TRUE(second);
  first->Update(kDigits + 4, 5);
  second->Update(kDigits + 4, 5);
  std::string a, b;
  ASSERT_FALSE(first->Finish(a).Failed());
  ASSERT_FALSE(second->Finish(b).Failed());
  EXPECT_EQ(a, "f7c3bc1d808e04732adf679965ccc34ca7ae3441");
  EXPECT_EQ(b, a);
  const uint32_t head = SystemHashes().Crc32(0, kDigits, 4);
  const uint32_t tail = SystemHashes().Crc32(0, kDigits + 4, 5);
  EXPECT_EQ(Crc32Hex(SystemHashes().Crc32Combine(head, tail, 5)), "cbf43926");
}

// Around the chunk the run is built from, and well past it.
TEST(Hashes, ARunOfOneByteIsCombinedAsIfItWereRead) {
  for (uint64_t count : {0ull, 1ull, 100ull, 65535ull, 65536ull, 65537ull, 3 * 65536ull + 5, 1ull << 20}) {
    for (uint8_t byte : {uint8_t(0xFF), uint8_t(0x00)}) {
      SCOPED_TRACE(count);
      const std::vector<uint8_t> run(count, byte);
      EXPECT_EQ(Crc32OfRun(SystemHashes(), byte, count), SystemHashes().Crc32(0, run.data(), run.size()));
      const uint32_t after = SystemHashes().Crc32(SystemHashes().Crc32(0, kDigits, 9), run.data(), run.size());
      EXPECT_EQ(Crc32WithRun(SystemHashes(), SystemHashes().Crc32(0, kDigits, 9), byte, count), after);
      EXPECT_EQ(FillRunCrc().After(SystemHashes().Crc32(0, kDigits, 9), byte, count), after);
      std::unique_ptr<Hasher> fed = SystemHashes().Start(HashKind::Sha1);
      ASSERT_TRUE(fed);
      FeedRun(*fed, byte, count);
      std::string hex;
      ASSERT_FALSE(fed->Finish(hex).Failed());
      EXPECT_EQ(hex, Digest(HashKind::Sha1, run.data(), run.size()));
    }
  }
  // Worked out by another program.
  EXPECT_EQ(Crc32Hex(Crc32OfRun(SystemHashes(), 0xFF, 1u << 20)), "956bac74");
  EXPECT_EQ(Crc32Hex(Crc32OfRun(SystemHashes(), 0x00, 3 * 65536 + 5)), "56abbc40");
}

// Past 2 GiB and 4 GiB, where a 32-bit length would wrap: the values are Python's
// zlib.crc32 over the bytes.
TEST(Hashes, RunsPastTwoGibibytes) {
  struct Case {
    uint32_t before;  // the CRC-32 of what precedes the run
    uint8_t fill;
    uint64_t count;
    const char* crc;
  };
  const uint32_t digits = SystemHashes().Crc32(0, kDigits, 9);
  const Case cases[] = {
      {0, 0x00, 3 * (1ull << 30) + 5, "1c7b80ce"},
      {0, 0xFF, 3 * (1ull << 30) + 5, "6af4bec3"},
      {digits, 0xFF, (5ull << 29) + 7, "2db3ab0d"},
  };
  const FillRunCrc runs{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(Crc32Hex(runs.After(c.before, c.fill, c.count)), c.crc);
    EXPECT_EQ(Crc32Hex(Crc32WithRun(SystemHashes(), c.before, c.fill, c.count)), c.crc);
  }
  // The tables against the library's combination, over counts of every digit.
  for (uint64_t count = 1; count < (1ull << 40); count = count * 37 + 11)
    for (uint8_t fill : {uint8_t(0xFF), uint8_t(0x00)})
      EXPECT_EQ(runs.After(digits, fill, count), Crc32WithRun(SystemHashes(), digits, fill, count)) << count;
}

}  // namespace
