// romtrim verify, trim --dat and restore --dat as a process, against DATs the tests
// write with hashes worked out apart from the program: by crc32, sha1sum and
// sha256sum, once, over the fixture images made here, written to files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "CliImages.h"
#include "RunRomtrim.h"
#include "support/Scratch.h"

namespace {

using Json = nlohmann::json;
using Names = std::vector<std::string>;

// The fixture images: full dumps, each as a DAT lists it.
Bytes DsFull() { return DsImage(0x20000, 0x9000); }

Bytes DsZeroFilled() {
  Bytes image = DsImage(0x20000, 0x9000, 0, 11);
  std::fill(image.begin() + 0x9000, image.end(), 0x00);
  return image;
}

// DSi-enhanced: the DS part ends at 0x9000, the DSi area (0x210) at 0x18000.
Bytes DsiFull() {
  Bytes image = DsImage(0x20000, 0x18000, 0, 5);
  image[0x12] = 0x02;
  PutU32(image, 0x80, 0x9000);
  PutU32(image, 0x210, 0x18000);
  SealDsHeader(image);
  return image;
}

Bytes GbaFull() { return FilledGbaImage(0x3000, 0x8000); }

// A dump whose padding is 0xFF, then 0x00: no one fill restores it from its kept bytes.
Bytes DsMixed() {
  Bytes image = DsImage(0x20000, 0x9000, 0, 13);
  std::fill(image.begin() + 0x10000, image.end(), 0x00);
  return image;
}

// The DAT lines of the fixtures; the GBA entry has a sha256 (confirmed by it) and
// attribute names and hex in capitals, the DSi entry a status.
const char* const kGames =
    R"x(<game name="DS Game (Europe)"><description>x</description><serial>ATGE</serial>)x"
    R"x(<rom name="DS Game (Europe).nds" size="131072" crc="ccd8e928" md5="00000000000000000000000000000000")x"
    R"x( sha1="263bfcbc546190c943ed5de24b835e54dc5ad99f"/></game>)x"
    "\n"
    R"x(<game name="Zero Filled (Japan)"><rom name="Zero Filled (Japan).nds" size="131072" crc="1abf54ea")x"
    R"x( sha1="d981023d34754e5c2e618a1c7b6b5949c7859bdd"/></game>)x"
    "\n"
    R"x(<machine name="DSi Enhanced (USA)"><rom name="DSi Enhanced (USA).nds" size="131072" crc="5e1291e3")x"
    R"x( sha1="ec1299c8a484e66426089d6dc0b7463aaa34f531" status="baddump"/></machine>)x"
    "\n"
    R"x(<game name="Mixed Padding (World)"><rom name="Mixed Padding (World).nds" size="131072" crc="112523b9")x"
    R"x( sha1="748a2a0decf68145176c06d6d39f91bc4b470cd2"/></game>)x"
    "\n";
const char* const kGbaGame =
    R"x(<game name="GBA Game (USA)"><rom NAME="GBA Game (USA).gba" SIZE="32768" CRC="9AF3404A")x"
    R"x( SHA1="0000000000000000000000000000000000000000")x"
    R"x( SHA256="8F2B87DB44D5F112F15268139A1C5B007174FEC23FC655B209824732B0CAB878"/></game>)x"
    "\n";

std::string Dat(const std::string& name, const std::string& games) {
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile>\n<datafile>\n<header><name>" + name +
         "</name><version>1</version><clrmamepro forcenodump=\"ignore\"/></header>\n" + games + "</datafile>\n";
}

bool WriteText(const std::string& path, const std::string& text) {
  return WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

// Python's zlib and hashlib over a file padded with fill to size: "SIZE CRC MD5 SHA1",
// the digests past 64 MiB left out (huge sizes need only their CRC-32, combined as
// zlib's crc32_combine does it).
const char* const kPythonHashes = R"x(
import hashlib, sys, zlib
def mul(a, b):
    p = 0
    for i in range(32):
        if a & (1 << (31 - i)):
            p ^= b
        b = (b >> 1) ^ 0xEDB88320 if b & 1 else b >> 1
    return p
def shift(crc, n):
    x, p = 1 << 23, 1 << 31
    while n:
        if n & 1:
            p = mul(p, x)
        x, n = mul(x, x), n >> 1
    return mul(p, crc)
data = open(sys.argv[1], 'rb').read()
size, fill = int(sys.argv[2]), bytes([int(sys.argv[3], 16)])
crc, run, n, length = zlib.crc32(data), zlib.crc32(fill), size - len(data), 1
while n:
    if n & 1:
        crc = shift(crc, length) ^ run
    run, length, n = shift(run, length) ^ run, length * 2, n >> 1
md5 = sha1 = '-'
if size <= 1 << 26:
    full = data + fill * (size - len(data))
    md5, sha1 = hashlib.md5(full).hexdigest(), hashlib.sha1(full).hexdigest()
print(size, '%08x' % crc, md5, sha1)
)x";

struct Hashed {
  uint64_t size = 0;
  std::string crc, md5, sha1;
};

// The hashes of the file at path padded with fill to size (its own size when 0).
Hashed HashedByPython(const std::string& path, uint64_t size = 0, uint8_t fill = 0xFF) {
  const std::string script = path + ".py";
  WriteFileBytes(script, Bytes(kPythonHashes, kPythonHashes + std::strlen(kPythonHashes)));
  if (size == 0) size = Content(path).size();
  char fillHex[3];
  std::snprintf(fillHex, sizeof fillHex, "%02x", fill);
  const std::string command = "python3 '" + script + "' '" + path + "' " + std::to_string(size) + " " + fillHex;
  Hashed hashed;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char line[256] = {};
    if (std::fgets(line, sizeof line, pipe)) {
      std::istringstream fields(line);
      fields >> hashed.size >> hashed.crc >> hashed.md5 >> hashed.sha1;
    }
    pclose(pipe);
  }
  std::remove(script.c_str());
  return hashed;
}

// One <game> of one <rom>; which hashes it lists is the caller's.
std::string GameLine(const std::string& game, const Hashed& h, bool md5, bool sha1) {
  return "<game name=\"" + game + "\"><rom name=\"" + game + ".nds\" size=\"" + std::to_string(h.size) + "\" crc=\"" +
         h.crc + "\"" + (md5 ? " md5=\"" + h.md5 + "\"" : "") + (sha1 ? " sha1=\"" + h.sha1 + "\"" : "") +
         "/></game>\n";
}

// The same game in clrmamepro's text form; a quote in a name escaped as clrmamepro does.
std::string TextGame(const std::string& game, const Hashed& h, const std::string& flags = "") {
  std::string quoted;
  for (char c : game) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
  return "game (\n\tname \"" + quoted + "\"\n\trom ( name \"" + quoted + ".nds\" size " + std::to_string(h.size) +
         " crc " + h.crc + " md5 " + h.md5 + " sha1 " + h.sha1 + (flags.empty() ? "" : " flags " + flags) + " )\n)\n";
}

std::string TextDat(const std::string& name, const std::string& games) {
  return "clrmamepro (\n\tname \"" + name + "\"\n\tversion 20240101\n)\n\n" + games;
}

class CliVerify : public ::testing::Test {
 protected:
  ScratchFolder dir;

  void SetUp() override {
    ASSERT_TRUE(WriteText(dir / "all.dat", Dat("Test DAT", std::string(kGames) + kGbaGame)));
    ASSERT_TRUE(WriteFileBytes(dir / "ds_ff.nds", DsFull()));
    ASSERT_TRUE(WriteFileBytes(dir / "ds_ff_trim.nds", Head(DsFull(), 0x9000)));
    ASSERT_TRUE(WriteFileBytes(dir / "ds_00_trim.nds", Head(DsZeroFilled(), 0x9000)));
    ASSERT_TRUE(WriteFileBytes(dir / "dsi_trim.nds", Head(DsiFull(), 0x18000)));
    ASSERT_TRUE(WriteFileBytes(dir / "gba_trim.gba", Head(GbaFull(), 0x3000)));
    Bytes changed = DsFull();
    changed[0x1000] = 0x00;
    ASSERT_TRUE(WriteFileBytes(dir / "unknown.nds", changed));
  }
  CliRun Run(const std::vector<std::string>& args) { return RunRomtrim(args, dir.path()); }
};

TEST_F(CliVerify, TellsEachImageAsItIsOrAsATrimmedImage) {
  const CliRun run = Run({"verify", "--json", "--dat", "all.dat", "ds_ff.nds", "ds_ff_trim.nds", "ds_00_trim.nds",
                          "dsi_trim.nds", "gba_trim.gba", "unknown.nds"});
  EXPECT_EQ(run.status, 1) << run.err;  // one is unknown
  EXPECT_EQ(run.err, "");
  const std::vector<Json> lines = run.Lines();
  ASSERT_EQ(lines.size(), 7u) << run.out;
  EXPECT_EQ(lines[0], Json::parse(R"x({"path":"ds_ff.nds","kind":"nds","size":131072,"action":"verified",)x"
                                  R"x("match":"exact","fill":null,"full_size":131072,"game":"DS Game (Europe)",)x"
                                  R"x("rom":"DS Game (Europe).nds","dat":"Test DAT","status":null,)x"
                                  R"x("crc32":"ccd8e928","sha1":"263bfcbc546190c943ed5de24b835e54dc5ad99f",)x"
                                  R"x("also_matches":0})x"));
  EXPECT_EQ(lines[1], Json::parse(R"x({"path":"ds_ff_trim.nds","kind":"nds","size":36864,"action":"verified",)x"
                                  R"x("match":"trimmed","fill":"ff","full_size":131072,"game":"DS Game (Europe)",)x"
                                  R"x("rom":"DS Game (Europe).nds","dat":"Test DAT","status":null,)x"
                                  R"x("crc32":"ccd8e928","sha1":"263bfcbc546190c943ed5de24b835e54dc5ad99f",)x"
                                  R"x("also_matches":0})x"));
  EXPECT_EQ(lines[2]["match"], "trimmed");
  EXPECT_EQ(lines[2]["fill"], "00");
  EXPECT_EQ(lines[2]["game"], "Zero Filled (Japan)");
  EXPECT_EQ(lines[2]["sha1"], "d981023d34754e5c2e618a1c7b6b5949c7859bdd");
  EXPECT_EQ(lines[3]["game"], "DSi Enhanced (USA)");
  EXPECT_EQ(lines[3]["status"], "baddump");
  EXPECT_EQ(lines[3]["size"], 0x18000);
  EXPECT_EQ(lines[4]["game"], "GBA Game (USA)");  // confirmed by its sha256: its sha1 is wrong
  EXPECT_EQ(lines[4]["full_size"], 0x8000);
  EXPECT_EQ(lines[4]["crc32"], "9af3404a");
  EXPECT_EQ(lines[4]["sha1"], "1dcfbaa9e9e192aef5b0c3728bbeaa6b67e2eed0");
  EXPECT_EQ(lines[5],
            Json::parse(R"x({"path":"unknown.nds","kind":"nds","size":131072,"action":"unknown",)x"
                        R"x("match":null,"fill":null,"full_size":null,"game":null,"rom":null,"dat":null,)x"
                        R"x("status":null,"crc32":"0caa22ab","sha1":"cec1bcb82d7092bbf10c4ec73e86babd56910c45",)x"
                        R"x("also_matches":null})x"));
  EXPECT_EQ(lines[6], Json::parse(R"x({"summary":{"command":"verify","images":6,"verified":5,"unknown":1,)x"
                                  R"x("skipped":0,"failed":0,"exit_status":1,)x"
                                  R"x("dats":[{"name":"Test DAT","version":"1","games":5,"path":"all.dat"}]}})x"));

  const CliRun text = Run({"verify", "--dat", "all.dat", "ds_ff.nds", "ds_00_trim.nds", "unknown.nds"});
  const std::vector<std::string> out = text.OutLines();
  ASSERT_EQ(out.size(), 5u) << text.out;
  EXPECT_EQ(out[0].rfind("verified ", 0), 0u) << out[0];
  EXPECT_NE(out[0].find("as it is"), std::string::npos) << out[0];
  EXPECT_NE(out[0].find("ds_ff.nds: \"DS Game (Europe)\" (Test DAT)"), std::string::npos) << out[0];
  EXPECT_NE(out[1].find("trimmed: 00 fill to 128.0 KiB"), std::string::npos) << out[1];
  EXPECT_EQ(out[2].rfind("unknown ", 0), 0u) << out[2];
  EXPECT_EQ(out[3], "DAT: Test DAT (1): 5 games");
  EXPECT_EQ(out[4], "3 images (2 verified, 1 unknown)");
  EXPECT_EQ(Run({"verify", "--dat", "all.dat", "ds_ff.nds", "gba_trim.gba"}).status, 0);
}

TEST_F(CliVerify, TwoDatsEachNamedAndTheOrderKeptWithJobs) {
  ASSERT_TRUE(WriteText(dir / "ds.dat", Dat("DS DAT", kGames)));
  ASSERT_TRUE(WriteText(dir / "gba.dat", Dat("GBA DAT", kGbaGame)));
  const CliRun one = Run({"verify", "--json", "--dat", "ds.dat", "--dat", "gba.dat", "-j", "1", "."});
  const CliRun four = Run({"verify", "--json", "--dat", "ds.dat", "--dat", "gba.dat", "-j", "4", "."});
  EXPECT_EQ(one.status, 1) << one.err;
  EXPECT_EQ(four.out, one.out);
  const std::vector<Json> lines = one.Lines();
  ASSERT_EQ(lines.size(), 7u) << one.out;
  std::vector<std::string> dats;
  for (size_t i = 0; i + 1 < lines.size(); ++i) dats.push_back(lines[i]["dat"].is_null() ? "-" : lines[i]["dat"]);
  // ./ds_00_trim ./ds_ff ./ds_ff_trim ./dsi_trim ./gba_trim ./unknown
  EXPECT_EQ(dats, (Names{"DS DAT", "DS DAT", "DS DAT", "DS DAT", "GBA DAT", "-"}));
}

TEST_F(CliVerify, ADatThatCannotBeReadIsAUsageError) {
  struct Case {
    std::string text;
    const char* error;
  };
  // A fault on the third line past a name in two bytes of UTF-8, one unit of UTF-16:
  // told in characters.
  const std::string wide =
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<datafile>\n<game name=\"\xC3\xA9t\xC3\xA9\">"
      "<rom name=\"a\" size=\"1\" crc=\"12345\"/></game>\n</datafile>\n";
  const Case cases[] = {
      {"<datafile>\n<game name=\"a\">\n  <rom name=\"a\" size=\"1\"\n</datafile>\n",
       "romtrim: bad.dat:4:1: the DAT is not valid XML: Error parsing start element tag\n"},
      {"<datafile>\n<game name=\"a\"><rom name=\"a\" size=\"1\" crc=\"12345\"/></game>\n</datafile>\n",
       "romtrim: bad.dat:2:16: the rom's crc is not 8 hex digits\n"},
      {"<datafile>\n<game name=\"a\">\n<rom name=\"a\" size=\"1k\" crc=\"cbf43926\"/></game></datafile>\n",
       "romtrim: bad.dat:3:1: the rom's size is not a number of bytes\n"},
      {"", "romtrim: bad.dat: the DAT is empty\n"},
      {"\xEF\xBB\xBF \r\n\t", "romtrim: bad.dat: the DAT is empty\n"},
      {wide, "romtrim: bad.dat:3:18: the rom's crc is not 8 hex digits\n"},
      {Utf16(wide, false, true), "romtrim: bad.dat:3:18: the rom's crc is not 8 hex digits\n"},
      {Utf16(wide, true, true), "romtrim: bad.dat:3:18: the rom's crc is not 8 hex digits\n"},
      {Utf16(wide, false, false), "romtrim: bad.dat:3:18: the rom's crc is not 8 hex digits\n"},
      {Utf16("<datafile>\n\n  <game name=\"a\">< /game></datafile>", true, true),
       "romtrim: bad.dat:3:19: the DAT is not valid XML: Could not determine tag type\n"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteText(dir / "bad.dat", c.text));
    const CliRun run = Run({"verify", "--dat", "all.dat", "--dat", "bad.dat", "ds_ff.nds"});
    EXPECT_EQ(run.status, 2) << c.text;
    EXPECT_EQ(run.err, c.error) << c.text;
    EXPECT_EQ(run.out, "");
  }
  const CliRun missing = Run({"trim", "--dat", "none.dat", "ds_ff.nds"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, std::string("romtrim: none.dat: the DAT could not be read: ") + std::strerror(ENOENT) + "\n");
  if (geteuid() != 0) {  // root reads every file
    ASSERT_TRUE(WriteText(dir / "locked.dat", "clrmamepro ( name x )"));
    ASSERT_EQ(chmod((dir / "locked.dat").c_str(), 0), 0);
    const CliRun locked = Run({"verify", "--dat", "locked.dat", "ds_ff.nds"});
    EXPECT_EQ(locked.status, 2);
    EXPECT_EQ(locked.err,
              std::string("romtrim: locked.dat: the DAT could not be read: ") + std::strerror(EACCES) + "\n");
  }
  // A folder is read as the DATs below it: none below is a usage error.
  ASSERT_TRUE(std::filesystem::create_directories(dir / "none/deeper"));
  ASSERT_TRUE(WriteText(dir / "none/readme.txt", "<datafile/>"));
  const CliRun folder = Run({"verify", "--dat", "none", "ds_ff.nds"});
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err, "romtrim: none: the folder holds no .dat or .xml file\n");
  EXPECT_EQ(Run({"verify", "ds_ff.nds"}).status, 2);  // --dat is required
}

// DATs of both forms written from Python's hashes of the images: every image line the
// same, the summary naming each DAT with its header.
TEST_F(CliVerify, BothFormsOfOneDatVerifyAlike) {
  ASSERT_TRUE(WriteFileBytes(dir / "ds_00.nds", DsZeroFilled()));
  ASSERT_TRUE(WriteFileBytes(dir / "gba.gba", GbaFull()));
  const Hashed ff = HashedByPython(dir / "ds_ff.nds"), zero = HashedByPython(dir / "ds_00.nds");
  const Hashed gba = HashedByPython(dir / "gba.gba");
  ASSERT_EQ(ff.size, 0x20000u);
  std::string xml = GameLine("FF (Europe)", ff, true, true) + GameLine("Say &quot;Zero&quot;", zero, true, true) +
                    GameLine("GBA", gba, false, true);
  xml.replace(xml.find("/></game>\n<game name=\"GBA\""), 2, " status=\"baddump\"/>");
  ASSERT_TRUE(WriteText(dir / "twins.xml",
                        "<?xml version=\"1.0\"?>\n<datafile><header><name>Twins</name>"
                        "<version>20240101</version></header>\n" +
                            xml + "</datafile>\n"));
  ASSERT_TRUE(WriteText(dir / "twins.dat",
                        TextDat("Twins", TextGame("FF (Europe)", ff) + TextGame("Say \"Zero\"", zero, "baddump") +
                                             TextGame("GBA", gba))));
  const std::vector<std::string> images = {"ds_ff.nds", "ds_ff_trim.nds", "ds_00_trim.nds", "gba_trim.gba",
                                           "unknown.nds"};
  // A FIFO (a shell's <(cat twins.dat)) is read to its end as a file is.
  Bytes text;
  ASSERT_TRUE(ReadFileBytes(dir / "twins.dat", text));
  ASSERT_EQ(mkfifo((dir / "pipe.dat").c_str(), 0644), 0);
  std::atomic<bool> ended{false};
  const auto feed = [&] {
    int fd = -1;
    // Until the reader opens it (ENXIO before), however long a loaded machine takes to
    // get there, or the run has ended without it.
    while (fd < 0 && !ended) {
      fd = open((dir / "pipe.dat").c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd < 0) return;
    fcntl(fd, F_SETFL, 0);
    for (size_t at = 0; at < text.size();) {
      const ssize_t put = write(fd, text.data() + at, text.size() - at);
      if (put <= 0) break;
      at += static_cast<size_t>(put);
    }
    close(fd);
  };
  std::vector<std::vector<Json>> runs;
  for (const char* dat : {"twins.xml", "twins.dat", "pipe.dat"}) {
    std::vector<std::string> args = {"verify", "--json", "--dat", dat};
    args.insert(args.end(), images.begin(), images.end());
    std::thread feeder;
    ended = false;
    if (std::string(dat) == "pipe.dat") feeder = std::thread(feed);
    const CliRun run = Run(args);
    ended = true;
    if (feeder.joinable()) feeder.join();
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "");
    runs.push_back(run.Lines());
    ASSERT_EQ(runs.back().size(), 6u) << run.out;
    EXPECT_EQ(
        runs.back()[5]["summary"]["dats"],
        Json::parse(R"x([{"name":"Twins","version":"20240101","games":3,"path":")x" + std::string(dat) + R"x("}])x"));
    runs.back()[5]["summary"].erase("dats");
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_EQ(runs[2], runs[1]);
  EXPECT_EQ(runs[1][0]["game"], "FF (Europe)");
  EXPECT_EQ(runs[1][1]["match"], "trimmed");
  EXPECT_EQ(runs[1][2]["game"], "Say \"Zero\"");
  EXPECT_EQ(runs[1][2]["rom"], "Say \"Zero\".nds");
  EXPECT_EQ(runs[1][2]["status"], "baddump");
  EXPECT_EQ(runs[1][2]["fill"], "00");
  EXPECT_EQ(runs[1][3]["rom"], "GBA.nds");
  EXPECT_EQ(runs[1][4]["action"], "unknown");
  EXPECT_EQ(runs[1][5]["summary"]["verified"], 4);
}

// --dat DIR reads every .dat and .xml below it, by name, each folder's files where
// their names sort; a link met there is not followed, a link named is.
TEST_F(CliVerify, ADatFolderIsReadByNameBelowIt) {
  const Hashed ff = HashedByPython(dir / "ds_ff.nds");
  ASSERT_TRUE(std::filesystem::create_directories(dir / "dats/b/deeper"));
  ASSERT_TRUE(WriteText(dir / "dats/b/ds.dat", TextDat("DS", TextGame("FF (Europe)", ff))));
  ASSERT_TRUE(WriteText(dir / "dats/a.xml", Dat("GBA", kGbaGame)));
  ASSERT_TRUE(WriteText(dir / "dats/b/deeper/none.DAT", TextDat("None", "")));
  ASSERT_TRUE(WriteText(dir / "dats/b/notes.txt", "game ( name x )"));
  std::filesystem::create_symlink("../all.dat", dir / "dats/c-link.dat");
  std::filesystem::create_directory_symlink("..", dir / "dats/loop");
  const CliRun run = Run({"verify", "--json", "--dat", "dats", "ds_ff.nds", "gba_trim.gba", "dsi_trim.nds"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "romtrim: dats/b/deeper/none.DAT: the DAT lists no games\n");
  const std::vector<Json> lines = run.Lines();
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[0]["dat"], "DS");
  EXPECT_EQ(lines[1]["dat"], "GBA");
  EXPECT_EQ(lines[2]["action"], "unknown");  // in all.dat, behind a link met in the walk
  Names paths;
  for (const Json& dat : lines[3]["summary"]["dats"]) paths.push_back(dat["path"]);
  EXPECT_EQ(paths, (Names{"dats/a.xml", "dats/b/deeper/none.DAT", "dats/b/ds.dat"}));

  const CliRun named = Run({"verify", "--dat", "dats/c-link.dat", "--dat", "dats/b", "-q", "dsi_trim.nds"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.err, "");  // -q: no warnings
}

// Text DATs made to cost: nesting without end, a token of 64 MiB, a million games.
// Each is refused at its limit or read whole, the one real game among the million found;
// a run that has not ended after minutes is killed and fails (the bench times them:
// bench/cli/verify.sh).
TEST_F(CliVerify, HostileTextDatsAreRefusedAtTheirLimitsOrReadWhole) {
  std::string deep = "game ";
  for (int i = 0; i < 1000000; ++i) deep += "( a ";
  std::string huge = "clrmamepro ( name \"" + std::string(64u << 20, 'x') + "\" )\n";
  std::string word = "game ( name " + std::string(64u << 20, 'y') + " )\n";
  std::string many = TextDat("Many", "");
  char game[128];
  for (int i = 0; i < 1000000; ++i) {
    std::snprintf(game, sizeof game, "game ( name g%d rom ( name r%d size %d crc %08x ) )\n", i, i, 1 + i % 4096,
                  static_cast<unsigned>(i) * 2654435761u);
    many += game;
  }
  many += TextGame("DS", HashedByPython(dir / "ds_ff.nds"));
  ASSERT_TRUE(WriteText(dir / "deep.dat", deep));
  ASSERT_TRUE(WriteText(dir / "huge.dat", huge));
  ASSERT_TRUE(WriteText(dir / "word.dat", word));
  ASSERT_TRUE(WriteText(dir / "many.dat", many));
  const struct {
    const char* dat;
    int status;
    const char* err;
  } cases[] = {
      {"deep.dat", 2, "romtrim: deep.dat:1:70: blocks nest more than 16 deep\n"},
      {"huge.dat", 2, "romtrim: huge.dat:1:19: a token is longer than 65536 bytes\n"},
      {"word.dat", 2, "romtrim: word.dat:1:13: a token is longer than 65536 bytes\n"},
      {"many.dat", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dat);
    const CliRun run = RunRomtrim({"verify", "--dat", c.dat, "ds_ff.nds"}, dir.path());
    ASSERT_NE(run.status, -1) << "killed: still running after 120 s";
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    if (c.status == 0) {
      EXPECT_NE(run.out.find("DAT: Many (20240101): 1000001 games\n"), std::string::npos) << run.out;
    }
  }
}

TEST_F(CliVerify, TrimCutsOnlyWhatRestoresToItsRom) {
  ASSERT_TRUE(WriteFileBytes(dir / "mixed.nds", DsMixed()));
  ASSERT_TRUE(WriteFileBytes(dir / "ds_00.nds", DsZeroFilled()));
  // Neither -f nor --no-verify lifts the DAT's guard.
  const CliRun run = Run({"trim", "--json", "--dat", "all.dat", "-i", "-f", "--no-verify", "ds_ff.nds", "ds_00.nds",
                          "mixed.nds", "unknown.nds", "gba_trim.gba"});
  EXPECT_EQ(run.status, 1);
  const std::vector<Json> lines = run.Lines();
  ASSERT_EQ(lines.size(), 6u) << run.out;
  EXPECT_EQ(lines[0]["action"], "trimmed");
  EXPECT_EQ(lines[1]["action"], "trimmed");
  EXPECT_EQ(lines[2]["action"], "skipped");
  EXPECT_EQ(lines[2]["reason"], "the trimmed image would not restore to the DAT's dump");
  EXPECT_EQ(lines[3]["reason"], "not in the DAT");
  EXPECT_EQ(lines[4]["action"], "already trimmed");
  EXPECT_EQ(Content(dir / "ds_ff.nds"), Head(DsFull(), 0x9000));
  EXPECT_EQ(Content(dir / "ds_00.nds"), Head(DsZeroFilled(), 0x9000));
  EXPECT_EQ(Content(dir / "mixed.nds"), DsMixed());
  EXPECT_EQ(Content(dir / "unknown.nds").size(), 0x20000u);
  EXPECT_NE(run.err.find("romtrim: mixed.nds: skipped: the trimmed image would not restore to the DAT's dump\n"),
            std::string::npos)
      << run.err;
}

// trim --dat cuts only when restore --dat of what it leaves gives back exactly the
// image, by the choice of rom the restore makes; and only a rom with a hash stronger
// than its CRC-32 proves the image. Of roms that restore differently, the one named
// as the file is the choice; when none is, nothing is cut. The DATs are hashed by
// Python from the images.
TEST_F(CliVerify, TrimCutsOnlyWhenRestoreGivesBackTheImage) {
  const Bytes full = DsFull();
  Bytes zero = DsFull();
  std::fill(zero.begin() + 0x9000, zero.end(), 0x00);  // the same data, the other fill
  ASSERT_TRUE(WriteFileBytes(dir / "full.nds", full));
  ASSERT_TRUE(WriteFileBytes(dir / "zero.nds", zero));
  ASSERT_TRUE(WriteFileBytes(dir / "trimmed.nds", Head(full, 0x9000)));
  const Bytes partly = Head(full, 0x9400);
  const Hashed f = HashedByPython(dir / "full.nds"), z = HashedByPython(dir / "zero.nds");
  const Hashed t = HashedByPython(dir / "trimmed.nds");
  ASSERT_EQ(f.size, 0x20000u);
  const std::string other = "the trimmed image would restore to another dump: ";
  const std::string weak = "the DAT entry has no hash strong enough to prove the image";
  const std::string twoFills =
      "matches 2 DAT entries that restore differently: FF (128.0 KiB, ff), Zero (128.0 KiB, 00)";
  const std::string dumpAndTrimmed =
      "matches 2 DAT entries that restore differently: Full (128.0 KiB, ff), Trimmed (36.0 KiB, as it is)";
  const std::string fills = GameLine("FF", f, false, true) + GameLine("Zero", z, false, true);
  // Entries that restore alike are named together.
  const std::string fiveEntries = GameLine("FF", f, false, true) + GameLine("FF Rev 1", f, false, true) +
                                  GameLine("Zero", z, false, true) + GameLine("FF Beta", f, false, true) +
                                  GameLine("Trimmed", t, false, true);
  const std::string threeWays =
      "matches 5 DAT entries that restore 3 ways: FF, FF Rev 1, FF Beta (128.0 KiB, ff); Zero (128.0 KiB, 00); "
      "Trimmed (36.0 KiB, as it is)";
  const std::string dumps = GameLine("Full", f, false, true) + GameLine("Trimmed", t, false, true);
  const std::string weakTrimmed = GameLine("Full", f, false, true) + GameLine("Trimmed", t, false, false);
  const struct {
    const char* name;
    std::string games;
    const Bytes* image;
    const char* file;
    std::string reason;  // empty: trimmed
  } cases[] = {
      {"sha1", GameLine("Full", f, false, true), &full, "x.nds", ""},
      {"md5 alone proves it", GameLine("Full", f, true, false), &full, "x.nds", ""},
      {"size and crc alone", GameLine("Full", f, false, false), &full, "x.nds", weak},
      {"the same data under two fills, named as neither", fills, &full, "x.nds", twoFills},
      {"the same data under two fills, named as neither: 00", fills, &zero, "x.nds", twoFills},
      {"five entries that restore three ways, named as none", fiveEntries, &full, "x.nds", threeWays},
      {"two fills, the ff one named", fills, &full, "ff.NDS", ""},
      {"two fills, the 00 one named", fills, &zero, "Zero.nds", ""},
      {"two fills, the name is the other dump's", fills, &zero, "FF.nds", other + "FF"},
      {"a dump and its trimmed form, named as neither", dumps, &full, "x.nds", dumpAndTrimmed},
      {"a dump and its trimmed form, the dump named", dumps, &full, "Full.nds", ""},
      {"a dump and its trimmed form, the trimmed one named", dumps, &full, "Trimmed.nds", other + "Trimmed"},
      {"an image trimmed short of its kept length: restore pads it to the full dump", GameLine("Full", f, false, true),
       &partly, "x.nds", other + "Full"},
      {"a trimmed form listed with size and crc alone", weakTrimmed, &full, "x.nds", dumpAndTrimmed},
      {"a trimmed form listed with size and crc alone, named", weakTrimmed, &full, "Trimmed.nds", weak},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteText(dir / "case.dat", Dat("Case", c.games)));
    ASSERT_TRUE(WriteFileBytes(dir / c.file, *c.image));
    const CliRun run = Run({"trim", "--json", "--dat", "case.dat", "-i", "-f", c.file});
    const std::vector<Json> lines = run.Lines();
    ASSERT_EQ(lines.size(), 2u) << run.out;
    if (!c.reason.empty()) {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(lines[0]["action"], "skipped");
      EXPECT_EQ(lines[0]["reason"], c.reason);
      EXPECT_EQ(run.err, "romtrim: " + std::string(c.file) + ": skipped: " + c.reason + "\n");
      EXPECT_EQ(Content(dir / c.file), *c.image);
    } else {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(lines[0]["action"], "trimmed");
      EXPECT_EQ(Content(dir / c.file), Head(*c.image, 0x9000));
      // And the restore gives it back.
      EXPECT_EQ(Run({"restore", "--dat", "case.dat", "-i", c.file}).status, 0);
      EXPECT_EQ(Content(dir / c.file), *c.image);
    }
    std::filesystem::remove(dir / c.file);
  }
}

// DATs made to cost: 1,000 roms of the padded image's size and CRC-32 with wrong
// SHA-1s, 60,000 distinct sizes, and roms of 4 GiB and 1 TiB whose CRC-32 is the
// padded image's. verify, trim --dat and restore --dat each end (the bench times them
// closely: bench/cli/verify.sh; a run still going after minutes is killed and fails).
TEST_F(CliVerify, HostileDatsEndWithEveryImageUnknown) {
  ASSERT_TRUE(WriteFileBytes(dir / "t.nds", Head(DsFull(), 0x9000)));
  const Hashed padded = HashedByPython(dir / "t.nds", 0x20000, 0xFF);
  std::string games;
  for (int i = 0; i < 1000; ++i) {
    Hashed wrong = padded;
    wrong.sha1 = std::string(40, "0123456789abcdef"[i % 16]);
    games += GameLine("Twin " + std::to_string(i), wrong, false, true);
  }
  for (uint64_t i = 0; i < 60000; ++i) {
    const Hashed other = {0x40000 + i * 4099, "0badf00d", "", std::string(40, 'e')};
    games += GameLine("Size " + std::to_string(i), other, false, true);
  }
  for (uint64_t huge : {1ull << 32, 1ull << 40}) {
    Hashed h = HashedByPython(dir / "t.nds", huge, 0xFF);
    ASSERT_EQ(h.size, huge);
    h.sha1 = std::string(40, '1');
    games += GameLine("Huge " + std::to_string(huge), h, false, true);
  }
  ASSERT_TRUE(WriteText(dir / "hostile.dat", Dat("Hostile", games)));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"verify", "--dat", "hostile.dat", "t.nds", "ds_ff.nds", "unknown.nds"},
        std::vector<std::string>{"trim", "-n", "--dat", "hostile.dat", "ds_ff.nds", "unknown.nds"},
        std::vector<std::string>{"restore", "-n", "--dat", "hostile.dat", "t.nds", "unknown.nds"}}) {
    SCOPED_TRACE(args[0]);
    const CliRun run = RunRomtrim(args, dir.path());
    ASSERT_NE(run.status, -1) << "killed: still running after 120 s";
    EXPECT_EQ(run.status, 1) << run.err;  // nothing in it: every image unknown or failed
  }
}

TEST_F(CliVerify, AnUnreadableImageFailsWithItsReason) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ASSERT_EQ(chmod((dir / "ds_ff.nds").c_str(), 0), 0);
  for (const char* command : {"verify", "trim", "restore"}) {
    SCOPED_TRACE(command);
    const CliRun run = Run({command, "--json", "--dat", "all.dat", "ds_ff.nds"});
    EXPECT_EQ(run.status, 1);
    const std::vector<Json> lines = run.Lines();
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0]["reason"], std::string("the file could not be opened: ") + std::strerror(EACCES));
  }
}

TEST_F(CliVerify, RestorePadsToTheRomsSizeWithItsFill) {
  const CliRun run = Run({"restore", "--json", "--dat", "all.dat", "ds_ff_trim.nds", "ds_00_trim.nds", "dsi_trim.nds",
                          "gba_trim.gba", "ds_ff.nds", "unknown.nds"});
  EXPECT_EQ(run.status, 1);
  const std::vector<Json> lines = run.Lines();
  ASSERT_EQ(lines.size(), 7u) << run.out;
  EXPECT_EQ(Content(dir / "ds_ff_trim_Restored.nds"), DsFull());
  EXPECT_EQ(Content(dir / "ds_00_trim_Restored.nds"), DsZeroFilled());
  EXPECT_EQ(Content(dir / "dsi_trim_Restored.nds"), DsiFull());
  EXPECT_EQ(Content(dir / "gba_trim_Restored.gba"), GbaFull());  // 32 KiB: no guess of 16 KiB
  EXPECT_FALSE(lines[3].contains("note"));
  EXPECT_EQ(lines[4]["action"], "already full");
  EXPECT_EQ(lines[5]["action"], "failed");
  EXPECT_EQ(lines[5]["reason"], "not in the DAT");
  EXPECT_FALSE(PathExists(dir / "unknown_Restored.nds"));
  EXPECT_EQ(Run({"restore", "--dat", "all.dat", "--fill", "00", "gba_trim.gba"}).status, 2);
}

// The DAT commands take their inputs and write their outputs by the rules of the
// others: a FIFO is refused at once, an output that is the input only with -i.
TEST_F(CliVerify, InputsAndOutputsKeepTheRulesOfTheOtherCommands) {
  const struct {
    const char* name;
    std::function<void()> make;
    std::vector<std::string> args;
    int status;
    std::string err;
    std::string file;  // its bytes afterwards
    Bytes bytes;
  } cases[] = {
      {"verify of a FIFO",
       [&] { ASSERT_EQ(mkfifo((dir / "f.nds").c_str(), 0644), 0); },
       {"verify", "--dat", "all.dat", "f.nds"},
       1,
       "romtrim: f.nds: not a regular file\n",
       "ds_ff.nds",
       DsFull()},
      {"verify of a folder with a FIFO",
       [&] { ASSERT_EQ(mkfifo((dir / "f.nds").c_str(), 0644), 0); },
       {"verify", "--dat", "all.dat", "."},
       1,
       "romtrim: ./f.nds: not a regular file\n",
       "ds_ff.nds",
       DsFull()},
      {"trim --dat, the output linked to the input",
       [&] { std::filesystem::create_hard_link(dir / "ds_ff.nds", dir / "ds_ff_Trim.nds"); },
       {"trim", "-f", "--dat", "all.dat", "ds_ff.nds"},
       1,
       "romtrim: ds_ff.nds: the output is the input\n",
       "ds_ff.nds",
       DsFull()},
      {"restore --dat, the output linked to the input",
       [&] { std::filesystem::create_hard_link(dir / "ds_00_trim.nds", dir / "ds_00_trim_Restored.nds"); },
       {"restore", "-f", "--dat", "all.dat", "ds_00_trim.nds"},
       1,
       "romtrim: ds_00_trim.nds: the output is the input\n",
       "ds_00_trim.nds",
       Head(DsZeroFilled(), 0x9000)},
      {"restore --dat -i",
       [] {},
       {"restore", "-i", "--dat", "all.dat", "ds_00_trim.nds"},
       0,
       "",
       "ds_00_trim.nds",
       DsZeroFilled()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.make();
    const CliRun run = RunRomtrim(c.args, dir.path(), {}, 10);
    EXPECT_EQ(run.status, c.status) << "killed after 10 s when -1";
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(Content(dir / c.file), c.bytes);
    for (const char* made : {"f.nds", "ds_ff_Trim.nds", "ds_00_trim_Restored.nds"}) std::filesystem::remove(dir / made);
  }
}

}  // namespace
