// A trim whose new output is left for later (Trimmer::Trim with a PendingOutput): the
// output appears at its name only at the finish, after its flush; unfinished, it leaves
// nothing behind; a file made at the output's name after the checks found none is
// never replaced. In place, and on a failure, nothing is left for later.
#include <gtest/gtest.h>

#include <memory>

#include "Backend.h"
#include "core/Trim.h"
#include "support/Images.h"
#include "support/Scratch.h"

using namespace romtrim;

namespace {

const uint32_t kUsed = 0x3000;

struct Fixture {
  ScratchFolder dir;
  Bytes image = FilledDsImage(kUsed + 0x2000, kUsed);
  std::string input = dir / "a.nds";
  std::string output = dir / "a_Trim.nds";
  Trimmer trimmer{SystemFiles()};

  TrimRequest Request(bool inPlace = false) const {
    TrimRequest request;
    request.kind = ImageKind::Nds;
    request.input = input;
    request.output = inPlace ? input : output;
    request.inPlace = inPlace;
    return request;
  }
  bool Holds(const std::string& path, const Bytes& bytes) const {
    Bytes read;
    return ReadFileBytes(path, read) && read == bytes;
  }
};

// What happens between the trim and the finish, and what the finish must come to.
enum class Between { Nothing, Dropped, OutputMade };

TEST(PendingOutput, TheOutputAppearsOnlyAtTheFinish) {
  const struct {
    const char* name;
    bool outputBefore;  // an old output is there at the checks
    Between between;
    ImageFault fault;  // of the finish
  } cases[] = {
      {"a new output", false, Between::Nothing, ImageFault::None},
      {"an old output replaced", true, Between::Nothing, ImageFault::None},
      {"left unfinished", false, Between::Dropped, ImageFault::None},
      {"an output made after the checks", false, Between::OutputMade, ImageFault::OutputExists},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    ASSERT_TRUE(WriteFileBytes(f.input, f.image));
    const Bytes old = Pattern(100, 9);
    if (c.outputBefore) {
      ASSERT_TRUE(WriteFileBytes(f.output, old));
    }
    TrimReport report;
    std::unique_ptr<PendingOutput> pending;
    ASSERT_EQ(f.trimmer.Trim(f.Request(), report, pending), ImageFault::None);
    ASSERT_TRUE(pending);
    EXPECT_FALSE(report.written) << "nothing is in place before the finish";
    EXPECT_EQ(report.kept, kUsed);
    // Before the finish: the input as it was, the output as it was, one working file.
    EXPECT_TRUE(f.Holds(f.input, f.image));
    EXPECT_EQ(PathExists(f.output), c.outputBefore);
    if (c.outputBefore) {
      EXPECT_TRUE(f.Holds(f.output, old));
    }
    EXPECT_EQ(f.dir.List().size(), c.outputBefore ? 3u : 2u);

    const Bytes planted = Pattern(50, 4);
    if (c.between == Between::OutputMade) {
      ASSERT_TRUE(WriteFileBytes(f.output, planted));
    }
    if (c.between == Between::Dropped) {
      pending.reset();
      EXPECT_EQ(f.dir.List(), (std::vector<std::string>{"a.nds"})) << "no working file left";
      continue;
    }
    OutputDone done;
    EXPECT_EQ(pending->Finish(done), c.fault);
    EXPECT_EQ(done.written, c.fault == ImageFault::None);
    EXPECT_TRUE(f.Holds(f.input, f.image));
    if (c.fault == ImageFault::None)
      EXPECT_TRUE(f.Holds(f.output, Head(f.image, kUsed)));
    else
      EXPECT_TRUE(f.Holds(f.output, planted)) << "a file never checked is never replaced";
    EXPECT_EQ(f.dir.List(), (std::vector<std::string>{"a.nds", "a_Trim.nds"})) << "no working file left";
    EXPECT_EQ(pending->Finish(done), ImageFault::WriteError) << "a second finish moves nothing";
  }
}

// A trim that ends at once leaves nothing for later: in place, and on a failure.
TEST(PendingOutput, InPlaceAndFailuresEndAtOnce) {
  Fixture cut;
  ASSERT_TRUE(WriteFileBytes(cut.input, cut.image));
  TrimReport report;
  std::unique_ptr<PendingOutput> pending;
  EXPECT_EQ(cut.trimmer.Trim(cut.Request(true), report, pending), ImageFault::None);
  EXPECT_FALSE(pending);
  EXPECT_TRUE(report.written);
  EXPECT_TRUE(cut.Holds(cut.input, Head(cut.image, kUsed)));

  Fixture data;
  Bytes image = data.image;
  image[kUsed + 0x100] = 0x42;  // the tail holds data: never cut
  ASSERT_TRUE(WriteFileBytes(data.input, image));
  EXPECT_EQ(data.trimmer.Trim(data.Request(), report, pending), ImageFault::TailHoldsData);
  EXPECT_FALSE(pending);
  EXPECT_EQ(data.dir.List(), (std::vector<std::string>{"a.nds"}));
}

}  // namespace
