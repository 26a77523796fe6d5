// The DAT calls on an image read once: verify, restore without and with a DAT, and
// trim --dat's guard, each against the same call on the same bytes as a file.
#include <gtest/gtest.h>

#include "Backend.h"
#include "StreamCheck.h"
#include "StreamSources.h"
#include "core/DatVerify.h"
#include "core/ImageStream.h"
#include "core/Restore.h"
#include "hash/SystemHashes.h"
#include "support/Images.h"
#include "support/Scratch.h"

using namespace romtrim;

namespace {

const uint32_t MIB = 1u << 20;

// Hashes all the bytes in one update. Finish writes the digest as text into hex, the form in which
// a rom lists it.
std::string Digest(HashKind kind, const Bytes& bytes) {
  std::unique_ptr<Hasher> hasher = SystemHashes().Start(kind);
  std::string hex;
  hasher->Update(bytes.data(), bytes.size());
  hasher->Finish(hex);
  return hex;
}

// A rom of these bytes listing the hashes asked for ("" for a CRC-32 alone).
DatRom Rom(const std::string& name, const Bytes& full, const std::string& hashes) {
  DatRom rom;
  rom.game = rom.name = name;
  rom.size = full.size();
  rom.crc32 = SystemHashes().Crc32(0, full.data(), full.size());
  // The list is searched as plain text, so "sha1 md5" turns on both. None of the three names is
  // part of another, so their order in the list does not matter.
  if (hashes.find("sha1") != std::string::npos) rom.sha1 = Digest(HashKind::Sha1, full);
  if (hashes.find("sha256") != std::string::npos) rom.sha256 = Digest(HashKind::Sha256, full);
  if (hashes.find("md5") != std::string::npos) rom.md5 = Digest(HashKind::Md5, full);
  return rom;
}

// Puts the two bytes of a Download Play signature at this offset. Nothing checks the bounds: at +
// 1 must lie inside the image.
Bytes Signed(Bytes image, uint32_t at) {
  image[at] = 'a';
  image[at + 1] = 'c';
  return image;
}

// The name is the label a failure prints; the kind is the one asked for, even where the bytes are
// no such image.
struct Case {
  const char* name;
  ImageKind kind;
  Bytes image;
};

// Dumps and their trimmed forms, listed with every kind of strongest hash; a rom
// listing a CRC-32 alone; two roms the trimmed bytes are both; and images in no DAT.
struct Dats {
  // StreamCheck keeps a pointer to this index, so a Dats must be declared before the check that
  // uses it and outlive it.
  DatIndex index;
  std::vector<Case> cases;
  Dats() {
    const Bytes gbaFf = FilledGbaImage(0x12345, 0x40000, 0xFF, 11);
    const Bytes gbaZero = FilledGbaImage(0x12345, 0x40000, 0x00, 12);
    const Bytes gbaLong = FilledGbaImage(MIB + 0x123, 4 * MIB, 0xFF, 13);
    const Bytes ds = FilledDsImage(0x80000, 0x23456, 0x00, 0x02, 14);
    const Bytes dsSigned = Signed(FilledDsImage(0x80000, 0x23456, 0x00, 0x02, 15), 0x23456);
    const Bytes crcOnly = FilledGbaImage(0x3000, 0x20000, 0xFF, 16);
    const Bytes twin = FilledGbaImage(0x5000, 0x20000, 0xFF, 17);
    Bytes stray = FilledDsImage(0x40000, 0x10000, 0, 0, 18);
    // The used size is 0x10000, so this byte lies in the part a trim would cut.
    stray[0x30000] = 1;
    const Bytes named = FilledGbaImage(0x6000, 0x20000, 0xFF, 19);
    Bytes twinLarger = twin;
    // Growing the dump with more 0xFF leaves its data as it was, so the two roms differ in size
    // and hashes but trim to the same bytes. A look-up of that trimmed form has two answers.
    twinLarger.resize(0x40000, 0xFF);
    index.AddDat("test");
    index.Add(Rom("ff.gba", gbaFf, "sha1"));
    index.Add(Rom("zero.gba", gbaZero, "sha256"));
    index.Add(Rom("long.gba", gbaLong, "sha1 md5"));
    index.Add(Rom("ds.nds", ds, "md5"));
    index.Add(Rom("signed.nds", dsSigned, "sha1 sha256"));
    index.Add(Rom("crc.gba", crcOnly, ""));
    index.Add(Rom("stray.nds", stray, "sha1"));
    index.Add(Rom("twin.gba", twin, "sha1"));
    index.Add(Rom("twin-large.gba", twinLarger, "sha1"));
    // The same bytes under two names: the image's own name ("game") chooses.
    index.Add(Rom("other.gba", named, "sha1"));
    // Added after other.gba, so a look-up that took the first rom listed would not give the
    // image's own name.
    index.Add(Rom("game.gba", named, "sha1"));
    index.Seal();
    const ImageKind g = ImageKind::Gba, n = ImageKind::Nds;
    // The trimmed forms are cut by hand to the trim rule. A GBA image keeps whole blocks of 0x400
    // bytes: data ending at 0x12345 keeps 0x12400, and MIB + 0x123 keeps MIB + 0x400. A DS image
    // keeps its used size unrounded, 0x23456 here, and 0x88 bytes more when a signature follows
    // it.
    cases = {
        {"a GBA dump with 0xFF fill", g, gbaFf},
        {"the same, trimmed", g, Head(gbaFf, 0x12400)},
        {"the same, cut shorter than the rule would", g, Head(gbaFf, 0x12345)},
        {"a GBA dump with 0x00 fill, SHA-256 alone", g, gbaZero},
        {"the same, trimmed", g, Head(gbaZero, 0x12400)},
        {"a long GBA dump", g, gbaLong},
        {"the same, trimmed", g, Head(gbaLong, MIB + 0x400)},
        {"a DS dump, MD5 alone", n, ds},
        {"the same, trimmed", n, Head(ds, 0x23456)},
        {"a signed DS dump", n, dsSigned},
        {"the same, trimmed", n, Head(dsSigned, 0x23456 + 0x88)},
        {"a rom of a CRC-32 alone", g, crcOnly},
        {"a dump whose trimmed form is two roms", g, twin},
        {"the larger of the two", g, twinLarger},
        {"a dump listed under two names, one the image's", g, named},
        {"the same, trimmed", g, Head(named, 0x6000)},
        {"a dump holding data past its kept bytes", n, stray},
        {"in no DAT", g, FilledGbaImage(0x3000, 0x20000, 0xFF, 99)},
        {"a DS image in no DAT, holding data in its tail", n,
         [] {
           Bytes image = FilledDsImage(0x40000, 0x10000, 0, 0, 98);
           image[0x30000] = 1;
           return image;
         }()},
        {"not a DS image", n, Pattern(0x1000)},
        {"empty", g, Bytes()},
    };
  }
};

// The system's digests, each of which fails at its end, as a library that fails inside
// does: a failure the system's own library cannot be made to have here.
class FailingHasher : public Hasher {
 public:
  // Takes over the real hasher, which must not be null: Update and Clone call it unchecked.
  // FailingDigests and Clone pass a null on instead of wrapping it.
  explicit FailingHasher(std::unique_ptr<Hasher> real) : m_real(std::move(real)) {}
  void Update(const void* data, size_t count) override { m_real->Update(data, count); }
  // The copy is wrapped too, so a digest split off midway also fails at its end.
  std::unique_ptr<Hasher> Clone() const override {
    std::unique_ptr<Hasher> copy = m_real->Clone();
    return copy ? std::make_unique<FailingHasher>(std::move(copy)) : nullptr;
  }
  // Leaves the caller's string as it was and never finishes the real hasher. The reason given here
  // is the text the test looks for after the colon.
  Fault Finish(std::string&) override { return Fault(ImageFault::HashFailed, "out of digests"); }

 private:
  std::unique_ptr<Hasher> m_real;
};

// Makes digests that fail and nothing else that does: both CRC-32 calls go straight to the
// system's library, so checksums stay right and the fault can come from a digest alone.
class FailingDigests : public HashLibrary {
 public:
  std::unique_ptr<Hasher> Start(HashKind kind) override {
    std::unique_ptr<Hasher> real = SystemHashes().Start(kind);
    return real ? std::make_unique<FailingHasher>(std::move(real)) : nullptr;
  }
  uint32_t Crc32(uint32_t crc, const void* data, size_t count) override {
    return SystemHashes().Crc32(crc, data, count);
  }
  uint32_t Crc32Combine(uint32_t a, uint32_t b, uint64_t lengthB) override {
    return SystemHashes().Crc32Combine(a, b, lengthB);
  }
};

// A digest the library failed to make is told as that, read as a file or streamed, for
// each hash a rom may list: not as a lack of memory.
TEST(StreamDat, AHashLibraryThatFailsIsToldSo) {
  const Bytes image = FilledGbaImage(0x3000, 0x20000, 0xFF, 21);
  ScratchFolder dir;
  const std::string path = dir / "game.gba";
  ASSERT_TRUE(WriteFileBytes(path, image));
  FailingDigests library;
  for (const char* hashes : {"sha1", "md5", "sha256"}) {
    SCOPED_TRACE(hashes);
    DatIndex index;
    index.AddDat("test");
    // Rom takes its hashes from the system's library, not the failing one, so the listing is right
    // and the failure belongs to the look-up.
    index.Add(Rom("game.gba", image, hashes));
    index.Seal();
    DatVerifier verifier(SystemFiles(), library, index);
    DatMatch match;
    uint32_t length = 0;
    // The library's reason reaches the face.
    EXPECT_EQ(DescribeFault(verifier.Verify(path, match, length)), "the hash library failed: out of digests");
    StreamedImages streams(SystemFiles(), library, &index);
    MemorySource source(image);
    // Without this the source would call itself "game.nds", unlike the file verified above.
    source.Named("game.gba");
    EXPECT_EQ(DescribeFault(streams.Verify(source, "game.gba", match, length)),
              "the hash library failed: out of digests");
  }
  // The fault's own words, without a reason; DescribeFault adds the reason after a colon.
  EXPECT_STREQ(DescribeImageFault(ImageFault::HashFailed), "the hash library failed");
}

// A look-up asked of a stream with no DAT is told as such, not as a failed read.
TEST(StreamDat, ALookUpWithNoDatIsToldSo) {
  const Bytes image = FilledGbaImage(0x3000, 0x20000, 0xFF, 21);
  ScratchFolder dir;
  // Built without an index. Each call below gets its own source, since a source keeps its offset
  // and cannot be read again from the start.
  StreamedImages streams(SystemFiles(), SystemHashes());
  DatMatch match;
  uint32_t length = 0;
  MemorySource verified(image);
  EXPECT_EQ(streams.Verify(verified, "game.gba", match, length), ImageFault::NoDat);
  TrimRequest trim;
  trim.kind = ImageKind::Gba;
  trim.output = dir / "out.gba";
  TrimReport trimmed;
  DatTrimPlan guard;
  MemorySource guarded(image);
  // The last pointer is what asks for the DAT's guard. The same trim without it needs no index,
  // and so would not answer NoDat.
  EXPECT_EQ(streams.Trim(guarded, trim, trimmed, false, nullptr, &guard), ImageFault::NoDat);
  RestoreRequest restore;
  restore.kind = ImageKind::Gba;
  restore.output = dir / "full.gba";
  RestoreReport restored;
  MemorySource targeted(image);
  EXPECT_EQ(streams.Restore(targeted, restore, restored, false, &match), ImageFault::NoDat);
  EXPECT_FALSE(PathExists(dir / "out.gba") || PathExists(dir / "full.gba"));
  EXPECT_EQ(DescribeFault(ImageFault::NoDat), "no DAT was given");
}

// Results are not looked at here: SameVerify records each mismatch as a failure under the case's
// name, and the loop goes on to the cases left.
TEST(StreamDat, VerifyAsTheFile) {
  Dats dats;
  StreamCheck check(&dats.index);
  for (const Case& c : dats.cases) check.SameVerify(c.kind, c.image, c.name);
}

TEST(StreamDat, TrimDatGuardAsTheFile) {
  Dats dats;
  StreamCheck check(&dats.index);
  for (const Case& c : dats.cases) {
    check.SameTrim(c.kind, c.image, c.name);
    check.SameTrim(c.kind, c.image, std::string(c.name) + ", planned", {}, true);
  }
}

TEST(StreamDat, RestoreDatAsTheFile) {
  Dats dats;
  StreamCheck check(&dats.index);
  for (const Case& c : dats.cases) {
    check.SameRestore(c.kind, c.image, c.name);
    check.SameRestore(c.kind, c.image, std::string(c.name) + ", planned", {}, true);
    RestoreRequest full;
    full.writeWhenFull = true;
    check.SameRestore(c.kind, c.image, std::string(c.name) + ", copied when full", full);
  }
}

// No index goes to check, so no size can come from a DAT; Dats serves here only as a table of
// images.
TEST(StreamRestore, EachSizeRuleAsTheFile) {
  StreamCheck check;
  Dats dats;
  for (const Case& c : dats.cases) {
    check.SameRestore(c.kind, c.image, c.name);
    RestoreRequest sized;
    // 1 MiB is more than the short GBA dumps hold and less than the long one of 4 MiB, whose
    // trimmed form of MIB + 0x400 is over it too. The size is thus asked for from both sides.
    sized.gbaSize = 0x100000;
    sized.fill = 0x00;
    check.SameRestore(c.kind, c.image, std::string(c.name) + ", 1 MiB of 0x00", sized);
    RestoreRequest over;
    // The smallest size that is over the limit.
    over.size = RESTORE_LIMIT + 1;
    check.SameRestore(c.kind, c.image, std::string(c.name) + ", over the limit", over);
    RestoreRequest below;
    // Shorter than every GBA image of the table but the empty one.
    below.gbaSize = 0x100;
    check.SameRestore(c.kind, c.image, std::string(c.name) + ", below the image", below);
  }
  // A DS capacity below the image and one past the limit.
  Bytes small = FilledDsImage(0x30000, 0x30000, 0, 0);
  // Capacity code 0 stands for 128 KiB, or 0x20000 bytes, less than the 0x30000 the image holds.
  // Each step of the code doubles it, so the 20 used next is far past any image here.
  check.SameRestore(ImageKind::Nds, small, "a capacity below the image");
  Bytes huge = FilledDsImage(0x30000, 0x30000, 0, 20);
  check.SameRestore(ImageKind::Nds, huge, "a capacity past the limit");
}

TEST(StreamRestore, AnExistingOutputIsKeptOrUpToDate) {
  StreamCheck check;
  const Bytes image = FilledGbaImage(0x12345, 0x12345);
  Bytes restored = image;
  // What the restore must give: 0x12345 bytes grown to 0x20000, the next power of two, with 0xFF.
  restored.resize(0x20000, 0xFF);
  const std::string output = check.StreamOutput(ImageKind::Gba);
  RestoreRequest request;
  request.kind = ImageKind::Gba;
  request.input = check.Archive();
  request.output = output;
  RestoreReport report;
  MemorySource first(image);
  EXPECT_EQ(check.Streams().Restore(first, request, report), ImageFault::None);
  EXPECT_TRUE(report.written);
  EXPECT_TRUE(HoldsBytes(output, restored));
  // A new source over the same image, as the first is used up. The request is reused and the
  // output stays from the call before, so the refusal comes from that file.
  MemorySource second(image);
  EXPECT_EQ(check.Streams().Restore(second, request, report), ImageFault::OutputExists);
  request.keepSameOutput = true;
  MemorySource third(image);
  EXPECT_EQ(check.Streams().Restore(third, request, report), ImageFault::None);
  EXPECT_TRUE(report.upToDate);
  // Its fill differs in the last byte: not up to date, and not replaced.
  restored.back() = 0x00;
  ASSERT_TRUE(WriteFileBytes(output, restored));
  MemorySource fourth(image);
  EXPECT_EQ(check.Streams().Restore(fourth, request, report), ImageFault::OutputExists);
  EXPECT_TRUE(HoldsBytes(output, restored));
  // The name ends in "_Trim" only because StreamOutput was asked without a suffix; the file is the
  // restored one. Nothing else may be left beside it.
  EXPECT_EQ(ListFolder(check.StreamFolder()), std::vector<std::string>{"game_Trim.gba"});
}

TEST(StreamRestore, ADamagedStreamLeavesNoOutput) {
  StreamCheck check;
  const Bytes image = FilledGbaImage(0x12345, 3 * MIB);
  // One byte less and one byte more than the source holds: bytes past the declared length, then an
  // end before it.
  for (uint64_t declared : {uint64_t{3 * MIB - 1}, uint64_t{3 * MIB + 1}}) {
    MemorySource source(image);
    source.Declare(declared);
    RestoreRequest request;
    request.kind = ImageKind::Gba;
    request.input = check.Archive();
    request.output = check.StreamOutput(ImageKind::Gba);
    RestoreReport report;
    EXPECT_EQ(check.Streams().Restore(source, request, report), ImageFault::ReadError);
    EXPECT_EQ(ListFolder(check.StreamFolder()), std::vector<std::string>());
  }
  // A stop once a chunk has passed: the working file goes too.
  CancelFlag cancel{false};
  // Raises the flag at the first report, whatever its size, so the stop falls while the output is
  // still being made.
  struct StopAfterOne : ByteProgress {
    explicit StopAfterOne(CancelFlag& flag) : stop(flag) {}
    void Passed(uint64_t) override { stop = true; }
    CancelFlag& stop;
  } progress(cancel);
  check.Streams().ReportTo(&progress);
  MemorySource source(image);
  RestoreRequest request;
  request.kind = ImageKind::Gba;
  request.input = check.Archive();
  request.output = check.StreamOutput(ImageKind::Gba);
  request.cancel = &cancel;
  RestoreReport report;
  EXPECT_EQ(check.Streams().Restore(source, request, report), ImageFault::Cancelled);
  EXPECT_EQ(ListFolder(check.StreamFolder()), std::vector<std::string>());
  // The streams keep the pointer they were given, and check outlives progress, which was declared
  // after it.
  check.Streams().ReportTo(nullptr);
}

}  // namespace
