// The progress a trim or a restore tells as it goes, on real files: a large image
// advances block by block, through its reads and through the copy, so that a face can
// show it moving; every byte of it is told at least once and no block is larger than
// the copy's chunk.
#include <gtest/gtest.h>

#include <algorithm>

#include "Backend.h"
#include "core/Restore.h"
#include "core/Trim.h"
#include "support/Images.h"
#include "support/Scratch.h"

using namespace romtrim;

namespace {

const uint32_t MIB = 1u << 20;

struct Counted : ByteProgress {
  uint64_t total = 0;
  unsigned calls = 0;
  uint64_t largest = 0;
  void Passed(uint64_t bytes) override {
    total += bytes;
    ++calls;
    largest = std::max(largest, bytes);
  }
};

struct HookCase {
  const char* name;
  bool restore;
  ImageKind kind;
  Bytes image;
  CloneMode clone;
  bool inPlace;
  uint64_t atLeast;  // bytes told
  unsigned calls;    // at least
};

TEST(ProgressHook, ALargeImageAdvancesBlockByBlock) {
  const Bytes ds = FilledDsImage(5 * MIB, 3 * MIB);
  Bytes gba = Pattern(3 * MIB + 100);
  const std::vector<HookCase> cases = {
      // The tail is read (2 MiB), then the kept 3 MiB copied a chunk at a time.
      {"trim, copied", false, ImageKind::Nds, ds, CloneMode::Never, false, 5 * MIB, 5},
      // The system copies by itself here where it can: told at once, yet told.
      {"trim, the system's copy", false, ImageKind::Nds, ds, CloneMode::Auto, false, 5 * MIB, 3},
      {"trim in place: the tail alone is read", false, ImageKind::Nds, ds, CloneMode::Never, true, 2 * MIB, 2},
      {"restore, copied", true, ImageKind::Gba, gba, CloneMode::Never, false, gba.size(), 4},
  };
  for (const HookCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " (" + SystemFilesName() + ")");
    ScratchFolder dir;
    const std::string input = dir / (c.kind == ImageKind::Nds ? "a.nds" : "a.gba");
    ASSERT_TRUE(WriteFileBytes(input, c.image));
    Counted counted;
    if (c.restore) {
      Restorer restorer(SystemFiles());
      restorer.ReportTo(&counted);
      RestoreRequest request;
      request.kind = c.kind;
      request.input = input;
      request.output = c.inPlace ? input : dir / "out.gba";
      request.inPlace = c.inPlace;
      request.clone = c.clone;
      RestoreReport report;
      ASSERT_FALSE(restorer.Restore(request, report).Failed());
    } else {
      Trimmer trimmer(SystemFiles());
      trimmer.ReportTo(&counted);
      TrimRequest request;
      request.kind = c.kind;
      request.input = input;
      request.output = c.inPlace ? input : dir / "out.nds";
      request.inPlace = c.inPlace;
      request.clone = c.clone;
      TrimReport report;
      ASSERT_FALSE(trimmer.Trim(request, report).Failed());
      ASSERT_LT(report.kept, report.length);
    }
    EXPECT_GE(counted.total, c.atLeast);
    EXPECT_LE(counted.total, 2 * c.image.size());
    EXPECT_GE(counted.calls, c.calls);
    if (c.clone == CloneMode::Never) {
      EXPECT_LE(counted.largest, Trimmer::COPY_CHUNK);
    }
  }
}

}  // namespace
