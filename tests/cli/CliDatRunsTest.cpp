// The DAT commands' shared runs (DatRuns.h) against romtrim natively; WineSmokeTest.cpp
// puts the same runs to romtrim-cli.exe.
#include <gtest/gtest.h>

#include <cstring>

#include "CliImages.h"
#include "DatRuns.h"
#include "RunRomtrim.h"

namespace {

// Both tests write the shared fixtures into a fresh scratch folder and compare exit status, stdout
// and stderr exactly. The first keeps one folder for its whole table, so files left by one run are
// there for the next.
TEST(CliDatRuns, EachRunAnswersAsWritten) {
  ScratchFolder dir;
  ASSERT_TRUE(WriteDatFixtures(dir));
  for (const DatRun& run : DatRuns()) {
    SCOPED_TRACE(run.name);
    const CliRun got = RunRomtrim(run.args, dir.path());
    EXPECT_EQ(got.status, run.status);
    EXPECT_EQ(got.out, run.out);
    EXPECT_EQ(got.err, run.err);
  }
  // Compared after the last run, so these are the bytes the whole sequence leaves behind.
  for (const auto& [name, bytes] : DatRunOutputs()) EXPECT_TRUE(Content(dir / name) == bytes) << name;
}

TEST(CliDatRuns, ABrokenDatIsNamedWithItsLineAndColumn) {
  ScratchFolder dir;
  ASSERT_TRUE(WriteDatFixtures(dir));
  for (const BrokenDat& dat : BrokenDats()) {
    SCOPED_TRACE(dat.text);
    // Rewritten on each pass under one name.
    ASSERT_TRUE(WriteFileBytes(dir / "bad.dat", Bytes(dat.text.begin(), dat.text.end())));
    const CliRun got = RunRomtrim({"verify", "--dat", "all.dat", "--dat", "bad.dat", "ds.nds"}, dir.path());
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, dat.err);
  }
}

}  // namespace
