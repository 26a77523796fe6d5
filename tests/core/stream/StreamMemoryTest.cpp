// An archive entry of 512 MiB trims in a few MiB: the stream is made as it is read (the
// test holds none of it), and the process's peak resident size (getrusage) may grow by
// no more than a few buffers. Native only: Wine's own memory would drown the figure.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

#include "Backend.h"
#include "StreamSources.h"
#include "core/ImageStream.h"
#include "hash/SystemHashes.h"
#include "support/Images.h"
#include "support/Scratch.h"

using namespace romtrim;

namespace {

const uint64_t MIB = 1u << 20;
const uint64_t kLength = 512 * MIB;
const uint64_t kAllowed = 8 * MIB;  // the read and compare buffers, hashers, the rest

uint64_t PeakBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

// Pattern data up to data, then 0xFF: head is laid over the first bytes.
MadeSource Image(uint64_t data, const Bytes& head) {
  return MadeSource(kLength, [data, head](uint64_t at, uint8_t* out, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t p = at + i;
      out[i] = p < head.size() ? head[p] : p < data ? static_cast<uint8_t>((p * 7 + 1) | 1) : 0xFF;
    }
  });
}

uint64_t LengthOf(const std::string& path) {
  PathFacts facts;
  SystemError error;
  return SystemFiles().Look(path, facts, error) == Answer::Yes ? facts.size : 0;
}

TEST(StreamMemory, A512MiBEntryTrimsInAFewMiB) {
  ScratchFolder dir;
  DatIndex index;
  index.AddDat("big");
  DatRom rom;  // a rom of this size: the stream hashes SHA-1 and SHA-256 as it passes
  rom.size = kLength;
  rom.sha256 = std::string(64, '0');
  rom.name = "big.gba";
  index.Add(rom);
  index.Seal();
  StreamedImages streams(SystemFiles(), SystemHashes(), &index);
  const uint64_t before = PeakBytes();

  TrimRequest gba;
  gba.kind = ImageKind::Gba;
  gba.input = dir / "big.zip";
  gba.output = dir / "big_Trim.gba";
  TrimReport report;
  MadeSource gbaSource = Image(MIB + 5, Bytes());
  ASSERT_EQ(streams.Trim(gbaSource, gba, report), ImageFault::None);
  EXPECT_EQ(report.kept, MIB + 1024);
  EXPECT_EQ(LengthOf(gba.output), MIB + 1024);

  MadeSource guarded = Image(MIB + 5, Bytes());
  DatTrimPlan plan;
  gba.output = dir / "guarded_Trim.gba";
  ASSERT_EQ(streams.Trim(guarded, gba, report, false, nullptr, &plan), ImageFault::None);
  EXPECT_EQ(plan.verdict, DatTrimVerdict::NotInDat);

  Bytes header = FilledDsImage(0x200, 0x200);
  PutU32(header, 0x80, 300 * MIB);
  SealDsHeader(header);
  TrimRequest ds;
  ds.kind = ImageKind::Nds;
  ds.input = dir / "big.zip";
  ds.output = dir / "big_Trim.nds";
  MadeSource dsSource = Image(300 * MIB, header);
  ASSERT_EQ(streams.Trim(dsSource, ds, report), ImageFault::None);
  EXPECT_EQ(report.kept, 300 * MIB);
  EXPECT_EQ(LengthOf(ds.output), 300 * MIB);

  const uint64_t grown = PeakBytes() - before;
  std::printf("peak resident size grew by %.1f MiB over three 512 MiB streams\n", grown / double(MIB));
  EXPECT_LT(grown, kAllowed);
}

// The fill a GBA trim cuts never takes room on the disk: an entry of 64 MiB whose kept
// bytes are 1 MiB trims into a disk of 2 MiB.
TEST(StreamMemory, TheCutFillNeedsNoRoomOnTheDisk) {
  const char* full = std::getenv("ROMTRIM_FULL_UNIX");
  if (!full || !*full) GTEST_SKIP() << "no small disk (ROMTRIM_FULL_UNIX)";
  ScratchFolder dir;
  StreamedImages streams(SystemFiles(), SystemHashes());
  TrimRequest gba;
  gba.kind = ImageKind::Gba;
  gba.input = dir / "big.zip";
  gba.output = std::string(full) + "/small-disk_Trim.gba";
  for (const uint8_t fill : {uint8_t(0xFF), uint8_t(0x00)}) {
    MadeSource source(64 * MIB, [fill](uint64_t at, uint8_t* out, uint32_t count) {
      for (uint32_t i = 0; i < count; ++i) out[i] = at + i < MIB - 3 ? static_cast<uint8_t>((at + i) % 251 + 1) : fill;
    });
    TrimReport report;
    ASSERT_EQ(streams.Trim(source, gba, report), ImageFault::None) << int(fill);
    EXPECT_EQ(report.kept, MIB);
    EXPECT_EQ(LengthOf(gba.output), MIB);
    SystemFiles().Remove(gba.output);
  }
}

}  // namespace
