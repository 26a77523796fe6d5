// The core's trim of an image read once, in order (an archive entry), against the trim
// of the same bytes as a file: a table of images of both kinds and random ones, each
// handed out in odd-sized reads, must leave the same output and tell the same; a
// damaged stream, a stop and every output rule leave nothing behind.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>

#include "Backend.h"
#include "StreamCheck.h"
#include "StreamSources.h"
#include "hash/SystemHashes.h"
#include "support/Images.h"
#include "support/RuleModel.h"

using namespace romtrim;

namespace {

const uint32_t MIB = 1u << 20;

// Writes the two bytes that open a Download Play signature, which a DS trim keeps along with the
// used area. The caller must leave room for both.
Bytes Signed(Bytes image, uint32_t at) {
  image[at] = 'a';
  image[at + 1] = 'c';
  return image;
}

// 0x42 is neither of the fill values, 0x00 and 0xFF, so past the used size it counts as data.
Bytes WithTailData(Bytes image, size_t at) {
  image[at] = 0x42;
  return image;
}

// Makes an image with unit code 0x02 and a total size at 0x210 beside the used size at 0x80. The
// table sets the total on either side of the used size.
Bytes Dsi(size_t length, uint32_t used, uint32_t total) {
  Bytes image = FilledDsImage(length, used, 0x02);
  PutU32(image, 0x210, total);
  SealDsHeader(image);
  return image;
}

// Flips one bit in each of two header checksums, the logo's at 0x15C and the header's own at
// 0x15E, while the bytes they cover stay as they were, except that the header's also covers the
// first.
Bytes BrokenHeader(Bytes image) {
  image[0x15C] ^= 0x01;
  image[0x15E] ^= 0x01;
  return image;
}

// A secure area whose CRC the header holds: check tells it as the file's check does.
Bytes WithSecureArea(Bytes image) {
  // Moves the ARM9 program to 0x4000, where a secure area begins. The field lies under the
  // header's checksum, so the header is sealed after the change.
  PutU32(image, 0x20, 0x4000);
  SealDsHeader(image);
  return image;
}

// The kind is what the trim is asked to do, not what the bytes are: images with a broken or
// missing header still go in as Nds.
struct Case {
  const char* name;
  ImageKind kind;
  Bytes image;
};

// Many sizes here are set against the way the stream is read: a head of 0x8000 bytes, then reads
// of up to CHUNK. A signature at 0x7FFF has its first byte at the end of the head and its second
// in the next read. Others sit on the edge of a rule: a used size 0x1FF past the end passes as
// rounding, while 0x200 past it means an image cut short.
std::vector<Case> Table() {
  const ImageKind ds = ImageKind::Nds, gba = ImageKind::Gba;
  return {
      {"DS with fill after the used area", ds, FilledDsImage(0x30000, 0x12345)},
      {"DS holding data in its tail", ds, WithTailData(FilledDsImage(0x30000, 0x12345), 0x2FFF0)},
      {"DS with data just past the used area", ds, WithTailData(FilledDsImage(0x30000, 0x12345), 0x12345)},
      {"DS with a Download Play signature", ds, Signed(FilledDsImage(0x30000, 0x12345), 0x12345)},
      {"DS signature across the end of the head", ds, Signed(FilledDsImage(0x9000, 0x7FFF), 0x7FFF)},
      {"DS signature about a MiB in", ds, Signed(FilledDsImage(3 * MIB, MIB - 1), MIB - 1)},
      // The first read after the head ends one byte into the signature.
      {"DS signature across a read", ds,
       Signed(FilledDsImage(3 * MIB, 0x8000 + StreamedImages::CHUNK - 1), 0x8000 + StreamedImages::CHUNK - 1)},
      {"DS unsigned, its used area ending where a read would", ds,
       FilledDsImage(3 * MIB, 0x8000 + StreamedImages::CHUNK - 1)},
      {"DS signature inside the head", ds, Signed(FilledDsImage(0x8000, 0x1000), 0x1000)},
      {"DS used area at a read's end", ds, FilledDsImage(3 * MIB + 5, 2 * MIB)},
      {"DS used area at a read's end, tail data", ds, WithTailData(FilledDsImage(3 * MIB + 5, 2 * MIB), 3 * MIB)},
      {"DS signature ending the image", ds, Signed(FilledDsImage(0x1000 + 0x88, 0x1000), 0x1000)},
      {"DS with nothing to cut", ds, FilledDsImage(0x20000, 0x20000)},
      {"DS with a secure area", ds, WithSecureArea(FilledDsImage(0x10000, 0x9000))},
      {"DSi total past the used size", ds, Dsi(0x40000, 0x10000, 0x30000)},
      {"DSi total below the used size", ds, Dsi(0x40000, 0x20000, 0x10000)},
      {"DS used size past the end, rounded", ds, FilledDsImage(0x10000, 0x10000 + 0x1FF)},
      {"DS used size past the end, cut short", ds, FilledDsImage(0x10000, 0x10000 + 0x200)},
      {"DS used size 0", ds, FilledDsImage(0x4000, 0)},
      {"not a DS image", ds, BrokenHeader(FilledDsImage(0x10000, 0x8000))},
      {"DS too short for a header", ds, Pattern(0x100)},
      {"DS empty", ds, Bytes()},
      {"GBA with 0xFF fill", gba, FilledGbaImage(0x12345, 0x40000, 0xFF)},
      {"GBA with 0x00 fill", gba, FilledGbaImage(0x12345, 0x40000, 0x00)},
      {"GBA with 0x00 then 0xFF fill", gba,
       [] {
         Bytes image = FilledGbaImage(0x12345, 0x40000, 0x00);
         // Two fills meet at 0x30000: 0x00 from 0x12345 up to there, then 0xFF. A reader going
         // forward cannot know at the first which of them will end the image.
         std::fill(image.begin() + 0x30000, image.end(), 0xFF);
         return image;
       }()},
      {"GBA with 0xFF then 0x00 fill", gba,
       [] {
         Bytes image = FilledGbaImage(0x12345, 0x40000, 0xFF);
         // The same meeting the other way round, so that neither value is tried only as the last.
         std::fill(image.begin() + 0x30000, image.end(), 0x00);
         return image;
       }()},
      {"GBA with a partial last block", gba, FilledGbaImage(0x1234, 0x8000 + 0x123, 0xFF)},
      {"GBA with data in a partial last block", gba, FilledGbaImage(0x8010, 0x8000 + 0x123, 0xFF)},
      {"GBA fill across reads", gba, FilledGbaImage(MIB + 7, 5 * MIB + 3, 0xFF)},
      {"GBA all fill", gba, FilledGbaImage(0, 0x10000, 0xFF)},
      {"GBA block 0 alone", gba, FilledGbaImage(10, 0x400, 0xFF)},
      {"GBA tiny", gba, FilledGbaImage(50, 100, 0xFF)},
      {"GBA empty", gba, Bytes()},
  };
}

// Gives 0 to bound - 1. A bound of 0 gives 0 without drawing a number, where the remainder would
// divide by zero.
uint32_t Below(std::mt19937& rng, uint32_t bound) { return bound == 0 ? 0 : rng() % bound; }

// Images drawn near where the rules change their mind: used sizes about the length,
// signatures, fill of both kinds with strays in it.
Bytes RandomImage(std::mt19937& rng, ImageKind kind) {
  // About one in six is under 0x300 bytes, where a DS header may not fit; the others reach up to
  // 0x11FFF.
  const uint32_t length = Below(rng, 6) == 0 ? Below(rng, 0x300) : Below(rng, 0x12000);
  Bytes image = Pattern(length, rng());
  // The + 1 lets cut equal the length, which makes an image with no fill at all.
  const uint32_t cut = Below(rng, length + 1);
  const uint8_t fill = Below(rng, 2) ? 0xFF : 0x00;
  std::fill(image.begin() + cut, image.end(), fill);
  // Half the images change to the other fill partway: the exclusive or turns 0xFF into 0x00 and
  // back. The second run may be empty.
  if (Below(rng, 2)) std::fill(image.begin() + cut + Below(rng, length - cut + 1), image.end(), fill ^ 0xFF);
  // With cut at the length there is no tail, and the write would land one past the end; hence the
  // first test.
  if (length > cut && Below(rng, 4) == 0) image[cut + Below(rng, length - cut)] = 0x42;
  // The total size at 0x210 takes four bytes, so 0x214 is the least length that holds every header
  // field written here.
  if (kind == ImageKind::Nds && length >= 0x214) {
    // cut stands twice to be drawn more often. length - 0x88 leaves just the room of a signature,
    // and cut + 0x1FF and cut + 0x200 fall on the two sides of the rounding limit when cut is the
    // length.
    const uint32_t choices[] = {cut, cut, length, length - 0x88, cut + 0x1FF, cut + 0x200, Below(rng, length)};
    const uint32_t used = choices[Below(rng, 7)];
    PutU32(image, 0x80, used);
    image[0x12] = Below(rng, 4) == 0 ? 2 : 0;
    if (image[0x12] == 2) PutU32(image, 0x210, used + Below(rng, 0x400));
    // The used size may lie past the end, so the signature is written only where both its bytes
    // fit.
    if (static_cast<uint64_t>(used) + 2 <= length && Below(rng, 3) == 0) {
      image[used] = 'a';
      image[used + 1] = 'c';
    }
    // About one in eight is left unsealed, so that headers whose checksum does not match are drawn
    // too.
    if (Below(rng, 8)) SealDsHeader(image);
  }
  return image;
}

// Has no DAT, so only the trims are compared. Each test gets a new fixture, and with it new
// folders.
class StreamTrim : public ::testing::Test {
 protected:
  StreamCheck check;
};

TEST_F(StreamTrim, EachImageAsTheFileIsTrimmed) {
  for (const Case& c : Table()) {
    check.SameTrim(c.kind, c.image, c.name);
    check.SameTrim(c.kind, c.image, std::string(c.name) + ", planned", {}, true);
    TrimRequest unchecked;
    unchecked.checkTail = false;
    check.SameTrim(c.kind, c.image, std::string(c.name) + ", the tail unchecked", unchecked);
    TrimRequest cutData;
    cutData.cutData = true;
    check.SameTrim(c.kind, c.image, std::string(c.name) + ", data cut and told", cutData);
    check.SameTrim(c.kind, c.image, std::string(c.name) + ", data cut and told, planned", cutData, true);
    TrimRequest unwritten;
    unwritten.writeWhenUnchanged = false;
    check.SameTrim(c.kind, c.image, std::string(c.name) + ", nothing written unchanged", unwritten);
  }
}

TEST_F(StreamTrim, RandomImagesAsTheFileAndTheModel) {
  // The seed is fixed, so each run draws the same images and the number in a label is enough to
  // find one again.
  std::mt19937 rng(20261219);
  int failures = 0;
  // Ends early after five images that differ from the file's trim; a difference from the model is
  // reported but not counted.
  for (int i = 0; i < 400 && failures < 5; ++i) {
    const ImageKind kind = i % 2 ? ImageKind::Gba : ImageKind::Nds;
    const Bytes image = RandomImage(rng, kind);
    const std::string label = "random image " + std::to_string(i);
    if (!check.SameTrim(kind, image, label)) ++failures;
    // The model too: what the stream wrote is the rule's kept bytes.
    const ModelResult model = ModelTrim(kind, image);
    Bytes out;
    // Reads back the output SameTrim has just left, so it must run before the next image. Where
    // the model trims nothing or finds data in the tail, there is no output to compare.
    if (model.trimmed && !model.tailHoldsData) {
      EXPECT_TRUE(ReadFileBytes(check.StreamOutput(kind), out)) << label;
      EXPECT_EQ(out, KeptBytes(kind, image)) << label;
    }
  }
}

// A damaged archive entry is a fault with its reason, and leaves nothing.
TEST_F(StreamTrim, ADamagedStreamLeavesNoOutput) {
  // Both images are 3 MiB long, and the offsets and lengths below depend on it.
  const Bytes ds = FilledDsImage(3 * MIB, 0x12345);
  const Bytes gba = FilledGbaImage(0x12345, 3 * MIB);
  struct Damage {
    const char* name;
    std::function<void(MemorySource&)> damage;
    const char* reason;
  };
  // FailAt(3 * MIB) hands over every byte and fails only the read that would find the end, as an
  // archive does whose checksum is wrong. An output finished before that read would be one made
  // from damaged data.
  const Damage damages[] = {
      {"a read failing in the head", [](MemorySource& s) { s.FailAt(100); }, SOURCE_FAILURE},
      {"a read failing midway", [](MemorySource& s) { s.FailAt(2 * MIB + 1); }, SOURCE_FAILURE},
      {"a read failing at the very end", [](MemorySource& s) { s.FailAt(3 * MIB); }, SOURCE_FAILURE},
      {"an end before the length", [](MemorySource& s) { s.Declare(3 * MIB + 1); },
       "the archive entry is shorter than it declares"},
      {"bytes past the length", [](MemorySource& s) { s.Declare(3 * MIB - 1); },
       "the archive entry is longer than it declares"},
  };
  for (const Damage& d : damages) {
    for (const Bytes* image : {&ds, &gba}) {
      const ImageKind kind = image == &ds ? ImageKind::Nds : ImageKind::Gba;
      for (bool plan : {false, true}) {
        MemorySource source(*image);
        d.damage(source);
        TrimRequest request;
        request.kind = kind;
        request.input = check.Archive();
        request.output = check.StreamOutput(kind);
        TrimReport report;
        const Fault fault = check.Streams().Trim(source, request, report, plan);
        EXPECT_EQ(fault, ImageFault::ReadError) << d.name;
        // All five damages give the same ReadError; only the reason tells a failed read from a
        // wrong length.
        EXPECT_EQ(fault.reason, d.reason) << d.name;
        EXPECT_FALSE(report.written) << d.name;
        EXPECT_EQ(ListFolder(check.StreamFolder()), std::vector<std::string>()) << d.name;
      }
    }
  }
}

TEST_F(StreamTrim, FourGiBOrMoreIsTooLarge) {
  const Bytes none;
  MemorySource source(none);
  // The first length that does not fit in 32 bits. The source holds no bytes, because the refusal
  // must come before any read, as the position checked below shows.
  source.Declare(1ull << 32);
  TrimRequest request;
  request.kind = ImageKind::Gba;
  request.input = check.Archive();
  request.output = check.StreamOutput(ImageKind::Gba);
  TrimReport report;
  StreamFound found;
  EXPECT_EQ(check.Streams().Trim(source, request, report, false, &found), ImageFault::TooLarge);
  // The fault is told here as well, for a caller that goes by what was measured.
  EXPECT_EQ(found.measured, ImageFault::TooLarge);
  EXPECT_EQ(source.Position(), 0u);
  EXPECT_EQ(ListFolder(check.StreamFolder()), std::vector<std::string>());
}

// Adds up the bytes reported and raises the flag once they reach the threshold. With UINT64_MAX it
// only counts. The flag is held by reference and must outlive it.
class CancelAfter : public ByteProgress {
 public:
  CancelAfter(CancelFlag& flag, uint64_t bytes) : m_flag(flag), m_bytes(bytes) {}
  void Passed(uint64_t bytes) override {
    m_seen += bytes;
    m_calls++;
    if (m_seen >= m_bytes) m_flag = true;
  }
  uint64_t m_seen = 0;
  int m_calls = 0;

 private:
  CancelFlag& m_flag;
  uint64_t m_bytes;
};

// Told a chunk at a time; a stop between chunks removes the working file.
TEST_F(StreamTrim, AStopBetweenChunksLeavesNothing) {
  const Bytes image = FilledGbaImage(0x12345, 4 * MIB);
  // Stops at the first report, halfway, and once all 4 MiB have been told: even with every byte
  // read, a stop must leave no output.
  for (uint64_t after : {uint64_t{1}, uint64_t{2 * MIB}, uint64_t{4 * MIB}}) {
    CancelFlag cancel{false};
    CancelAfter progress(cancel, after);
    check.Streams().ReportTo(&progress);
    MemorySource source(image);
    TrimRequest request;
    request.kind = ImageKind::Gba;
    request.input = check.Archive();
    request.output = check.StreamOutput(ImageKind::Gba);
    request.cancel = &cancel;
    TrimReport report;
    EXPECT_EQ(check.Streams().Trim(source, request, report), ImageFault::Cancelled) << after;
    EXPECT_EQ(ListFolder(check.StreamFolder()), std::vector<std::string>()) << after;
    // progress ends with this turn of the loop, while the streams would keep its address.
    check.Streams().ReportTo(nullptr);
  }
  // Uncancelled, every byte is told, in chunks of at most CHUNK.
  CancelFlag never{false};
  CancelAfter progress(never, UINT64_MAX);
  check.Streams().ReportTo(&progress);
  MemorySource source(image);
  TrimRequest request;
  request.kind = ImageKind::Gba;
  request.input = check.Archive();
  request.output = check.StreamOutput(ImageKind::Gba);
  TrimReport report;
  EXPECT_EQ(check.Streams().Trim(source, request, report), ImageFault::None);
  EXPECT_EQ(progress.m_seen, image.size());
  // With at most CHUNK bytes to a report, the whole image takes at least size / CHUNK of them.
  EXPECT_GE(progress.m_calls, static_cast<int>(image.size() / StreamedImages::CHUNK));
  check.Streams().ReportTo(nullptr);

  // A verify takes no request: it stops by the flag it was told to watch.
  DatIndex none;
  // An index is needed even with no rom in it: without one Verify would answer NoDat and never
  // come to the stop.
  none.AddDat("none");
  none.Seal();
  StreamedImages verifier(SystemFiles(), SystemHashes(), &none);
  CancelFlag cancel{false};
  CancelAfter stopper(cancel, 2 * MIB);
  verifier.ReportTo(&stopper);
  verifier.StopWhen(&cancel);
  MemorySource verified(image);
  DatMatch match;
  uint32_t length = 0;
  EXPECT_EQ(verifier.Verify(verified, "x.gba", match, length), ImageFault::Cancelled);
  // Shows that the stop came midway, not after the whole image had been read.
  EXPECT_LT(verified.Position(), image.size());
}

class StreamOutputRules : public ::testing::Test {
 protected:
  // Overwrites kind, input and output, so a caller sets only the rules it is about. The source
  // refers to m_image, and a test that changes the image changes the next call.
  Fault TrimInto(const std::string& output, TrimReport& report, TrimRequest request = {}) {
    MemorySource source(m_image);
    request.kind = ImageKind::Nds;
    request.input = check.Archive();
    request.output = output;
    return check.Streams().Trim(source, request, report);
  }
  StreamCheck check;
  Bytes m_image = FilledDsImage(0x30000, 0x12345);
  // Made from m_image, so it must stay declared after it. It is a copy, and does not follow later
  // changes to the image.
  Bytes m_kept = Head(m_image, 0x12345);
};

TEST_F(StreamOutputRules, AnExistingOutputIsRefusedReplacedOrUpToDate) {
  const std::string output = check.StreamOutput(ImageKind::Nds);
  TrimReport report;
  TrimRequest keep;
  keep.replaceExisting = false;
  // Refused, as the file's trim refuses it: every byte of it kept.
  ASSERT_TRUE(WriteFileBytes(output, Pattern(100)));
  EXPECT_EQ(TrimInto(output, report, keep), ImageFault::OutputExists);
  EXPECT_TRUE(HoldsBytes(output, Pattern(100)));
  // Replaced when allowed.
  EXPECT_EQ(TrimInto(output, report), ImageFault::None);
  EXPECT_TRUE(report.written);
  EXPECT_TRUE(HoldsBytes(output, m_kept));
  // Holding the kept bytes already: up to date, not written, whatever replaceExisting says.
  const auto before = std::filesystem::last_write_time(output);
  // With the write time above, this catches both ways of writing again: into the same file, or by
  // putting a new one in its place.
  const uint64_t number = FileNumber(output);
  // Replacing is still forbidden in keep, so the success below can come only from the bytes being
  // equal.
  keep.keepSameOutput = true;
  EXPECT_EQ(TrimInto(output, report, keep), ImageFault::None);
  EXPECT_TRUE(report.upToDate);
  EXPECT_FALSE(report.written);
  EXPECT_EQ(std::filesystem::last_write_time(output), before);
  EXPECT_EQ(FileNumber(output), number);
  // One byte different, or one byte longer: not up to date.
  Bytes changed = m_kept, longer = m_kept;
  // 0x10000 is inside the 0x12345 kept bytes. The longer file begins with all of them, so only its
  // length gives it away.
  changed[0x10000] ^= 1;
  longer.push_back(0xFF);
  for (const Bytes& other : {changed, longer}) {
    ASSERT_TRUE(WriteFileBytes(output, other));
    TrimRequest same;
    same.keepSameOutput = true;
    EXPECT_EQ(TrimInto(output, report, same), ImageFault::None);
    EXPECT_FALSE(report.upToDate);
    EXPECT_TRUE(HoldsBytes(output, m_kept));
  }
  EXPECT_EQ(ListFolder(check.StreamFolder()), std::vector<std::string>{"game_Trim.nds"});
}

TEST_F(StreamOutputRules, AnArchiveIsNeverItsOwnOutput) {
  TrimReport report;
  // Other tests only name the archive; here it must exist, to show that the refusals leave its
  // bytes alone.
  ASSERT_TRUE(WriteFileBytes(check.Archive(), Pattern(1000)));
  EXPECT_EQ(TrimInto(check.Archive(), report), ImageFault::OutputIsInput);
  TrimRequest inPlace;
  // The output path is a harmless one here, so the refusal comes from the in-place request itself.
  inPlace.inPlace = true;
  EXPECT_EQ(TrimInto(check.StreamOutput(ImageKind::Nds), report, inPlace), ImageFault::OutputIsInput);
  EXPECT_TRUE(HoldsBytes(check.Archive(), Pattern(1000)));
  EXPECT_EQ(ListFolder(check.StreamFolder()), std::vector<std::string>{"games.zip"});
  // check still gets its facts from the one pass.
  MemorySource source(m_image);
  TrimRequest request;
  request.kind = ImageKind::Nds;
  request.input = request.output = check.Archive();
  StreamFound found;
  // The two answers are apart: the result refuses the output, while found.measured tells that the
  // image itself was measured without a fault.
  EXPECT_EQ(check.Streams().Trim(source, request, report, true, &found), ImageFault::OutputIsInput);
  EXPECT_EQ(found.measured, ImageFault::None);
  EXPECT_EQ(report.kept, 0x12345u);
  EXPECT_TRUE(found.info.hasHeader);
}

TEST_F(StreamOutputRules, AFaultOfTheImageLeavesNoOutputAndNoWorkingFile) {
  TrimReport report;
  // Lies past the used size of 0x12345, so the tail is no longer plain fill. The kept size is
  // still told with the fault.
  m_image[0x20000] = 0x42;
  EXPECT_EQ(TrimInto(check.StreamOutput(ImageKind::Nds), report), ImageFault::TailHoldsData);
  EXPECT_EQ(report.kept, 0x12345u);
  EXPECT_EQ(ListFolder(check.StreamFolder()), std::vector<std::string>());
  // A clone cannot be had of bytes that are in no file.
  TrimRequest clone;
  clone.clone = CloneMode::Always;
  // Puts fill back in the tail, so that only the clone can be the cause of the next fault.
  m_image[0x20000] = 0xFF;
  EXPECT_EQ(TrimInto(check.StreamOutput(ImageKind::Nds), report, clone), ImageFault::CannotClone);
  EXPECT_EQ(ListFolder(check.StreamFolder()), std::vector<std::string>());
}

}  // namespace
