// The command line's adapters answer the error convention's results, on real files: the
// DAT loaders a DatFault of its own kind (a stop, an unreadable DAT, a fault in its
// text, no DAT at all), told on one line; the archive reader an end apart from a failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/ArchiveReader.h"
#include "dat/ClrmameproDat.h"
#include "dat/DatFile.h"
#include "files/system/SystemFiles.h"
#include "support/Scratch.h"

using namespace romtrim;

namespace {

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A zip of no entries: its end-of-central-directory record alone.
Bytes EmptyZip() {
  Bytes zip = Text("PK\x05\x06");
  zip.resize(22, 0);
  return zip;
}

DatFault Load(const std::string& path, const CancelFlag* cancel = nullptr) {
  DatIndex index;
  std::vector<DatHeader> headers;
  DatLoadOptions options;
  options.cancel = cancel;
  return LoadDats({path}, index, headers, options);
}

}  // namespace

TEST(AdapterFault, EachDatFailureIsItsOwnKindToldOnOneLine) {
  ScratchFolder dir;
  ASSERT_TRUE(WriteFileBytes(dir / "empty.dat", Text("  \n")));
  ASSERT_TRUE(
      WriteFileBytes(dir / "crc.dat", Text("game (\n  name \"a\"\n  rom ( name \"a.nds\" size 4 crc 12 )\n)\n")));
  ASSERT_TRUE(WriteFileBytes(dir / "noise.zip", Text("this is no archive at all")));
  ASSERT_TRUE(WriteFileBytes(dir / "none.zip", EmptyZip()));
  ASSERT_FALSE(SystemFiles().MakeFolder(dir / "folder").Failed());
  ASSERT_TRUE(WriteFileBytes(dir / "folder/readme.txt", Text("no DAT here")));
  const struct {
    std::string name;
    ImageFault kind;
    std::string told;  // after the DAT's path
  } cases[] = {
      {"missing.dat", ImageFault::DatUnreadable, ": the DAT could not be read: No such file or directory"},
      {"empty.dat", ImageFault::DatInvalid, ": the DAT is empty"},
      {"crc.dat", ImageFault::DatInvalid, ":3:3: the rom's crc is not 8 hex digits"},
      {"noise.zip", ImageFault::DatUnreadable, ": the DAT could not be read: the archive could not be read: "},
      {"none.zip", ImageFault::DatMissing, ": the archive holds no .dat or .xml entry"},
      {"folder", ImageFault::DatMissing, ": the folder holds no .dat or .xml file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DatFault fault = Load(dir / c.name);
    EXPECT_EQ(fault.fault, c.kind);
    const std::string told = DescribeDatFault(fault);
    EXPECT_EQ(told.substr(0, (dir / c.name).size() + c.told.size()), dir / c.name + c.told);
    EXPECT_EQ(told.find('\n'), std::string::npos);
  }
}

// clrmamepro's reader ends with the text's own fault (DatInvalid, what and where), or
// with the one the caller's onRom gave, kind and reason as they were; a text it reads
// whole ends with none, every rom told.
TEST(AdapterFault, ClrmameprosReaderEndsWithItsFaultAndWhere) {
  const std::string good = "clrmamepro ( name N )\ngame ( name g rom ( name a size 1 ) rom ( name b size 2 ) )\n";
  const std::string deep = "a ( b ( c ( d ( e ( f ( g ( h ( i ( j ( k ( l ( m ( n ( o ( p ( q ( ";
  const struct {
    const char* name;
    std::string text;
    size_t refuseAt;  // the rom onRom refuses (from 1), or 0
    TextDatFault refusal;
    TextDatFault ends;
    size_t roms;  // told to onRom
  } cases[] = {
      {"read whole", good, 0, {}, {}, 2},
      {"a quoted text left open",
       "game ( name \"a\n)",
       0,
       {},
       InvalidText(12, "a quoted text is not closed on its line"),
       0},
      {"a block left open",
       "game ( rom ( name a size 1 )",
       0,
       {},
       InvalidText(0, "the \"game\" block is not closed"),
       0},
      {"a \")\" too many", "game ( )\n)", 0, {}, InvalidText(9, "a \")\" closes no block"), 0},
      {"a \"(\" alone", "(", 0, {}, InvalidText(0, "a \"(\" has no name before it"), 0},
      {"a quoted name", "\"a\" b", 0, {}, InvalidText(0, "a quoted text stands where a name should"), 0},
      {"a name at the end", "game ( name", 0, {}, InvalidText(7, "\"name\" has no value"), 0},
      {"too deep", deep, 0, {}, InvalidText(66, "blocks nest more than 16 deep"), 0},
      {"a long token",
       "a " + std::string(TEXT_DAT_TOKEN + 1, 'x'),
       0,
       {},
       InvalidText(2, "a token is longer than 65536 bytes"),
       0},
      {"the run's bound", good, 2, TextDatFault(27, Fault(ImageFault::DatTooLarge, "bound")),
       TextDatFault(27, Fault(ImageFault::DatTooLarge, "bound")), 2},
      {"a stop", good, 1, TextDatFault(9, ImageFault::Cancelled), TextDatFault(9, ImageFault::Cancelled), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    size_t roms = 0;
    const OnTextDatRom onRom = [&](const RomFields&) { return ++roms == c.refuseAt ? c.refusal : TextDatFault(); };
    TextDatHeader header;
    const TextDatFault fault = ParseClrmamepro(c.text, header, onRom);
    EXPECT_EQ(fault.Failed(), c.ends.Failed());
    EXPECT_EQ(fault.fault.kind, c.ends.fault.kind);
    EXPECT_EQ(fault.fault.reason, c.ends.fault.reason);
    EXPECT_EQ(fault.offset, c.ends.offset);
    EXPECT_EQ(roms, c.roms);
  }
}

// A stop is no read failure, and names no DAT.
TEST(AdapterFault, AStopIsToldAsSuch) {
  ScratchFolder dir;
  ASSERT_TRUE(WriteFileBytes(dir / "a.dat", Text("game ( name \"a\" rom ( name \"a.nds\" size 4 crc 12345678 ) )\n")));
  CancelFlag stop{true};
  const DatFault fault = Load(dir / "a.dat", &stop);
  EXPECT_EQ(fault.fault, ImageFault::Cancelled);
  EXPECT_EQ(DescribeDatFault(fault), "interrupted");
  EXPECT_FALSE(Load(dir / "a.dat").Failed());
}

// An archive of no entries ends at once, with no fault; one that is no archive fails
// to open with the library's reason.
TEST(AdapterFault, AnArchivesEndIsNoFailure) {
  ScratchFolder dir;
  ASSERT_TRUE(WriteFileBytes(dir / "none.zip", EmptyZip()));
  ASSERT_TRUE(WriteFileBytes(dir / "noise.zip", Text("this is no archive at all")));
  ArchiveReader empty;
  ASSERT_FALSE(empty.Open(SystemFiles(), dir / "none.zip").Failed());
  ArchiveEntryHeader header;
  const EntryStep step = empty.Next(header);
  EXPECT_TRUE(step.atEnd);
  EXPECT_FALSE(step.fault.Failed());
  EXPECT_FALSE(step.HasEntry());
  ArchiveReader noise;
  const Fault opened = noise.Open(SystemFiles(), dir / "noise.zip");
  EXPECT_EQ(opened, ImageFault::ArchiveUnreadable);
  EXPECT_FALSE(opened.reason.empty());
  ArchiveReader missing;
  EXPECT_EQ(DescribeFault(missing.Open(SystemFiles(), dir / "missing.zip")),
            "the file could not be opened: No such file or directory");
  ArchiveReader folder;
  EXPECT_EQ(folder.Open(SystemFiles(), dir.path()), ImageFault::NotRegularFile);
}
