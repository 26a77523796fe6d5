// The DAT commands' shared runs (DatRuns.h) against romtrim natively; WineSmokeTest.cpp
// puts the same runs to romtrim-cli.exe.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "CliImages.h"
#include "DatRuns.h"
#include "RunRomtrim.h"

namespace {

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
  for (const auto& [name, bytes] : DatRunOutputs()) EXPECT_TRUE(Content(dir / name) == bytes) << name;
  for (const std::string& name : DatRunRefusals()) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
}

// Reads the fixdat with Python's xml.etree and prints what it lists; each game's roms
// are checked against the games of the same name in the XML DAT the fixture wrote.
const char* const kReadFixDat = R"x(
import sys, xml.etree.ElementTree as tree
fix, source = tree.parse(sys.argv[1]).getroot(), tree.parse(sys.argv[2]).getroot()
header = fix.find('header')
print('|'.join(header.findtext(k) for k in ('name', 'description', 'version')))
games = {g.get('name'): g for g in source.findall('game')}
for game in fix.findall('game'):
    roms = [dict(r.attrib) for r in game.findall('rom')]
    same = roms == [dict(r.attrib) for r in games[game.get('name')].findall('rom')]
    print(game.get('name') + '|' + game.findtext('description') + '|' + str(len(roms)) + '|' + str(same))
)x";

std::string PythonSays(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, got);
    pclose(pipe);
  }
  return out;
}

// --fixdat writes the games no image verified, from either form of DAT, as valid
// Logiqx XML whose roms are the source's, through a working file that does not stay.
TEST(CliDatRuns, TheFixDatListsTheMissingGamesAsTheirDatHasThem) {
  ScratchFolder dir;
  ASSERT_TRUE(WriteDatFixtures(dir));
  ASSERT_TRUE(WriteFileBytes(dir / "read.py", Bytes(kReadFixDat, kReadFixDat + std::strlen(kReadFixDat))));
  for (const char* dat : {"status.dat", "status-text.dat"}) {
    SCOPED_TRACE(dat);
    const CliRun run = RunRomtrim({"verify", "-q", "--fixdat", "out/fix.xml", "--dat", dat, "ds.nds"}, dir.path());
    EXPECT_EQ(run.status, 1) << run.err;  // no folder out/ yet
    EXPECT_NE(run.err.find("romtrim: out/fix.xml: the fixdat could not be written: "), std::string::npos) << run.err;
    ASSERT_TRUE(std::filesystem::create_directory(dir / "out"));
    const CliRun wrote = RunRomtrim({"verify", "-q", "--fixdat", "out/fix.xml", "--dat", dat, "ds.nds"}, dir.path());
    EXPECT_EQ(wrote.status, 0) << wrote.err;
    EXPECT_EQ(wrote.out, "");
    EXPECT_EQ(PythonSays("cd '" + dir.path() + "' && python3 read.py out/fix.xml status.dat"),
              "Status (missing)|Status (missing)|3\n"
              "Never Seen|Never Seen (USA)|1|True\n"
              "Tom & \"Jerry\" <2>|Two roms|2|True\n");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "out")) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"fix.xml"});
    std::filesystem::remove_all(dir / "out");
  }
}

TEST(CliDatRuns, ABrokenDatIsNamedWithItsLineAndColumn) {
  ScratchFolder dir;
  ASSERT_TRUE(WriteDatFixtures(dir));
  for (const BrokenDat& dat : BrokenDats()) {
    SCOPED_TRACE(dat.text);
    ASSERT_TRUE(WriteFileBytes(dir / "bad.dat", Bytes(dat.text.begin(), dat.text.end())));
    const CliRun got = RunRomtrim({"verify", "--dat", "all.dat", "--dat", "bad.dat", "ds.nds"}, dir.path());
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, dat.err);
  }
}

}  // namespace
