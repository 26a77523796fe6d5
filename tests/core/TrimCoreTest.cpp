// The core's rules and safe output on real files, through the back end of the build:
// POSIX natively, Win32 under Wine. One table of images, each trimmed into a new file
// and over itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <new>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "Backend.h"
#include "core/Restore.h"
#include "core/Trim.h"
#include "core/output/SafeOutput.h"
#include "support/Images.h"
#include "support/Links.h"
#include "support/Scratch.h"

using namespace romtrim;

namespace {

const uint32_t MIB = 1u << 20;

Bytes DsImage(size_t length, uint32_t used, uint8_t unit = 0x00) { return FilledDsImage(length, used, unit); }

Bytes DsiImage(size_t length, uint32_t used, uint32_t total) {
  Bytes image = DsImage(length, used, 0x02);
  PutU32(image, 0x210, total);
  return image;
}

Bytes Signed(Bytes image, uint32_t at) {
  image[at] = 'a';
  image[at + 1] = 'c';
  return image;
}

struct RuleCase {
  const char* name;
  ImageKind kind;
  Bytes image;
  ImageFault fault;
  size_t kept;
};

std::vector<RuleCase> RuleCases() {
  const uint32_t big = 2 * MIB + 0x2A4;  // more than one copy chunk, not a multiple of it
  return {
      {"DS image", ImageKind::Nds, DsImage(0x9000, 0x4321), ImageFault::None, 0x4321},
      {"DS across copy chunks", ImageKind::Nds, DsImage(3 * MIB, big), ImageFault::None, big},
      {"DS exactly one chunk", ImageKind::Nds, DsImage(2 * MIB, Trimmer::COPY_CHUNK), ImageFault::None,
       Trimmer::COPY_CHUNK},
      // Nothing is used, but the header is no padding: the file is not emptied.
      {"DS used size 0", ImageKind::Nds, DsImage(0x4000, 0), ImageFault::TailHoldsData, 0},
      {"DSi used size 0 keeps its DSi area", ImageKind::Nds, DsiImage(0x9000, 0, 0x6000), ImageFault::None, 0x6000},
      {"data after the used size", ImageKind::Nds, Signed(DsImage(0x9000, 0x4000), 0x8000), ImageFault::TailHoldsData,
       0},
      {"DS with a Download Play signature", ImageKind::Nds, Signed(DsImage(0x9000, 0x4000), 0x4000), ImageFault::None,
       0x4088},
      {"DSi-enhanced keeps its DSi area", ImageKind::Nds, DsiImage(0x9000, 0x4000, 0x6000), ImageFault::None, 0x6000},
      {"used size rounded past the end", ImageKind::Nds, DsImage(35849, 36352), ImageFault::None, 35849},
      {"DSi total rounded past the end", ImageKind::Nds, DsiImage(39433, 0x4000, 39936), ImageFault::None, 39433},
      {"used size 0x200 past the end", ImageKind::Nds, DsImage(0x4000, 0x4200), ImageFault::UsedSizePastEnd, 0},
      {"not a DS image", ImageKind::Nds, Bytes(0x4000, 0x00), ImageFault::NotDsImage, 0},
      {"too short for a DS header", ImageKind::Nds, Pattern(0x15F), ImageFault::NotDsImage, 0},
      {"GBA with 0xFF fill", ImageKind::Gba, FilledGbaImage(3000, 0x4000, 0xFF), ImageFault::None, 3072},
      {"GBA with 0x00 fill", ImageKind::Gba, FilledGbaImage(3000, 0x4000, 0x00), ImageFault::None, 3072},
      {"GBA across copy chunks", ImageKind::Gba, FilledGbaImage(big, 3 * MIB, 0xFF), ImageFault::None, 2 * MIB + 0x400},
      {"GBA with a partial last block", ImageKind::Gba, FilledGbaImage(0x800, 0xA10, 0xFF), ImageFault::None, 0x800},
      {"GBA nothing to cut", ImageKind::Gba, Pattern(0x1234), ImageFault::None, 0x1234},
      {"GBA all fill keeps block 0", ImageKind::Gba, Bytes(0x4000, 0xFF), ImageFault::None, 0x400},
      {"empty GBA", ImageKind::Gba, Bytes(), ImageFault::None, 0},
  };
}

class CoreTrim : public ::testing::Test {
 protected:
  ScratchFolder dir;
  std::string input = dir / "game.img";
  std::string output = dir / "game_Trim.img";
  Trimmer trimmer{SystemFiles()};

  Fault Trim(ImageKind kind, const std::string& to, TrimRequest extra = TrimRequest{}) {
    extra.kind = kind;
    extra.input = input;
    extra.output = to;
    extra.inPlace = to == input;
    TrimReport report;
    return trimmer.Trim(extra, report);
  }
  // The same through another back end (the real one with a fault put in).
  Fault TrimThrough(FileSystem& files, ImageKind kind, const std::string& to) {
    Trimmer other(files);
    TrimRequest request;
    request.kind = kind;
    request.input = input;
    request.output = to;
    request.inPlace = to == input;
    TrimReport report;
    return other.Trim(request, report);
  }
  void Put(const std::string& path, const Bytes& bytes) { ASSERT_TRUE(WriteFileBytes(path, bytes)) << path; }
};

TEST_F(CoreTrim, EachRuleIntoANewFileAndOverItsInput) {
  for (const RuleCase& c : RuleCases()) {
    SCOPED_TRACE(std::string(c.name) + " (" + SystemFilesName() + ")");
    Put(input, c.image);
    EXPECT_EQ(Trim(c.kind, output), c.fault);
    EXPECT_TRUE(HoldsBytes(input, c.image));
    const bool trimmed = c.fault == ImageFault::None;
    if (trimmed) {
      EXPECT_TRUE(HoldsBytes(output, Head(c.image, c.kept)));
    }
    const std::vector<std::string> both{"game.img", "game_Trim.img"};
    EXPECT_EQ(dir.List(), trimmed ? both : std::vector<std::string>{"game.img"});
    std::remove(output.c_str());

    EXPECT_EQ(Trim(c.kind, input), c.fault);
    EXPECT_TRUE(HoldsBytes(input, c.fault == ImageFault::None ? Head(c.image, c.kept) : c.image));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"game.img"});
  }
}

TEST_F(CoreTrim, TheReportTellsLengthKeptAndWhetherAnythingWasWritten) {
  const Bytes image = DsImage(0x9000, 0x4000);
  Put(input, image);
  TrimRequest request;
  request.input = input;
  request.output = output;
  TrimReport report;
  EXPECT_EQ(trimmer.Trim(request, report, /*plan=*/true), ImageFault::None);
  EXPECT_EQ(report.length, 0x9000u);
  EXPECT_EQ(report.kept, 0x4000u);
  EXPECT_FALSE(report.written);
  EXPECT_FALSE(report.inPlace);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"game.img"});  // a plan touches nothing

  EXPECT_EQ(trimmer.Trim(request, report), ImageFault::None);
  EXPECT_TRUE(report.written);
  request.inPlace = true;
  EXPECT_EQ(trimmer.Trim(request, report), ImageFault::None);
  EXPECT_TRUE(report.inPlace);
  EXPECT_EQ(report.length, 0x9000u);
  EXPECT_EQ(report.kept, 0x4000u);

  // Nothing to cut: with writeWhenUnchanged off, nothing is written at all.
  request.inPlace = false;
  request.output = dir / "again.img";
  request.writeWhenUnchanged = false;
  EXPECT_EQ(trimmer.Trim(request, report), ImageFault::None);
  EXPECT_FALSE(report.written);
  EXPECT_FALSE(PathExists(request.output));
  // Nor is an existing output in the way of it: there is nothing to write over it.
  Put(request.output, Bytes{1, 2, 3});
  request.replaceExisting = false;
  EXPECT_EQ(trimmer.Trim(request, report), ImageFault::None);
  EXPECT_FALSE(report.written);
  EXPECT_TRUE(HoldsBytes(request.output, Bytes{1, 2, 3}));
}

TEST_F(CoreTrim, AnExistingOutputIsReplacedOnlyWhenAllowed) {
  const Bytes image = DsImage(0x9000, 0x4000);
  const Bytes old(0x100, 0xEE);
  Put(input, image);
  Put(output, old);
  TrimRequest keep;
  keep.replaceExisting = false;
  EXPECT_EQ(Trim(ImageKind::Nds, output, keep), ImageFault::OutputExists);
  EXPECT_TRUE(HoldsBytes(output, old));
  EXPECT_EQ(Trim(ImageKind::Nds, input, keep), ImageFault::None);  // the input itself is no other output
  EXPECT_EQ(Trim(ImageKind::Nds, output), ImageFault::None);
  EXPECT_TRUE(HoldsBytes(output, Head(image, 0x4000)));
}

TEST_F(CoreTrim, AnOutputThatHoldsTheTrimAlreadyIsUpToDate) {
  // More than one block of the comparison, so a difference late in the file counts.
  const Bytes image = DsImage(0x90000, 0x48123);
  const Bytes trimmed = Head(image, 0x48123);
  Bytes lastByte = trimmed;
  lastByte.back() ^= 0x01;
  Bytes firstByte = trimmed;
  firstByte[0] ^= 0x01;
  const struct {
    const char* name;
    Bytes old;
    bool keepSame;
    bool upToDate;
  } cases[] = {
      {"the same bytes", trimmed, true, true},
      {"the same bytes, not asked to keep them (the dialog)", trimmed, false, false},
      {"one byte longer", Head(image, 0x48124), true, false},
      {"one byte shorter", Head(image, 0x48122), true, false},
      {"the last byte differs", lastByte, true, false},
      {"the first byte differs", firstByte, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put(input, image);
    Put(output, c.old);
    for (const bool plan : {true, false}) {
      TrimRequest request;
      request.kind = ImageKind::Nds;
      request.input = input;
      request.output = output;
      request.replaceExisting = false;
      request.keepSameOutput = c.keepSame;
      TrimReport report;
      const Fault fault = trimmer.Trim(request, report, plan);
      EXPECT_EQ(fault, c.upToDate ? ImageFault::None : ImageFault::OutputExists);
      EXPECT_EQ(report.upToDate, c.upToDate);
      EXPECT_FALSE(report.written);
      EXPECT_TRUE(HoldsBytes(output, c.old));
    }
  }
}

TEST_F(CoreTrim, MakeFolderMakesTheMissingParentsAndNothingElse) {
  FileSystem& files = SystemFiles();
  const std::string deep = files.Join(files.Join(files.Join(dir.path(), "a"), "b"), "c");
  SystemError error = files.MakeFolder(deep);
  ASSERT_FALSE(error.Failed()) << error.text;
  EXPECT_EQ(files.IsFolder(deep, error), Answer::Yes);
  error = files.MakeFolder(deep);
  EXPECT_FALSE(error.Failed()) << "a folder there already is no failure: " << error.text;
  error = files.MakeFolder(deep + "/");
  EXPECT_FALSE(error.Failed()) << error.text;
  // A file where a folder is to be made is in the way, and is left as it is.
  Put(input, Bytes{1, 2, 3});
  EXPECT_TRUE(files.MakeFolder(files.Join(input, "sub")).Failed());
  EXPECT_TRUE(files.MakeFolder(input).Failed());
  EXPECT_TRUE(HoldsBytes(input, Bytes{1, 2, 3}));
  // An output into a folder still to be made passes the plan's checks, as the run will make it.
  Put(input, DsImage(0x9000, 0x4000));
  const std::string later = files.Join(files.Join(dir.path(), "x"), "y.nds");
  TrimRequest request;
  request.kind = ImageKind::Nds;
  request.input = input;
  request.output = later;
  TrimReport report;
  EXPECT_EQ(trimmer.Trim(request, report, true), ImageFault::None);
  EXPECT_EQ(files.IsFolder(files.FolderOf(later), error), Answer::No);
}

// The private folder of an output sent elsewhere (stdout): a new one each time, never
// one that was there, this user's alone; removed once empty, with the system's reason
// where it is not.
TEST_F(CoreTrim, APrivateFolderIsMadeAnewAndRemovedOnceEmpty) {
  FileSystem& files = SystemFiles();
  std::string temporary;
  SystemError error = files.TemporaryFolder(temporary);
  // The dialog's back end (its code page's names) makes none: the command line's alone.
  if (error == FileError::Unsupported) GTEST_SKIP() << "this back end makes no private folder";
  ASSERT_FALSE(error.Failed()) << error.text;
  EXPECT_EQ(files.IsFolder(temporary, error), Answer::Yes) << temporary;
#ifdef _WIN32
  // The name it would take first is taken: passed over, what is in it left alone.
  const std::string taken = files.Join(dir.path(), "t-" + std::to_string(GetCurrentProcessId()) + "-0");
  ASSERT_FALSE(files.MakeFolder(taken).Failed());
  Put(files.Join(taken, "kept"), Bytes{7});
#endif
  std::string first, second;
  error = files.MakePrivateFolder(dir.path(), "t-", first);
  ASSERT_FALSE(error.Failed()) << error.text;
  error = files.MakePrivateFolder(dir.path(), "t-", second);
  ASSERT_FALSE(error.Failed()) << error.text;
  EXPECT_NE(first, second);
  for (const std::string& made : {first, second}) {
    EXPECT_EQ(files.FolderOf(made), dir.path());
    EXPECT_EQ(files.NameOf(made).compare(0, 2, "t-"), 0) << made;
    EXPECT_EQ(files.IsFolder(made, error), Answer::Yes) << made;
#ifndef _WIN32
    EXPECT_EQ(std::filesystem::status(made).permissions(), std::filesystem::perms::owner_all) << made;
#endif
  }
#ifdef _WIN32
  EXPECT_TRUE(HoldsBytes(files.Join(taken, "kept"), Bytes{7}));
#endif
  // Not while it holds a file.
  const std::string inside = files.Join(first, "output.nds");
  Put(inside, Bytes{1, 2, 3});
  error = files.RemoveFolder(first);
  EXPECT_TRUE(error.Failed());
  EXPECT_FALSE(error.text.empty());
  EXPECT_TRUE(HoldsBytes(inside, Bytes{1, 2, 3}));
  ASSERT_FALSE(files.Remove(inside).Failed());
  for (const std::string& made : {first, second}) {
    error = files.RemoveFolder(made);
    EXPECT_FALSE(error.Failed()) << error.text;
    EXPECT_EQ(files.Exists(made, error), Answer::No) << made;
    EXPECT_FALSE(files.RemoveFolder(made).Failed()) << "a folder gone already is no failure";
  }
  // In a folder that is not there: the system's reason, no name.
  std::string none = "unchanged";
  error = files.MakePrivateFolder(files.Join(dir.path(), "missing"), "t-", none);
  EXPECT_TRUE(error.Failed());
  EXPECT_FALSE(error.text.empty());
  EXPECT_EQ(none, "");
}

TEST_F(CoreTrim, AProtectedOutputIsRefusedOrClearedAsAsked) {
  const Bytes image = DsImage(0x9000, 0x4000);
  const Bytes old(0x100, 0xEE);
  Put(input, image);
  for (const bool overInput : {false, true}) {
    SCOPED_TRACE(overInput ? "over the input" : "into a new file");
    const std::string& target = overInput ? input : output;
    Put(target, overInput ? image : old);
    ASSERT_TRUE(SetReadOnly(target, true));
    TrimRequest refuse;
    refuse.protectedOutput = ProtectedOutput::Refuse;
    const Fault refused = Trim(ImageKind::Nds, target, refuse);
    EXPECT_EQ(refused, ImageFault::OutputProtected);
    // In the system's own words: POSIX files keep no hidden or system attribute.
#ifdef _WIN32
    const std::string meaning = "read-only, hidden or system";
#else
    const std::string meaning = "read-only";
#endif
    EXPECT_EQ(DescribeOutputFault(SystemFiles(), refused, target, overInput),
              (overInput ? "the image is " : "the output is ") + meaning);
    EXPECT_TRUE(HoldsBytes(target, overInput ? image : old));
    EXPECT_TRUE(IsReadOnly(target));
    TrimRequest clear;
    clear.protectedOutput = ProtectedOutput::Clear;
    EXPECT_EQ(Trim(ImageKind::Nds, target, clear), ImageFault::None);
    EXPECT_TRUE(HoldsBytes(target, Head(image, 0x4000)));
    ASSERT_TRUE(SetReadOnly(target, false));
    Put(input, image);
  }
}

TEST_F(CoreTrim, TheTailCheckRefusesACutOfData) {
  Bytes image = DsImage(0x9000, 0x4000);
  const Bytes fill = image;
  image[0x8FFF] = 0x42;  // data far past the used size
  Bytes mixed = fill;
  std::fill(mixed.begin() + 0x6000, mixed.end(), 0x00);  // 0xFF, then 0x00: all fill still
  Bytes alternating = fill;                              // 0xFF and 0x00 within every 8-byte word
  for (size_t at = 0x4001; at < alternating.size(); at += 2) alternating[at] = 0x00;
  Bytes hidden = alternating;
  hidden[0x7FF3] = 0x42;  // data inside a word of mixed fill, off any alignment
  Bytes switched = fill;  // 0xFF, then 0x00 from the middle of a block and a word on
  std::fill(switched.begin() + 0x6023, switched.end(), 0x00);
  Bytes first = fill;
  first[0x4000] = 0x42;  // data in the tail's first byte, which tells a block's fill
  TrimRequest check;     // the tail is checked by default
  const struct {
    const char* name;
    const Bytes& image;
    ImageFault fault;
  } cases[] = {{"data in the tail", image, ImageFault::TailHoldsData},
               {"0xFF tail", fill, ImageFault::None},
               {"0xFF then 0x00 tail", mixed, ImageFault::None},
               {"0xFF and 0x00 alternating", alternating, ImageFault::None},
               {"data among alternating fill", hidden, ImageFault::TailHoldsData},
               {"0xFF then 0x00 within a block", switched, ImageFault::None},
               {"data in the tail's first byte", first, ImageFault::TailHoldsData}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put(input, c.image);
    EXPECT_EQ(Trim(ImageKind::Nds, input, check), c.fault);
    EXPECT_TRUE(HoldsBytes(input, c.fault == ImageFault::None ? Head(c.image, 0x4000) : c.image));
  }
  Put(input, image);
  TrimRequest unchecked;  // the tail not read at all: the rule alone decides
  unchecked.checkTail = false;
  EXPECT_EQ(Trim(ImageKind::Nds, input, unchecked), ImageFault::None);
  EXPECT_TRUE(HoldsBytes(input, Head(image, 0x4000)));
  // The user's explicit word (romtrim --cut-data): the tail is cut, and what it held is
  // told, into a new file, in place and in a plan alike; a tail of fill tells nothing.
  TrimRequest cutData;
  cutData.cutData = true;
  for (const bool inPlace : {false, true}) {
    for (const bool plan : {true, false}) {
      for (const Bytes* tail : std::initializer_list<const Bytes*>{&image, &fill}) {
        SCOPED_TRACE(std::string(inPlace ? "in place" : "new file") + (plan ? ", planned" : "") +
                     (tail == &fill ? ", fill" : ", data"));
        Put(input, *tail);
        TrimRequest request = cutData;
        request.replaceExisting = true;
        request.kind = ImageKind::Nds;
        request.input = input;
        request.output = inPlace ? input : output;
        request.inPlace = inPlace;
        TrimReport report;
        EXPECT_EQ(trimmer.Trim(request, report, plan), ImageFault::None);
        EXPECT_EQ(report.dataCut, tail == &image ? report.length - 0x4000 : 0u);
        EXPECT_TRUE(HoldsBytes(input, inPlace && !plan ? Head(*tail, 0x4000) : *tail));
      }
    }
  }
}

// A read that fails in the middle of the copy: the output keeps what it held and no
// working file stays behind.
TEST_F(CoreTrim, AReadFailureInTheMiddleOfTheCopyLeavesTheOutputAlone) {
  const Bytes image = DsImage(4 * MIB, 3 * MIB + 0x10);
  const Bytes old(0x100, 0xEE);
  Put(input, image);
  Put(output, old);
  FailingReads failing(SystemFiles(), 2 * MIB + 0x1000);
  EXPECT_EQ(TrimThrough(failing, ImageKind::Nds, output), ImageFault::ReadError);
  EXPECT_TRUE(HoldsBytes(output, old));
  EXPECT_TRUE(HoldsBytes(input, image));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"game.img", "game_Trim.img"}));
}

// A read that fails while the GBA scan walks back from the end: nothing is written,
// into a new file or over the input.
TEST_F(CoreTrim, AReadFailureDuringTheGbaScanWritesNothing) {
  const Bytes image = FilledGbaImage(MIB + 0x123, 3 * MIB, 0xFF);
  const Bytes old(0x100, 0xEE);
  Put(input, image);
  Put(output, old);
  FailingReads failing(SystemFiles(), 2 * MIB + MIB / 2);  // in the scan's first window
  EXPECT_EQ(TrimThrough(failing, ImageKind::Gba, output), ImageFault::ReadError);
  EXPECT_TRUE(HoldsBytes(output, old));
  EXPECT_EQ(TrimThrough(failing, ImageKind::Gba, input), ImageFault::ReadError);
  EXPECT_TRUE(HoldsBytes(input, image));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"game.img", "game_Trim.img"}));
}

// Another program holds the input when the trim first opens it for the cut (the open
// is refused), then changes it and lets it go before the trim's next open for the cut:
// change gets its bytes and gives them back changed.
class ChangesBeforeTheCut : public ForwardingFiles {
 public:
  ChangesBeforeTheCut(FileSystem& real, std::function<void(Bytes&)> change)
      : ForwardingFiles(real), m_change(std::move(change)) {}
  SystemError Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) override {
    if (mode == OpenMode::ReadWrite && !m_refused) {
      m_refused = true;
      return SystemError(FileError::Other, 32, "The process cannot access the file");
    }
    if (mode == OpenMode::ReadWrite) {
      Bytes bytes;
      if (ReadFileBytes(path, bytes)) {
        m_change(bytes);
        WriteFileBytes(path, bytes);
      }
    }
    return m_real.Open(path, mode, file);
  }

 private:
  std::function<void(Bytes&)> m_change;
  bool m_refused = false;
};

// An input measured on one open and cut on another is checked again, on the very file
// it cuts, to be what was measured: one that grew, or whose tail now holds data at the
// same length, is not cut, and keeps every byte it now holds.
TEST_F(CoreTrim, AnInputThatChangesBeforeTheCutIsNotCut) {
  const struct {
    const char* name;
    std::function<void(Bytes&)> change;
  } changes[] = {
      {"grown", [](Bytes& bytes) { bytes.insert(bytes.end(), 0x400, 0x5A); }},
      {"data in the tail", [](Bytes& bytes) { bytes[bytes.size() - 0x10] = 0x5A; }},
  };
  for (const auto& change : changes) {
    for (const ImageKind kind : {ImageKind::Nds, ImageKind::Gba}) {
      SCOPED_TRACE(std::string(change.name) + (kind == ImageKind::Nds ? " DS" : " GBA"));
      const Bytes image = kind == ImageKind::Nds ? DsImage(0x9000, 0x4321) : FilledGbaImage(3000, 0x4000, 0xFF);
      Put(input, image);
      ChangesBeforeTheCut changing(SystemFiles(), change.change);
      EXPECT_EQ(TrimThrough(changing, kind, input), ImageFault::Changed);
      Bytes changed = image;
      change.change(changed);
      EXPECT_TRUE(HoldsBytes(input, changed));
    }
  }
}

// Counts the opens of files and the bytes read from them.
class CountingReads : public ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  int opens = 0;
  uint64_t bytesRead = 0;
  SystemError Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) override {
    const SystemError error = m_real.Open(path, mode, file);
    if (file) {
      ++opens;
      file = std::make_unique<Counted>(std::move(file), bytesRead);
    }
    return error;
  }

 private:
  class Counted : public ForwardingFile {
   public:
    Counted(std::unique_ptr<File> real, uint64_t& read) : ForwardingFile(std::move(real)), m_read(read) {}
    SystemError ReadAt(uint64_t offset, void* out, uint32_t count) override {
      m_read += count;
      return m_real->ReadAt(offset, out, count);
    }

   private:
    uint64_t& m_read;
  };
};

// An in-place trim that nothing stands in the way of opens its input once and reads
// no byte of it twice (a tail of hundreds of MiB is read once, not once to measure and
// again to cut); it is cut all the same, and the tail's check still refuses data.
TEST_F(CoreTrim, AnInPlaceTrimReadsItsInputOnce) {
  Bytes data = DsImage(3 * MIB, MIB + 0x10);
  data[3 * MIB - 0x20] = 0x42;
  const struct {
    const char* name;
    ImageKind kind;
    Bytes image;
    ImageFault fault;
  } cases[] = {
      {"DS", ImageKind::Nds, DsImage(3 * MIB, MIB + 0x10), ImageFault::None},
      {"DS, data in the tail", ImageKind::Nds, data, ImageFault::TailHoldsData},
      {"GBA", ImageKind::Gba, FilledGbaImage(MIB + 0x123, 3 * MIB, 0xFF), ImageFault::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put(input, c.image);
    TrimRequest request;
    request.kind = c.kind;
    request.input = input;
    TrimReport measured;
    ASSERT_EQ(trimmer.Measure(request, measured).kind, c.fault);
    ASSERT_LT(measured.kept, c.image.size());
    CountingReads counting(SystemFiles());
    EXPECT_EQ(TrimThrough(counting, c.kind, input), c.fault);
    EXPECT_EQ(counting.opens, 1);
    EXPECT_LE(counting.bytesRead, c.image.size());
    EXPECT_TRUE(HoldsBytes(input, c.fault == ImageFault::None ? Head(c.image, measured.kept) : c.image));
  }
}

// The working file of an output has one name: a stale one, left by a trim that was
// killed, is taken over and gone after the next trim, whether that one succeeds or not.
TEST_F(CoreTrim, AStaleWorkingFileIsTakenOverAndRemoved) {
  const std::string working = WorkingPath(SystemFiles(), output);
  const Bytes image = DsImage(4 * MIB, 3 * MIB);
  Put(input, image);
  Put(working, Bytes(0x3000, 0x77));
  EXPECT_EQ(Trim(ImageKind::Nds, output), ImageFault::None);
  EXPECT_TRUE(HoldsBytes(output, Head(image, 3 * MIB)));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"game.img", "game_Trim.img"}));

  Put(working, Bytes(0x3000, 0x77));
  FailingReads failing(SystemFiles(), 2 * MIB);  // in the middle of the copy
  EXPECT_EQ(TrimThrough(failing, ImageKind::Nds, output), ImageFault::ReadError);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"game.img", "game_Trim.img"}));
}

// Anything at the working file's name that we did not make is left alone: a second
// name of the input (which the trim holds open) or of another file, a folder, a
// symbolic link where the test can make one. The trim fails naming it, and every file
// keeps every byte.
TEST_F(CoreTrim, ALinkOrFolderAtTheWorkingNameIsNotOurs) {
  namespace fs = std::filesystem;
  const std::string working = WorkingPath(SystemFiles(), output);
  const std::string other = dir / "other.doc";
  const Bytes image = DsImage(0x9000, 0x4000);
  const Bytes document = Pattern(0x1234, 9);
  Put(input, image);
  Put(other, document);
  ScratchFolder elsewhere;
  const std::string away = elsewhere / "kept.doc";
  Put(away, document);
  struct Planted {
    const char* name;
    std::function<bool()> make;
    bool hostLink;
  };
  std::vector<Planted> planted{
      {"a hard link to the input", [&] { return fs::create_hard_link(input, working), true; }, false},
      {"a hard link to another file", [&] { return fs::create_hard_link(other, working), true; }, false},
      {"a folder", [&] { return fs::create_directory(working); }, false},
  };
  // Under Wine too: a host's link shows as a plain file there, and was once removed
  // through, its target with it.
  if (CanMakeHostLinks()) {
    planted.push_back({"a symbolic link to the input", [&] { return MakeHostLink(input, working); }, true});
    planted.push_back({"a symbolic link to another file", [&] { return MakeHostLink(other, working); }, true});
    planted.push_back({"a symbolic link into another folder", [&] { return MakeHostLink(away, working); }, true});
  }
  for (const Planted& thing : planted) {
    SCOPED_TRACE(thing.name);
    ASSERT_TRUE(thing.make());
    const Fault fault = Trim(ImageKind::Nds, output);
    EXPECT_EQ(fault, ImageFault::InTheWay);
    EXPECT_EQ(DescribeOutputFault(SystemFiles(), fault, output), "a file that is not ours is in the way: " + working);
    EXPECT_TRUE(HoldsBytes(input, image));
    EXPECT_TRUE(HoldsBytes(other, document));
    EXPECT_TRUE(HoldsBytes(away, document));
    SystemError unexpected;
    EXPECT_EQ(SystemFiles().Exists(output, unexpected), Answer::No);
    std::error_code error;
    EXPECT_TRUE(fs::symlink_status(working, error).type() != fs::file_type::not_found);
    if (thing.hostLink) {
      EXPECT_TRUE(RemoveHostLink(working));
    } else {
      fs::remove(working, error);
    }
  }
}

// Another program acting on the names in the moment before the move, forced: race
// runs with the working file's path just before the real move, made either by the back
// end's own move that answers whether our file was moved (one open of the working name
// for both) or by Replace with the question asked after it.
class RacingMove : public ForwardingFiles {
 public:
  RacingMove(FileSystem& real, std::function<void(const std::string&)> race, bool ownCheck)
      : ForwardingFiles(real), m_race(std::move(race)), m_ownCheck(ownCheck) {}
  SystemError Replace(const std::string& from, const std::string& to, bool replaceExisting) override {
    if (!m_ownCheck) m_race(from);
    return m_real.Replace(from, to, replaceExisting);
  }
  SystemError ReplaceWith(File& file, const std::string& from, const std::string& to, bool replaceExisting,
                          Answer& moved, SystemError& checked) override {
    if (!m_ownCheck) return FileSystem::ReplaceWith(file, from, to, replaceExisting, moved, checked);
    m_race(from);
    return m_real.ReplaceWith(file, from, to, replaceExisting, moved, checked);
  }

 private:
  std::function<void(const std::string&)> m_race;
  bool m_ownCheck;
};

// An output made during the copy is replaced only where replacing was asked for; a
// working file swapped for another file or a link before the move is never reported
// as the output written, and the file the swap pointed at keeps its bytes.
TEST_F(CoreTrim, TheMoveReplacesOnlyWhatWasAskedAndTheOutputMustBeOurs) {
  namespace fs = std::filesystem;
  const Bytes image = DsImage(0x9000, 0x4000);
  const Bytes theirs = Pattern(0x777, 5);
  const std::string other = dir / "other.doc";
  const std::string moved = dir / "moved.part";
  struct Race {
    const char* name;
    bool replaceExisting;
    std::function<void(const std::string&)> act;
    ImageFault fault;
    std::vector<std::string> left;
    bool hostLink = false;
  };
  std::vector<Race> races{
      {"an output made during the copy",
       false,
       [&](const std::string&) { Put(output, theirs); },
       ImageFault::OutputExists,
       {"game.img", "game_Trim.img", "other.doc"}},
      // The checks found no output: one made since was never checked, and stays.
      {"an output made during the copy, replacing asked for",
       true,
       [&](const std::string&) { Put(output, theirs); },
       ImageFault::OutputExists,
       {"game.img", "game_Trim.img", "other.doc"}},
      {"the working file swapped for another file",
       false,
       [&](const std::string& working) {
         fs::rename(working, moved);
         Put(working, theirs);
       },
       ImageFault::OutputChanged,
       {"game.img", "game_Trim.img", "moved.part", "other.doc"}},
  };
  if (CanMakeHostLinks()) {
    races.push_back({"the working file swapped for a link",
                     false,
                     [&](const std::string& working) {
                       fs::rename(working, moved);
                       ASSERT_TRUE(MakeHostLink(other, working));
                     },
                     ImageFault::OutputChanged,
                     {},
                     true});
  }
  for (const bool ownCheck : {true, false})
    for (const Race& race : races) {
      SCOPED_TRACE(std::string(race.name) + (ownCheck ? ", the back end's own check" : ", checked after Replace"));
      Put(input, image);
      Put(other, theirs);
      RacingMove racing(SystemFiles(), race.act, ownCheck);
      Trimmer raced(racing);
      TrimRequest request;
      request.kind = ImageKind::Nds;
      request.input = input;
      request.output = output;
      request.replaceExisting = race.replaceExisting;
      TrimReport report;
      const Fault fault = raced.Trim(request, report);
      EXPECT_EQ(fault, race.fault);
      EXPECT_EQ(report.written, race.fault == ImageFault::None);
      if (race.fault == ImageFault::OutputChanged) {
        EXPECT_EQ(DescribeOutputFault(SystemFiles(), fault, output),
                  "the output was changed by another program during the trim");
      }
      EXPECT_TRUE(HoldsBytes(input, image));
      EXPECT_TRUE(HoldsBytes(other, theirs));
      std::error_code error;
      if (race.hostLink) {
        // Moved as a link (POSIX), or left where it was, unmoved (Windows, which moves no
        // name that does not resolve to itself): never a file the link led to.
        std::vector<std::string> names = dir.List();
        const std::string working = WorkingPath(SystemFiles(), output);
        const std::string linkName = PathExists(working) ? SystemFiles().NameOf(working) : "game_Trim.img";
        names.erase(std::remove(names.begin(), names.end(), linkName), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"game.img", "moved.part", "other.doc"}));
        // Wine's own delete would remove the link's target.
        EXPECT_TRUE(RemoveHostLink(dir / linkName));
      } else {
        EXPECT_TRUE(HoldsBytes(output, race.fault == ImageFault::None ? Head(image, 0x4000) : theirs));
        EXPECT_EQ(dir.List(), race.left);
        fs::remove(output, error);
      }
      fs::remove(moved, error);
    }
}

// What the standard library may throw below a trim or a restore (here from the move,
// with a working file made) ends it as a fault of its own: no exception leaves the
// core, the working file goes, and the input keeps its bytes.
class ThrowingMove : public ForwardingFiles {
 public:
  ThrowingMove(FileSystem& real, std::function<void()> thrower) : ForwardingFiles(real), m_throw(std::move(thrower)) {}
  SystemError Replace(const std::string&, const std::string&, bool) override {
    m_throw();
    return FileError::Other;
  }

 private:
  std::function<void()> m_throw;
};

TEST_F(CoreTrim, WhatTheLibraryThrowsBelowIsAFaultAndLeavesNoFile) {
  const std::error_code busy = std::make_error_code(std::errc::resource_unavailable_try_again);
  const struct {
    const char* name;
    std::function<void()> thrower;
    ImageFault fault;
    std::string reason;
  } cases[] = {
      {"a failed allocation", [] { throw std::bad_alloc(); }, ImageFault::OutOfMemory, ""},
      {"a failed lock", [&] { throw std::system_error(busy); }, ImageFault::OutputOpen, busy.message()},
  };
  const Bytes image = DsImage(0x9000, 0x4000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put(input, image);
    ThrowingMove throwing(SystemFiles(), c.thrower);
    Trimmer trimmer(throwing);
    TrimRequest trim;
    trim.input = input;
    trim.output = output;
    TrimReport trimmed;
    const Fault cut = trimmer.Trim(trim, trimmed);
    EXPECT_EQ(cut, c.fault);
    EXPECT_EQ(cut.reason, c.reason);
    EXPECT_FALSE(trimmed.written);
    Restorer restorer(throwing);
    RestoreRequest restore;
    restore.input = input;
    restore.output = output;
    RestoreReport restored;
    const Fault padded = restorer.Restore(restore, restored);
    EXPECT_EQ(padded, c.fault);
    EXPECT_EQ(padded.reason, c.reason);
    EXPECT_FALSE(restored.written);
    EXPECT_TRUE(HoldsBytes(input, image));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"game.img"});
  }
}

TEST(WorkingFileName, IsFixedInLengthAndTheSameForOneOutput) {
  const std::string a = WorkingFileName("game_Trim.nds", true);
  EXPECT_EQ(a, WorkingFileName("game_Trim.nds", true));
  EXPECT_EQ(a, WorkingFileName("GAME_TRIM.NDS", true));   // one file on a case-blind disk
  EXPECT_NE(a, WorkingFileName("GAME_TRIM.NDS", false));  // two files elsewhere
  EXPECT_EQ(WorkingFileName("game_trim.nds", true), WorkingFileName("game_trim.nds", false));
  EXPECT_NE(a, WorkingFileName("game2_Trim.nds", true));
  EXPECT_EQ(a.size(), WorkingFileName(std::string(200, 'x'), true).size());
  EXPECT_EQ(a.rfind("~RomTrim-", 0), 0u);
  EXPECT_EQ(a.substr(a.size() - 5), ".part");
}

// The real back end with one answer of the system put in: a file that reads shorter
// than its length says, a holder or a put-back the system cannot tell or make, an
// open for the cut refused.
class ToldFiles : public ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  bool longerThanItIs = false;
  bool heldUnknown = false;
  bool clearFails = false;
  bool cutRefused = false;
  bool restoreFails = false;

  SystemError Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) override {
    if (cutRefused && mode == OpenMode::ReadWrite) return SystemError(FileError::Other, 13, "Permission denied");
    const SystemError error = m_real.Open(path, mode, file);
    if (file && longerThanItIs) file = std::make_unique<Longer>(std::move(file));
    return error;
  }
  Answer IsHeldOpen(const std::string& path, SystemError& error) override {
    if (!heldUnknown) return m_real.IsHeldOpen(path, error);
    error = SystemError(FileError::Other, 5, "Input/output error");
    return Answer::CouldNotTell;
  }
  SystemError ClearAttributes(const std::string& path, SavedAttributes& saved) override {
    if (clearFails) return SystemError(FileError::Other, 1, "Operation not permitted");
    return m_real.ClearAttributes(path, saved);
  }
  SystemError RestoreAttributes(const std::string& path, const SavedAttributes& saved) override {
    if (restoreFails) return SystemError(FileError::Other, 30, "Read-only file system");
    return m_real.RestoreAttributes(path, saved);
  }

 private:
  // Says it is 0x2000 bytes longer than it is: its reads past the real end come short.
  class Longer : public ForwardingFile {
   public:
    using ForwardingFile::ForwardingFile;
    SystemError GetLength(uint64_t& length) override {
      const SystemError error = m_real->GetLength(length);
      length += 0x2000;
      return error;
    }
  };
};

// What the back end tells reaches the user with its reason, and the file stays as it
// was: a read short of the measured length is "the file changed"; a question the
// system cannot answer leaves the output unchecked; a failed clear of a protected
// input's attributes stops the trim; a failed put-back after a failed trim is added to
// its reason.
TEST_F(CoreTrim, WhatTheBackEndTellsIsToldWithItsReason) {
  const Bytes gba = FilledGbaImage(0x3000, 0x4000, 0xFF);
  const Bytes ds = DsImage(0x9000, 0x4000);
  const struct {
    const char* name;
    ImageKind kind;
    bool inPlace;
    void (*set)(ToldFiles&);
    ImageFault fault;
    const char* reason;
    bool protectedInput = false;
  } cases[] = {
      {"a read past the real end", ImageKind::Gba, false, [](ToldFiles& f) { f.longerThanItIs = true; },
       ImageFault::ReadError, "the file changed"},
      {"a holder the system cannot tell", ImageKind::Nds, true, [](ToldFiles& f) { f.heldUnknown = true; },
       ImageFault::OutputUnchecked, "Input/output error"},
      {"a clear that fails", ImageKind::Nds, true, [](ToldFiles& f) { f.clearFails = true; }, ImageFault::OutputOpen,
       "Operation not permitted", true},
      {"a failed cut whose attributes are not put back", ImageKind::Nds, true,
       [](ToldFiles& f) { f.cutRefused = f.restoreFails = true; }, ImageFault::OutputOpen,
       "Permission denied; its attributes were not put back: Read-only file system"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " (" + SystemFilesName() + ")");
    const Bytes& image = c.kind == ImageKind::Gba ? gba : ds;
    Put(input, image);
    if (c.protectedInput) {
      ASSERT_TRUE(SetReadOnly(input, true));
    }
    ToldFiles files(SystemFiles());
    c.set(files);
    Trimmer told(files);
    TrimRequest request;
    request.kind = c.kind;
    request.input = input;
    request.output = c.inPlace ? input : output;
    request.inPlace = c.inPlace;
    request.protectedOutput = ProtectedOutput::Clear;
    TrimReport report;
    const Fault fault = told.Trim(request, report);
    EXPECT_EQ(fault.kind, c.fault);
    EXPECT_EQ(fault.reason, c.reason);
    EXPECT_FALSE(report.written);
    EXPECT_TRUE(HoldsBytes(input, image));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"game.img"});
    if (c.protectedInput) {
      ASSERT_TRUE(SetReadOnly(input, false));
    }
  }
}

TEST_F(CoreTrim, MissingFilesAreOpenFailures) {
  EXPECT_EQ(Trim(ImageKind::Nds, output), ImageFault::InputOpen);
  EXPECT_EQ(Trim(ImageKind::Gba, input), ImageFault::InputOpen);
  Put(input, DsImage(0x9000, 0x4000));
  EXPECT_EQ(Trim(ImageKind::Nds, dir / "no such folder/out.img"), ImageFault::OutputOpen);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"game.img"});
}

// A UTF-8 name in the back end's own text: the ANSI code page for the dialog's.
std::string InBackendText(const std::string& utf8) {
#if defined(_WIN32) && !defined(ROMTRIM_WIDE_FILES)
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0],
                                                      static_cast<int>(wide.size()))));
  std::string text(wide.size() * 2, '\0');
  text.resize(static_cast<size_t>(WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &text[0],
                                                      static_cast<int>(text.size()), nullptr, nullptr)));
  return text;
#else
  return utf8;
#endif
}

// One working file for one output however its name is spelt where the file system
// ignores case, beyond ASCII too (\u00c9 and \u00e9); two where it does not.
TEST(FileNames, OneOutputInAnyCaseHasOneWorkingFile) {
  FileSystem& files = SystemFiles();
  ScratchFolder dir;
  const bool folds = files.NamesFoldCase();
  const struct {
    const char* a;
    const char* b;
  } names[] = {{"game_Trim.nds", "GAME_TRIM.NDS"}, {"\u00c9t\u00e9_Trim.nds", "\u00e9T\u00c9_trim.nds"}};
  for (const auto& n : names) {
    SCOPED_TRACE(n.a);
    const std::string a = InBackendText(n.a);
    const std::string b = InBackendText(n.b);
    EXPECT_EQ(WorkingPath(files, files.Join(dir.path(), a)) == WorkingPath(files, files.Join(dir.path(), b)), folds);
    EXPECT_EQ(files.CaseFolded(a) == files.CaseFolded(b), folds);
  }
  EXPECT_NE(WorkingPath(files, dir / "a_Trim.nds"), WorkingPath(files, dir / "b_Trim.nds"));
}

TEST(FileNames, FolderNameAndJoinAgree) {
  FileSystem& files = SystemFiles();
  ScratchFolder dir;
  const std::string path = dir / "sub.nds";
  EXPECT_EQ(files.Join(files.FolderOf(path), files.NameOf(path)), path);
  EXPECT_EQ(files.NameOf(path), "sub.nds");
  EXPECT_EQ(files.FolderOf("game.nds"), ".");
  EXPECT_TRUE(files.PathFits(path));
  EXPECT_FALSE(files.PathFits(dir / std::string(5000, 'n')));
}

}  // namespace
