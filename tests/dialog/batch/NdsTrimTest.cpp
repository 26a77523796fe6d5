/*
 * DS images are written to a scratch folder, trimmed to a new file or over themselves, and then
 * the fault, the bytes, the attributes and the folder listing are checked. Passing the input path
 * as the output asks for a cut in place; another output path asks for a copy of the used bytes.
 * Failed trims must leave the files and their protected attributes as they were, while successful
 * ones clear those attributes on the file they produce. One test runs the GBA trimmer beside the
 * DS one, and one takes its output name from the job table.
 */
#include "TrimImages.h"
#include "batch/DialogTrim.h"
#include "batch/JobTable.h"
#include "support/OneTrim.h"

using namespace romtrim;

namespace {

class NdsTrimTest : public ::testing::Test {
 protected:
  // Must stay declared before the two paths: members are initialized in declaration order, and
  // both initializers use dir.
  ScratchFolder dir;
  std::string input = dir / "game.nds";
  std::string output = dir / "game_Trim.nds";

  // A failed ASSERT returns from this helper alone, so the test that called it carries on, already
  // marked as failed.
  void Write(const std::string& path, const Bytes& bytes) { ASSERT_TRUE(WriteFileBytes(path, bytes)) << path; }
  // Compares the whole listing, so a missing file fails as well as an extra one. The names are
  // sorted first, which lets callers give them in whatever order they like.
  void ExpectOnly(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    EXPECT_EQ(dir.List(), names);  // no working file left beside the output
  }
};

// The used size never exceeds the length in these rows. Where the two are equal there is no tail,
// and the trim must still succeed with the whole image kept.
struct ChunkCase {
  size_t length;
  uint32_t usedSize;
};

// Across the chunks of a copy into a new file, and over the input.
const ChunkCase kChunkCases[] = {
    {0x1000, 0x160},      {0x1000, 0x200},      {0x40000, 0x40000},   {0x80000, 0x40000},   {0x80000, 0x40001},
    {0x40001, 0x40001},   {0x7A1300, 0x7A1234}, {0x800000, 0x800000}, {0x160, 0x160},       {0x300000, 0x0FFFFF},
    {0x300000, 0x100000}, {0x300000, 0x100001}, {0x300000, 0x200000}, {0x300000, 0x2A12A4}, {0x2A12A4, 0x2A12A4},
};

// The output stays between rows, so from the second row on the trim replaces an existing file.
// After the 0x800000 row comes one of 0x160 bytes, where anything left of the longer old output
// would fail the comparison.
TEST_F(NdsTrimTest, NewFileHoldsTheUsedBytes) {
  for (const auto& c : kChunkCases) {
    SCOPED_TRACE(testing::Message() << "L=0x" << std::hex << c.length << " U=0x" << c.usedSize);
    const Bytes image = FilledDsImage(c.length, c.usedSize);
    Write(input, image);
    EXPECT_EQ(TrimNdsAlone(input.c_str(), output.c_str()).kind, ImageFault::None);
    EXPECT_TRUE(HoldsBytes(output, Head(image, c.usedSize)));
    EXPECT_TRUE(HoldsBytes(input, image));
    ExpectOnly({"game.nds", "game_Trim.nds"});
  }
}

TEST_F(NdsTrimTest, OverWriteCutsTheInputWhereItStands) {
  for (const auto& c : kChunkCases) {
    SCOPED_TRACE(testing::Message() << "L=0x" << std::hex << c.length << " U=0x" << c.usedSize);
    const Bytes image = FilledDsImage(c.length, c.usedSize);
    Write(input, image);
    // Taken after the input is written and before the trim, so that a trim which swapped in a new
    // file would show a different number.
    const uint64_t index = FileNumber(input);
    EXPECT_EQ(TrimNdsAlone(input.c_str(), input.c_str()).kind, ImageFault::None);
    EXPECT_TRUE(HoldsBytes(input, Head(image, c.usedSize)));
    EXPECT_EQ(FileNumber(input), index);  // the same file, not a rewritten copy
    ExpectOnly({"game.nds"});
  }
}

// Only OverWrite cuts the input: a New File job whose output is the input by another
// spelling or a hard link is refused and touches nothing.
TEST_F(NdsTrimTest, AnotherPathToTheInputIsRefusedUnlessOverWrite) {
  const Bytes image = FilledDsImage(0x3000, 0x1000);
  Write(input, image);
  // The extra dot folder and the capitals name the same file, yet the string differs from the
  // input path, so comparing the two texts would not find the match.
  const std::string samePath = dir.path() + "\\.\\GAME.NDS";
  const std::string link = dir / "game_Trim.nds";
  // The link carries the ordinary output name, so nothing in the path itself tells that it shares
  // its data with the input.
  ASSERT_TRUE(CreateHardLinkA(link.c_str(), input.c_str(), nullptr));
  for (const std::string& output : {samePath, link}) {
    SCOPED_TRACE(output);
    const Fault result = TrimNdsAlone(input.c_str(), output.c_str());
    EXPECT_EQ(result.kind, ImageFault::OutputIsInput);
    EXPECT_FALSE(IsOpenFailure(result));
    EXPECT_TRUE(HoldsBytes(input, image));
  }
  Trimmer trimmer(DialogFiles());
  // The same spelling that was refused above is accepted once the caller asks for a cut in place
  // by the flag.
  EXPECT_EQ(TrimNdsImage(input.c_str(), samePath.c_str(), trimmer, /*inPlace=*/true).kind, ImageFault::None);
  // Read through the other link: it shrinks from 0x3000 to 0x1000 bytes only if the shared file
  // itself was cut. Had a new file taken the input's name, the link would still hold the old
  // image.
  EXPECT_TRUE(HoldsBytes(link, Head(image, 0x1000)));
}

TEST_F(NdsTrimTest, ReplacesAProtectedOutputAndClearsItsAttributes) {
  const DWORD cases[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                         // Wine cannot keep hidden or system on a read-only file: not combined.
                         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM};
  const bool readOnlyEnforced = ReadOnlyIsEnforced(dir.path());
  const Bytes image = FilledDsImage(0x50000, 0x44444);
  Write(input, image);
  for (const DWORD attributes : cases) {
    SCOPED_TRACE(testing::Message() << "attributes 0x" << std::hex << attributes);
    // Passes over the read-only row alone; the hidden and system rows still run.
    if ((attributes & FILE_ATTRIBUTE_READONLY) && !readOnlyEnforced) continue;
    // The old output is longer than the 0x44444 bytes kept and even than the 0x50000 byte input,
    // so a leftover tail would be noticed.
    Write(output, Bytes(0x90000, 0xEE));
    ASSERT_TRUE(SetFileAttributesA(output.c_str(), attributes));
    EXPECT_EQ(TrimNdsAlone(input.c_str(), output.c_str()).kind, ImageFault::None);
    EXPECT_TRUE(HoldsBytes(output, Head(image, 0x44444)));
    EXPECT_EQ(Attributes(output) & kProtectedAttributes, 0u);
    ExpectOnly({"game.nds", "game_Trim.nds"});
  }
  // Reported after the loop because GTEST_SKIP returns from the test; placed earlier it would drop
  // the rows that can run.
  if (!readOnlyEnforced) GTEST_SKIP() << "read-only is not enforced for this user (root)";
}

TEST_F(NdsTrimTest, OverWriteOfAReadOnlyInputClearsItAndCuts) {
  if (!ReadOnlyIsEnforced(dir.path())) GTEST_SKIP() << "read-only is not enforced for this user (root)";
  const Bytes image = FilledDsImage(0x50000, 0x41000);
  Write(input, image);
  ASSERT_TRUE(SetFileAttributesA(input.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(TrimNdsAlone(input.c_str(), input.c_str()).kind, ImageFault::None);
  EXPECT_TRUE(HoldsBytes(input, Head(image, 0x41000)));
  EXPECT_EQ(Attributes(input) & kProtectedAttributes, 0u);
}

TEST_F(NdsTrimTest, AnOutputHeldOpenIsAnOpenFailureAndStaysUnchanged) {
  const Bytes old(0x2000, 0xEE);
  Write(input, FilledDsImage(0x50000, 0x44444));
  Write(output, old);
  // The hidden attribute shows whether a trim that fails changes the output's attributes as well
  // as its bytes.
  ASSERT_TRUE(SetFileAttributesA(output.c_str(), FILE_ATTRIBUTE_HIDDEN));
  {
    // The inner block closes the holder before the bytes are read back below.
    HeldOpen holder(output);
    ASSERT_TRUE(holder.ok());
    const Fault result = TrimNdsAlone(input.c_str(), output.c_str());
    EXPECT_EQ(result.kind, ImageFault::OutputOpen);
    EXPECT_TRUE(IsOpenFailure(result));
  }
  EXPECT_TRUE(HoldsBytes(output, old));
  EXPECT_EQ(Attributes(output) & kProtectedAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  ExpectOnly({"game.nds", "game_Trim.nds"});
}

TEST_F(NdsTrimTest, AnInputHeldOpenIsAnOpenFailure) {
  const Bytes image = FilledDsImage(0x5000, 0x1000);
  Write(input, image);
  // Held until the test ends, so both the copy and the cut in place meet it, and both must blame
  // the input and not the output.
  HeldOpen holder(input);
  ASSERT_TRUE(holder.ok());
  EXPECT_EQ(TrimNdsAlone(input.c_str(), output.c_str()).kind, ImageFault::InputOpen);
  EXPECT_EQ(TrimNdsAlone(input.c_str(), input.c_str()).kind, ImageFault::InputOpen);
  ExpectOnly({"game.nds"});
}

// A cut in place is refused while another program holds the image, however much that
// program shares (a viewer letting every other open in): then only the cut's own open,
// which shares nothing, is in its way. A holder that keeps readers out fails the read
// (an open failure of the input); a handle on the attributes alone holds no bytes.
TEST_F(NdsTrimTest, AnInputAnotherProgramReadsIsNotCutInPlace) {
  const std::string gba = dir / "game.gba";
  const Bytes dsImage = FilledDsImage(0x50000, 0x41000);
  const Bytes gbaImage = FilledGbaImage(0x3000, 0x8000, 0xFF);
  const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // Both trimmers run against each row and must give the same fault. The rows differ in the access
  // the holder asks for and in what it shares, which together decide which open fails first, if
  // one does.
  const struct {
    const char* name;
    DWORD access;
    DWORD share;
    ImageFault fault;
  } holders[] = {
      {"a reader sharing nothing", GENERIC_READ, 0, ImageFault::InputOpen},
      {"a reader sharing everything", GENERIC_READ, shareAll, ImageFault::OutputOpen},
      {"a writer sharing everything", GENERIC_READ | GENERIC_WRITE, shareAll, ImageFault::InputOpen},
      {"a handle on the attributes alone", FILE_READ_ATTRIBUTES, shareAll, ImageFault::None},
  };
  for (const auto& h : holders) {
    SCOPED_TRACE(h.name);
    Write(input, dsImage);
    Write(gba, gbaImage);
    // Declared outside the block so that the results outlive the handles: the files are compared
    // only after both holders are closed.
    Fault ds, gb;
    {
      const HANDLE dsHolder = CreateFileA(input.c_str(), h.access, h.share, nullptr, OPEN_EXISTING, 0, nullptr);
      const HANDLE gbaHolder = CreateFileA(gba.c_str(), h.access, h.share, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(dsHolder, INVALID_HANDLE_VALUE);
      ASSERT_NE(gbaHolder, INVALID_HANDLE_VALUE);
      ds = TrimNdsAlone(input.c_str(), input.c_str());
      gb = TrimGbaAlone(gba.c_str(), gba.c_str());
      CloseHandle(dsHolder);
      CloseHandle(gbaHolder);
    }
    // Only the attributes row expects a cut, to 0x41000 bytes for the DS image and 0x3000 for the
    // GBA one. In the other rows both files must keep their full contents.
    const bool cut = h.fault == ImageFault::None;
    EXPECT_EQ(ds.kind, h.fault) << ds.reason;
    EXPECT_EQ(gb.kind, h.fault) << gb.reason;
    EXPECT_TRUE(HoldsBytes(input, cut ? Head(dsImage, 0x41000) : dsImage));
    EXPECT_TRUE(HoldsBytes(gba, cut ? Head(gbaImage, 0x3000) : gbaImage));
    ExpectOnly({"game.gba", "game.nds"});
  }
}

// The folder starts empty and must end empty, so an output begun before the input failed to open
// cannot be left behind.
TEST_F(NdsTrimTest, AMissingInputCreatesNoOutput) {
  const Fault result = TrimNdsAlone(input.c_str(), output.c_str());
  EXPECT_EQ(result.kind, ImageFault::InputOpen);
  EXPECT_TRUE(IsOpenFailure(result));
  ExpectOnly({});
}

TEST_F(NdsTrimTest, AMissingOutputFolderIsAnOpenFailure) {
  Write(input, FilledDsImage(0x5000, 0x1000));
  // The input is a trimmable image, so the folder that does not exist is what makes this fail, and
  // the fault must name the output.
  const std::string nowhere = dir / "missing\\game_Trim.nds";
  EXPECT_EQ(TrimNdsAlone(input.c_str(), nowhere.c_str()).kind, ImageFault::OutputOpen);
  ExpectOnly({"game.nds"});
}

// Wine would make such a file, but no program could open it again by its ANSI name.
TEST_F(NdsTrimTest, AnOutputPathTooLongToOpenIsAnOpenFailure) {
  Write(input, FilledDsImage(0x5000, 0x1000));
  // The folder and this name come to MAX_PATH characters before the separator and extension are
  // added, so the path is too long whatever the scratch folder's length.
  const std::string name(MAX_PATH - dir.path().size(), 'n');
  const std::string tooLong = dir / (name + ".nds");
  // MAX_PATH counts the terminating null, so a path with this many characters is already one too
  // long.
  ASSERT_GE(tooLong.size(), static_cast<size_t>(MAX_PATH));
  EXPECT_EQ(TrimNdsAlone(input.c_str(), tooLong.c_str()).kind, ImageFault::OutputOpen);
  EXPECT_TRUE(HoldsBytes(input, FilledDsImage(0x5000, 0x1000)));
  ExpectOnly({"game.nds"});
}

// A file that is no DS image, stale or not; a saved game named .nds above all.
Bytes NotADsImage(size_t length) {
  // The used size of 0x1000 is a plausible one, which leaves the spoiled header bytes as the
  // reason to refuse an image of 0x5000 bytes.
  Bytes image = FilledDsImage(length, 0x1000);
  // Flipping all the bits always changes the byte, so the stored CRC cannot match by chance. The
  // size guards let the helper take lengths that end before these fields.
  if (image.size() > 0x15F) image[0x15F] ^= 0xFF;  // header CRC wrong
  if (image.size() > 0x15C) image[0x15C] = 0;      // logo CRC wrong
  return image;
}

// Images that cannot be trimmed: not an open failure, nothing created or touched.
TEST_F(NdsTrimTest, AnUntrimmableImageLeavesEveryFileAsItWas) {
  Bytes savedGame(1000000, 0x00);
  // The data starts at 0x1000, which leaves the header area all zero, including the used size at
  // 0x80.
  for (size_t i = 0x1000; i < savedGame.size(); i += 7) savedGame[i] = static_cast<uint8_t>(i);
  // An archive after the used size: the dialog keeps every byte, as romtrim does.
  Bytes dataTail = FilledDsImage(0x6000, 0x3000);
  // A single byte at the very end, 0x2FFF past the start of the tail, must be enough to refuse the
  // trim.
  dataTail[0x5FFF] = 0x42;
  const struct {
    const char* name;
    Bytes image;
    ImageFault fault;
  } cases[] = {
      {"used size 0x200 past the end", FilledDsImage(0x5000, 0x5200), ImageFault::UsedSizePastEnd},
      {"used size far past the end", FilledDsImage(0x5000, 0xFFFFFFFF), ImageFault::UsedSizePastEnd},
      {"neither header check holds", NotADsImage(0x5000), ImageFault::NotDsImage},
      {"a saved game, zero at 0x80", savedGame, ImageFault::NotDsImage},
      {"a tail that holds data", dataTail, ImageFault::TailHoldsData},
      {"one byte short of both header checks", Pattern(0x15F), ImageFault::NotDsImage},
      {"too short for the used size field", Pattern(0x83), ImageFault::NotDsImage},
      {"empty file", Bytes(), ImageFault::NotDsImage},
  };
  const Bytes old(0x3000, 0xEE);
  const bool readOnlyEnforced = ReadOnlyIsEnforced(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(input, c.image);
    // Each row is tried three ways: with no output present, with an old hidden output, and over
    // the input. This clears the way for the first.
    DeleteFileA(output.c_str());
    Fault result = TrimNdsAlone(input.c_str(), output.c_str());
    EXPECT_EQ(result.kind, c.fault);
    EXPECT_FALSE(IsOpenFailure(result));
    ExpectOnly({"game.nds"});
    Write(output, old);
    // A refusal must come before the output is touched, or be undone completely: the old bytes and
    // the hidden attribute are both checked.
    ASSERT_TRUE(SetFileAttributesA(output.c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(TrimNdsAlone(input.c_str(), output.c_str()).kind, c.fault);
    EXPECT_TRUE(HoldsBytes(output, old));
    EXPECT_EQ(Attributes(output) & kProtectedAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesA(output.c_str(), FILE_ATTRIBUTE_NORMAL));
    DeleteFileA(output.c_str());
    // Read-only is the stricter choice, since a cut would have to clear it first. Where it is not
    // enforced, hidden still shows whether the attributes survive.
    const DWORD inputAttributes = readOnlyEnforced ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_HIDDEN;
    ASSERT_TRUE(SetFileAttributesA(input.c_str(), inputAttributes));
    EXPECT_EQ(TrimNdsAlone(input.c_str(), input.c_str()).kind, c.fault);
    EXPECT_TRUE(HoldsBytes(input, c.image));
    EXPECT_EQ(Attributes(input) & kProtectedAttributes, inputAttributes);
    // The next row writes the input again, and a read-only file could not be opened for that.
    ASSERT_TRUE(SetFileAttributesA(input.c_str(), FILE_ATTRIBUTE_NORMAL));
  }
}

// The table's name for game.nds is game_Trim.nds, the fixture's output path, so the two rules have
// to agree. The used size 0x2345 is not a round number, so rounding it would be caught.
TEST_F(NdsTrimTest, TrimsToTheJobTablesOutputName) {
  const Bytes image = FilledDsImage(0x5000, 0x2345);
  Write(input, image);
  EXPECT_EQ(TrimNdsAlone(input.c_str(), MakeTrimOutputName(input.c_str())).kind, ImageFault::None);
  EXPECT_TRUE(HoldsBytes(output, Head(image, 0x2345)));
}

}  // namespace

namespace {

// A handle with no data access lets the probe through but, sharing no delete,
// keeps the output from being replaced: the cleared attributes come back.
TEST_F(NdsTrimTest, AFailedReplacementPutsTheAttributesBack) {
  const Bytes old(0x2000, 0xEE);
  Write(input, FilledDsImage(0x5000, 0x1000));
  Write(output, old);
  ASSERT_TRUE(SetFileAttributesA(output.c_str(), FILE_ATTRIBUTE_HIDDEN));
  // Leaving out FILE_SHARE_DELETE is the point: while this handle is open, Windows refuses to
  // delete the file or rename another over it.
  const HANDLE holder = CreateFileA(output.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const ImageFault fault = TrimNdsAlone(input.c_str(), output.c_str()).kind;
  // Closed before the checks, and only the fault kind is kept from the trim, so the holder cannot
  // disturb reading the output back.
  CloseHandle(holder);
  EXPECT_EQ(fault, ImageFault::OutputOpen);
  EXPECT_TRUE(HoldsBytes(output, old));
  EXPECT_EQ(Attributes(output) & kProtectedAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  // By the time the replacement fails the new contents may already be in a working file, so the
  // listing checks that none remains.
  ExpectOnly({"game.nds", "game_Trim.nds"});
}

}  // namespace
