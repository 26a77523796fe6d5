/*
 * Makes the DATs and images for checking the DAT commands, and lists command lines with the exact
 * status, output and error text each has to give. WriteDatFixtures fills a folder; the runs of
 * DatRuns are meant for that one folder in the order listed, since later runs read files that
 * earlier ones wrote. DatRunOutputs and DatRunRefusals tell which files must and must not be there
 * afterwards. BrokenDats stands apart from the runs: malformed DATs paired with their error. The
 * hashes are literals that belong to the exact bytes of the images, so changing an image means
 * working out its hashes again.
 */
#include "DatRuns.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#endif

#include <filesystem>

#include "CliImages.h"

namespace {

// The system's own words for a file that is not there, as the back end tells them
// (Windows: the message of ERROR_FILE_NOT_FOUND, its full stop and line break cut).
std::string MissingFileReason() {
#ifdef _WIN32
  // The text depends on the language of the system, so it is asked for at run time and not written
  // down here.
  char text[512] = {};
  // The length comes back without the closing zero, and is 0 when the call fails, which gives an
  // empty reason. FORMAT_MESSAGE_IGNORE_INSERTS is needed because no arguments are passed for
  // placeholders in the message.
  DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_FILE_NOT_FOUND,
                     MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  // Takes characters off the end until something other than a line break, blank or full stop is
  // left: a text ending in ".\r\n" loses three. The test for length > 0 comes first because length
  // is unsigned, and length - 1 at 0 would index far outside the buffer.
  while (length > 0 &&
         (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ' || text[length - 1] == '.'))
    --length;
  return std::string(text, length);
#else
  return std::strerror(ENOENT);
#endif
}

// The full dumps, each as its DAT lists it.
Bytes DsFull() { return DsImage(0x20000, 0x9000, 0, 21); }
// 0x3000 bytes of content in 0x8000: trim --dat keeps 12288 of 32768 bytes.
Bytes GbaFull() { return FilledGbaImage(0x3000, 0x8000, 0x00, 22); }
// Content up to 0xA000, which is the 40960 bytes or 40.0 KiB the runs tell for named.nds. The
// folder gets only that head; the full image is what a restore has to give back.
Bytes NamedFull() { return DsImage(0x20000, 0xA000, 0, 23); }
// A copy of DsFull that differs in one byte, so its size and kind fit the DAT's entry and only the
// hashes do not.
Bytes Unknown() {
  Bytes image = DsFull();
  // XOR with a value other than zero changes the byte whatever it was. The offset lies in the
  // data, below 0x9000, so trimming would not cut it away.
  image[0x1000] ^= 0x5A;
  return image;
}

// Lists DsFull and GbaFull. Capitals in the GBA entry's hex and in one attribute name must make no
// difference to the match; the program's own output has the hashes in small letters.
const char* const kAllDat =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile>\n<datafile>\n"
    "<header><name>Both Systems</name><version>1</version></header>\n"
    R"x(<game name="DS Game (Europe)"><rom name="DS Game (Europe).nds" size="131072" crc="b2c85868")x"
    R"x( md5="2d8c2d3892b00fd038ee645646ab5b9a" sha1="ad8bbf99f097b96f186386061f14d08bfefd70b1"/></game>)x"
    "\n"
    R"x(<game name="GBA Game (USA)"><rom name="GBA Game (USA).gba" size="32768" crc="646627A3")x"
    R"x( SHA1="C88369B093997A33A7754573CA53EB4C98B4AB74"/></game>)x"
    "\n</datafile>\n";

// Names outside ASCII in the header, the game and the rom; the DAT in UTF-8.
const char* const kNamesDat =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<datafile>\n"
    "<header><name>Sammlung ゲーム – Ελληνικά</name></header>\n"
    R"x(<game name="ポケモン (Japan)"><rom name="ポケモン Ωmega (Japan).nds" size="131072" crc="a5ce2f4f")x"
    R"x( sha1="1293774edda21aeaab25f5327088780e899ee749"/></game>)x"
    "\n</datafile>\n";

// all.dat in clrmamepro's text form: unquoted and quoted values, a quote escaped in a
// description, blocks and tokens the reader passes over, a resource of no rom.
const char* const kAllText =
    "clrmamepro (\n\tname \"Both Systems\"\n\tdescription \"Both \\\"Systems\\\"\"\n\tversion 1\n"
    "\tcomment \"(not a block)\"\n)\n\n"
    "emulator (\n\tname \"x\"\n)\n\n"
    "game (\n\tname \"DS Game (Europe)\"\n\tdescription \"DS Game (Europe)\"\n\tserial ATGE\n"
    "\trom ( name \"DS Game (Europe).nds\" size 131072 crc B2C85868 md5 2d8c2d3892b00fd038ee645646ab5b9a "
    "sha1 ad8bbf99f097b96f186386061f14d08bfefd70b1 )\n)\n\n"
    "machine ( name \"GBA Game (USA)\" driver ( status good ) "
    "rom ( name \"GBA Game (USA).gba\" size 32768 crc 646627a3 SHA1 C88369B093997A33A7754573CA53EB4C98B4AB74 ) )\n";

// names.dat in the text form, written as UTF-16 (little-endian, with its byte order mark).
const char* const kNamesText =
    "clrmamepro ( name \"Sammlung ゲーム – Ελληνικά\" )\r\n"
    "game ( name \"ポケモン (Japan)\" rom ( name \"ポケモン Ωmega (Japan).nds\" size 131072 crc a5ce2f4f "
    "sha1 1293774edda21aeaab25f5327088780e899ee749 ) )\r\n";

// A header and no game.
const char* const kNoGamesDat =
    "<?xml version=\"1.0\"?>\n<datafile><header><name>Nothing</name><version>2</version></header></datafile>\n";

// The data of the images that several entries match: a trimmed image of 32 KiB.
Bytes ChoiceFull() { return DsImage(0x20000, 0x8000, 0, 31); }

// The DATs of several entries and of a dump's status, in both forms, hashed by Python's
// zlib and hashlib from the fixture's images. choice.dat lists the data of choice.nds
// (trimmed) under two sizes; status.dat a bad dump (ds.nds), two games without a dump
// (one a nodump with a CRC-32 alone), one game as gba.gba (its hex in capitals, which
// the fixdat keeps) and one of two roms, gba.gba as it is and padded to 64 KiB.
const char* const kChoiceDat = R"x(<?xml version="1.0"?>
<datafile>
<header><name>Choice</name><description>Choice</description><version>1</version></header>
<game name="Big"><description>Big</description><rom name="Big.nds" size="262144" crc="9d824b9f" md5="3510fbb28e8600dea623f94a77667055" sha1="3f3739f778804c023e024147d4090f3b309af22f"/></game>
<game name="Small"><description>Small</description><rom name="Small.nds" size="131072" crc="d1be8178" md5="bad3c7193436f1d4e715deb0382b80e9" sha1="20b281dab1e5d8b630f5da31a1c8a05480a5c5a1"/></game>
</datafile>
)x";
// The same two entries as kChoiceDat under another header name, so a run that reads both DATs
// finds four matches and its output shows which DAT was preferred. The sizes stand in quotes here,
// while kAllText has them bare.
const char* const kChoiceText = R"x(clrmamepro (
	name "Choice Text"
	version 1
)
game (
	name "Big"
	description "Big"
	rom ( name "Big.nds" size "262144" crc "9d824b9f" md5 "3510fbb28e8600dea623f94a77667055" sha1 "3f3739f778804c023e024147d4090f3b309af22f" )
)
game (
	name "Small"
	description "Small"
	rom ( name "Small.nds" size "131072" crc "d1be8178" md5 "bad3c7193436f1d4e715deb0382b80e9" sha1 "20b281dab1e5d8b630f5da31a1c8a05480a5c5a1" )
)
)x";
// Of its five games only three count towards "have 1 of 3", as the two nodump entries can never be
// had. No Hash carries the CRC-32 of ds.nds, yet ds.nds must match Bad Dump alone. The game of two
// roms is told as missing with their sizes added: 32768 + 65536 = 98304, or 96.0 KiB. Its name
// needs entities in XML and has to come out as plain characters.
const char* const kStatusDat = R"x(<?xml version="1.0"?>
<datafile>
<header><name>Status</name><description>Status</description><version>3</version></header>
<game name="Bad Dump"><description>Bad Dump (Europe)</description><rom name="Bad Dump.nds" size="131072" crc="b2c85868" md5="2d8c2d3892b00fd038ee645646ab5b9a" sha1="ad8bbf99f097b96f186386061f14d08bfefd70b1" status="baddump"/></game>
<game name="No Dump"><description>No Dump</description><rom name="No Dump.nds" size="131072" status="nodump"/></game>
<game name="No Hash"><description>No Hash</description><rom name="No Hash.nds" size="131072" crc="b2c85868" status="nodump"/></game>
<game name="Never Seen"><description>Never Seen (USA)</description><rom name="Never Seen.gba" size="32768" crc="646627A3" md5="701FE53C6A73BA6DF2A36934650013A7" sha1="C88369B093997A33A7754573CA53EB4C98B4AB74"/></game>
<game name='Tom &amp; "Jerry" &lt;2&gt;'><description>Two roms</description><rom name="a &amp; b.gba" size="32768" crc="646627A3" md5="701FE53C6A73BA6DF2A36934650013A7" sha1="C88369B093997A33A7754573CA53EB4C98B4AB74"/><rom name="b.gba" size="65536" crc="1b5e5dd3" md5="10eb0cca13a800c54e7a0a936e1226a8" sha1="70fce9407ca86e1bf8839e2c15e296283e1629b5"/></game>
</datafile>
)x";
// Lists the same games as kStatusDat. The bad dump is marked by "flags baddump" and the others by
// a status value, and both spellings must be understood. This form has no entities: & and < stand
// as they are, and only the quotes are escaped with a backslash.
const char* const kStatusText = R"x(clrmamepro (
	name "Status"
	version 3
)
game (
	name "Bad Dump"
	description "Bad Dump (Europe)"
	rom ( name "Bad Dump.nds" size "131072" crc "b2c85868" md5 "2d8c2d3892b00fd038ee645646ab5b9a" sha1 "ad8bbf99f097b96f186386061f14d08bfefd70b1" flags baddump )
)
game (
	name "No Dump"
	description "No Dump"
	rom ( name "No Dump.nds" size "131072" status "nodump" )
)
game (
	name "No Hash"
	description "No Hash"
	rom ( name "No Hash.nds" size "131072" crc "b2c85868" status "nodump" )
)
game (
	name "Never Seen"
	description "Never Seen (USA)"
	rom ( name "Never Seen.gba" size "32768" crc "646627A3" md5 "701FE53C6A73BA6DF2A36934650013A7" sha1 "C88369B093997A33A7754573CA53EB4C98B4AB74" )
)
game (
	name "Tom & \"Jerry\" <2>"
	description "Two roms"
	rom ( name "a & b.gba" size "32768" crc "646627A3" md5 "701FE53C6A73BA6DF2A36934650013A7" sha1 "C88369B093997A33A7754573CA53EB4C98B4AB74" )
	rom ( name "b.gba" size "65536" crc "1b5e5dd3" md5 "10eb0cca13a800c54e7a0a936e1226a8" sha1 "70fce9407ca86e1bf8839e2c15e296283e1629b5" )
)
)x";

// Copies by the string's length and not up to a zero byte. This matters for the UTF-16 DAT, where
// half the bytes of each ASCII character are zero.
bool WriteText(const std::string& path, const std::string& text) {
  return WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

// What verify --json says of ds.nds, gba.gba, named.nds and unknown.nds against all.dat
// and names.dat, in either form, found at these paths.
std::string VerifyJson(const std::string& all, const std::string& names) {
  // Compared as text, so the order of keys counts. also_matches is 0 when one entry alone matches
  // and null when there is no match at all. For named.nds the size is the file's 40960, while
  // full_size and the hashes belong to the dump padded with ff. The two paths are put in without
  // escaping, so they must need none in JSON.
  return std::string() +
         R"x({"path":"ds.nds","kind":"nds","size":131072,"action":"verified","match":"exact","fill":null,)x"
         R"x("full_size":131072,"game":"DS Game (Europe)","rom":"DS Game (Europe).nds","dat":"Both Systems",)x"
         R"x("status":null,"crc32":"b2c85868","sha1":"ad8bbf99f097b96f186386061f14d08bfefd70b1","also_matches":0})x"
         "\n"
         R"x({"path":"gba.gba","kind":"gba","size":32768,"action":"verified","match":"exact","fill":null,)x"
         R"x("full_size":32768,"game":"GBA Game (USA)","rom":"GBA Game (USA).gba","dat":"Both Systems",)x"
         R"x("status":null,"crc32":"646627a3","sha1":"c88369b093997a33a7754573ca53eb4c98b4ab74","also_matches":0})x"
         "\n"
         R"x({"path":"named.nds","kind":"nds","size":40960,"action":"verified","match":"trimmed","fill":"ff",)x"
         R"x("full_size":131072,"game":"ポケモン (Japan)","rom":"ポケモン Ωmega (Japan).nds",)x"
         R"x("dat":"Sammlung ゲーム – Ελληνικά","status":null,"crc32":"a5ce2f4f",)x"
         R"x("sha1":"1293774edda21aeaab25f5327088780e899ee749","also_matches":0})x"
         "\n"
         R"x({"path":"unknown.nds","kind":"nds","size":131072,"action":"unknown","match":null,"fill":null,)x"
         R"x("full_size":null,"game":null,"rom":null,"dat":null,"status":null,"crc32":"6d0b9d7a",)x"
         R"x("sha1":"3836c5c0314ffb0579b6a683095bc4897ebad24d","also_matches":null})x"
         "\n"
         R"x({"summary":{"command":"verify","images":4,"verified":3,"unknown":1,"skipped":0,"failed":0,)x"
         R"x("exit_status":1,"dats":[{"name":"Both Systems","version":"1","games":2,"path":")x" +
         all + R"x("},{"name":"Sammlung ゲーム – Ελληνικά","version":null,"games":1,"path":")x" + names +
         R"x("}]}})x"
         "\n";
}

}  // namespace

// Returns false as soon as one folder or file cannot be made; a caller has to check this, since
// the runs would otherwise fail for reasons that have nothing to do with the program.
bool WriteDatFixtures(const ScratchFolder& folder) {
  // A folder of DATs in both forms, nested, beside files that are no DAT.
  std::error_code error;
  // The folders come before the writes that put files in them. Folders that already exist are no
  // error.
  std::filesystem::create_directories(folder / "dats/1/deep", error);
  // Stays empty for the run that names a folder without a DAT and has to be refused.
  std::filesystem::create_directories(folder / "dats/0-empty", error);
  // Of the files under dats only deep/all.xml and 2.DAT are to be read. names.txt and 3.dat.bak
  // hold valid DATs, so reading them by mistake would show as extra DAT lines in the output.
  // all.xml holds the clrmamepro form, so the form has to be told from the content and not from
  // the extension. Small.nds and choice-full.nds are the same bytes under two names, which shows
  // what the file name alone decides.
  return !error && WriteText(folder / "all.dat", kAllDat) && WriteText(folder / "names.dat", kNamesDat) &&
         WriteText(folder / "all-text.dat", kAllText) &&
         WriteText(folder / "names-text.dat", Utf16(kNamesText, false, true)) &&
         WriteText(folder / "nogames.dat", kNoGamesDat) && WriteText(folder / "dats/1/deep/all.xml", kAllText) &&
         WriteText(folder / "dats/1/names.txt", kNamesDat) && WriteText(folder / "dats/2.DAT", kNamesDat) &&
         WriteText(folder / "dats/3.dat.bak", kAllDat) && WriteFileBytes(folder / "ds.nds", DsFull()) &&
         WriteFileBytes(folder / "gba.gba", GbaFull()) &&
         WriteFileBytes(folder / "named.nds", Head(NamedFull(), 0xA000)) &&
         WriteFileBytes(folder / "unknown.nds", Unknown()) &&
         WriteFileBytes(folder / "choice.nds", Head(ChoiceFull(), 0x8000)) &&
         WriteFileBytes(folder / "Small.nds", ChoiceFull()) &&
         WriteFileBytes(folder / "choice-full.nds", ChoiceFull()) && WriteText(folder / "choice.dat", kChoiceDat) &&
         WriteText(folder / "choice-text.dat", kChoiceText) && WriteText(folder / "status.dat", kStatusDat) &&
         WriteText(folder / "status-text.dat", kStatusText);
}

// Each run has a label, the arguments, the exit status, the output and the error output. The
// status is 0 when each image was dealt with, 1 when one was unknown, skipped or failed, and 2
// when the command or a DAT is refused, in which case the output is empty. Missing games do not
// change it: verify --missing ends with 0.
const std::vector<DatRun>& DatRuns() {
  // Keep the order. restore --dat reads ds_Trim.nds and gba_Trim.gba, which trim --dat makes;
  // Small_Trim.nds likewise comes from the choice.dat trim, and fix.dat from the --fixdat run.
  // named.nds is read at 40.0 KiB until restore -i pads it to 128.0 KiB, so runs that expect the
  // short file have to come earlier. The totals leave out images that were not done: trim sums
  // 131072 + 32768 = 163840 and keeps 36864 + 12288 = 49152, which saves 114688.
  static const std::vector<DatRun> runs = {
      {"verify, JSON",
       {"verify", "--json", "--dat", "all.dat", "--dat", "names.dat", "ds.nds", "gba.gba", "named.nds", "unknown.nds"},
       1,
       VerifyJson("all.dat", "names.dat"),
       ""},
      {"verify, text",
       {"verify", "--dat", "names.dat", "--dat", "all.dat", "named.nds", "ds.nds"},
       0,
       R"x(verified    40.0 KiB  trimmed: ff fill to 128.0 KiB       named.nds: "ポケモン (Japan)" )x"
       R"x((Sammlung ゲーム – Ελληνικά), rom "ポケモン Ωmega (Japan).nds")x"
       "\n"
       R"x(verified   128.0 KiB  as it is                            ds.nds: "DS Game (Europe)" (Both Systems), rom "DS Game (Europe).nds")x"
       "\n"
       "DAT: Sammlung ゲーム – Ελληνικά: 1 game\n"
       "DAT: Both Systems (1): 2 games\n"
       "2 images (2 verified)\n",
       ""},
      // The text DATs list what the XML ones do: the same lines.
      {"verify, JSON, clrmamepro DATs",
       {"verify", "--json", "--dat", "all-text.dat", "--dat", "names-text.dat", "ds.nds", "gba.gba", "named.nds",
        "unknown.nds"},
       1,
       VerifyJson("all-text.dat", "names-text.dat"),
       ""},
      // By name below the folder: dats/1/deep/all.xml, then dats/2.DAT.
      {"verify --dat DIR",
       {"verify", "--dat", "dats", "named.nds", "ds.nds"},
       0,
       R"x(verified    40.0 KiB  trimmed: ff fill to 128.0 KiB       named.nds: "ポケモン (Japan)" )x"
       R"x((Sammlung ゲーム – Ελληνικά), rom "ポケモン Ωmega (Japan).nds")x"
       "\n"
       R"x(verified   128.0 KiB  as it is                            ds.nds: "DS Game (Europe)" (Both Systems), rom "DS Game (Europe).nds")x"
       "\n"
       "DAT: Both Systems (1): 2 games\n"
       "DAT: Sammlung ゲーム – Ελληνικά: 1 game\n"
       "2 images (2 verified)\n",
       ""},
      {"verify --dat DIR holding no DAT",
       {"verify", "--dat", "all.dat", "--dat", "dats/0-empty", "ds.nds"},
       2,
       "",
       "romtrim: dats/0-empty: the folder holds no .dat or .xml file\n"},
      {"verify, a DAT of no games",
       {"verify", "--dat", "nogames.dat", "ds.nds"},
       1,
       "unknown    128.0 KiB                                      ds.nds\n"
       "DAT: Nothing (2): 0 games\n"
       "1 image (1 unknown)\n",
       "romtrim: nogames.dat: the DAT lists no games\n"},
      {"verify, a missing DAT",
       {"verify", "--dat", "all.dat", "--dat", "none.dat", "ds.nds"},
       2,
       "",
       "romtrim: none.dat: the DAT could not be read: " + MissingFileReason() + "\n"},
      // named.nds is in names.dat alone: not in the DAT given.
      {"trim --dat",
       {"trim", "--json", "--dat", "all.dat", "ds.nds", "gba.gba", "unknown.nds", "named.nds"},
       1,
       R"x({"path":"ds.nds","kind":"nds","size":131072,"kept":36864,"action":"trimmed","output":"ds_Trim.nds",)x"
       R"x("cloned":false})x"
       "\n"
       R"x({"path":"gba.gba","kind":"gba","size":32768,"kept":12288,"action":"trimmed","output":"gba_Trim.gba",)x"
       R"x("cloned":false})x"
       "\n"
       R"x({"path":"unknown.nds","kind":"nds","size":131072,"kept":null,"action":"skipped",)x"
       R"x("reason":"not in the DAT"})x"
       "\n"
       R"x({"path":"named.nds","kind":"nds","size":40960,"kept":null,"action":"skipped",)x"
       R"x("reason":"not in the DAT"})x"
       "\n"
       R"x({"summary":{"command":"trim","images":4,"trimmed":2,"would_trim":0,"already_trimmed":0,"skipped":2,)x"
       R"x("failed":0,"size":163840,"kept":49152,"saved":114688,"exit_status":1,"up_to_date":0}})x"
       "\n",
       "romtrim: unknown.nds: skipped: not in the DAT\n"
       "romtrim: named.nds: skipped: not in the DAT\n"},
      {"restore --dat",
       {"restore", "--json", "--dat", "all.dat", "--dat", "names.dat", "ds_Trim.nds", "gba_Trim.gba", "named.nds",
        "unknown.nds"},
       1,
       R"x({"path":"ds_Trim.nds","kind":"nds","size":36864,"padded":131072,"action":"restored",)x"
       R"x("output":"ds_Trim_Restored.nds","cloned":false})x"
       "\n"
       R"x({"path":"gba_Trim.gba","kind":"gba","size":12288,"padded":32768,"action":"restored",)x"
       R"x("output":"gba_Trim_Restored.gba","cloned":false})x"
       "\n"
       R"x({"path":"named.nds","kind":"nds","size":40960,"padded":131072,"action":"restored",)x"
       R"x("output":"named_Restored.nds","cloned":false})x"
       "\n"
       R"x({"path":"unknown.nds","kind":"nds","size":131072,"padded":null,"action":"failed",)x"
       R"x("reason":"not in the DAT"})x"
       "\n"
       R"x({"summary":{"command":"restore","images":4,"restored":3,"would_restore":0,"already_full":0,)x"
       R"x("skipped":0,"failed":1,"size":90112,"padded":294912,"added":204800,"exit_status":1,"up_to_date":0}})x"
       "\n",
       "romtrim: unknown.nds: not in the DAT\n"},
      {"restore --dat -i, text",
       {"restore", "-i", "--dat", "names.dat", "named.nds"},
       0,
       "restored           40.0 KiB -> 128.0 KiB   added 88.0 KiB    named.nds\n"
       "1 image (1 restored): 40.0 KiB -> 128.0 KiB, added 88.0 KiB\n",
       ""},
      // Several entries: the one named as the file, then the first DAT's, then the
      // DAT's first; the others counted.
      {"verify, several entries",
       {"verify", "--dat", "choice.dat", "--dat", "choice-text.dat", "choice.nds", "Small.nds"},
       0,
       R"x(verified    32.0 KiB  trimmed: ff fill to 256.0 KiB       choice.nds: "Big" (Choice), rom "Big.nds", )x"
       R"x(and 3 other entries)x"
       "\n"
       R"x(verified   128.0 KiB  as it is                            Small.nds: "Small" (Choice), rom "Small.nds", )x"
       R"x(and 3 other entries)x"
       "\n"
       "DAT: Choice (1): 2 games\n"
       "DAT: Choice Text (1): 2 games\n"
       "2 images (2 verified)\n",
       ""},
      {"verify, several entries, the second DAT first",
       {"verify", "--json", "--dat", "choice-text.dat", "--dat", "choice.dat", "choice-full.nds"},
       0,
       R"x({"path":"choice-full.nds","kind":"nds","size":131072,"action":"verified","match":"trimmed","fill":"ff",)x"
       R"x("full_size":262144,"game":"Big","rom":"Big.nds","dat":"Choice Text","status":null,"crc32":"9d824b9f",)x"
       R"x("sha1":"3f3739f778804c023e024147d4090f3b309af22f","also_matches":3})x"
       "\n"
       R"x({"summary":{"command":"verify","images":1,"verified":1,"unknown":0,"skipped":0,"failed":0,)x"
       R"x("exit_status":0,"dats":[{"name":"Choice Text","version":"1","games":2,"path":"choice-text.dat"},)x"
       R"x({"name":"Choice","version":"1","games":2,"path":"choice.dat"}]}})x"
       "\n",
       ""},
      // The trim --dat guard asks what restore --dat would choose: named as neither
      // entry, the trimmed image would restore to two dumps.
      {"trim --dat, entries that restore differently",
       {"trim", "--dat", "choice.dat", "choice-full.nds", "Small.nds"},
       1,
       "trimmed           128.0 KiB -> 32.0 KiB    saved 96.0 KiB    Small.nds\n"
       "2 images (1 trimmed, 1 skipped): 128.0 KiB -> 32.0 KiB, saved 96.0 KiB\n",
       "romtrim: choice-full.nds: skipped: matches 2 DAT entries that restore differently: Big (256.0 KiB, ff), "
       "Small (128.0 KiB, ff)\n"},
      {"restore --dat, entries that restore differently",
       {"restore", "--dat", "choice-text.dat", "choice.nds", "Small_Trim.nds"},
       1,
       "restored           32.0 KiB -> 128.0 KiB   added 96.0 KiB    Small_Trim.nds\n"
       "2 images (1 restored, 1 failed): 32.0 KiB -> 128.0 KiB, added 96.0 KiB\n",
       "romtrim: choice.nds: matches 2 DAT entries that restore differently: Big (256.0 KiB, ff), "
       "Small (128.0 KiB, ff)\n"},
      // A bad dump is told; a nodump with no hash, or with a CRC-32 alone, is never a match.
      {"verify --missing, text",
       {"verify", "--missing", "--dat", "status.dat", "ds.nds"},
       0,
       R"x(verified   128.0 KiB  as it is                            ds.nds: "Bad Dump" (Status), rom "Bad Dump.nds" )x"
       R"x((a bad dump in the DAT))x"
       "\n"
       R"x(missing     32.0 KiB                                      "Never Seen" (Status))x"
       "\n"
       R"x(missing     96.0 KiB                                      "Tom & "Jerry" <2>" (Status))x"
       "\n"
       "DAT: Status (3): 5 games, have 1 of 3\n"
       "1 image (1 verified)\n",
       ""},
      {"verify --missing --fixdat, JSON, clrmamepro DAT",
       {"verify", "--json", "--missing", "--fixdat", "fix.dat", "--dat", "status-text.dat", "ds.nds"},
       0,
       R"x({"path":"ds.nds","kind":"nds","size":131072,"action":"verified","match":"exact","fill":null,)x"
       R"x("full_size":131072,"game":"Bad Dump","rom":"Bad Dump.nds","dat":"Status","status":"baddump",)x"
       R"x("crc32":"b2c85868","sha1":"ad8bbf99f097b96f186386061f14d08bfefd70b1","also_matches":0})x"
       "\n"
       R"x({"missing":{"game":"Never Seen","dat":"Status","size":32768}})x"
       "\n"
       R"x({"missing":{"game":"Tom & \"Jerry\" <2>","dat":"Status","size":98304}})x"
       "\n"
       R"x({"summary":{"command":"verify","images":1,"verified":1,"unknown":0,"skipped":0,"failed":0,)x"
       R"x("exit_status":0,"dats":[{"name":"Status","version":"3","games":5,"path":"status-text.dat",)x"
       R"x("have":1,"of":3}]}})x"
       "\n",
       ""},
      // The fixdat is a DAT: the games it lists are those gba.gba is (as it is, and
      // padded to 64 KiB).
      {"verify with the fixdat",
       {"verify", "--dat", "fix.dat", "gba.gba"},
       0,
       R"x(verified    32.0 KiB  as it is                            gba.gba: "Never Seen" (Status (missing)), )x"
       R"x(rom "Never Seen.gba", and 2 other entries)x"
       "\n"
       "DAT: Status (missing) (3): 2 games\n"
       "1 image (1 verified)\n",
       ""},
      {"verify --fixdat over a DAT it reads",
       {"verify", "--dat", "choice.dat", "--dat", "fix.dat", "--fixdat", "fix.dat", "ds.nds"},
       2,
       "",
       "romtrim: fix.dat: --fixdat would write over a DAT it reads\n"},
  };
  // The list is built once, on the first call, and lives to the end of the program, so callers may
  // hold on to the reference.
  return runs;
}

// The state of the folder after the whole list of runs, not after a single one. It covers inputs
// as well as outputs, because commands without -i must leave their inputs as they were.
std::vector<std::pair<std::string, Bytes>> DatRunOutputs() {
  // named.nds is full here, though it was written trimmed, because restore -i padded it in place;
  // named_Restored.nds has the same bytes from the run before. ds_Trim.nds is 0x9000 = 36864
  // bytes, the "kept" of the trim run. choice.nds and choice-full.nds are unchanged, as the runs
  // that would have restored or trimmed them are refused.
  return {
      {"ds.nds", DsFull()},
      {"ds_Trim.nds", Head(DsFull(), 0x9000)},
      {"gba_Trim.gba", Head(GbaFull(), 0x3000)},
      {"ds_Trim_Restored.nds", DsFull()},
      {"gba_Trim_Restored.gba", GbaFull()},
      {"named_Restored.nds", NamedFull()},
      {"named.nds", NamedFull()},
      {"unknown.nds", Unknown()},
      {"choice.nds", Head(ChoiceFull(), 0x8000)},
      {"choice-full.nds", ChoiceFull()},
      {"Small_Trim.nds", Head(ChoiceFull(), 0x8000)},
      {"Small_Trim_Restored.nds", ChoiceFull()},
  };
}

// The outputs those refused runs would have made. Their content matches two entries that restore
// to different sizes, 256.0 and 128.0 KiB, and neither file is named as one of the entries, so
// there is no ground to choose. Small.nds has the same bytes as choice-full.nds but is trimmed,
// because its name settles which entry it is.
std::vector<std::string> DatRunRefusals() { return {"choice_Restored.nds", "choice-full_Trim.nds"}; }

// Each text is to be saved as bad.dat, since the expected errors carry that name. Where a position
// is told, it is line and column counted from 1.
const std::vector<BrokenDat>& BrokenDats() {
  // Columns count characters and not bytes. In the case with Windows line ends <game name="ゲーム">
  // takes 17 columns, so the rom is at 18; counted in UTF-8 bytes it would be at 24. A tab is one
  // column, which puts the open quote of "Broken at 2:7. A faulty value is reported at the start
  // of its rom, not at the value. The binary case gives its length of 6 because a plain literal
  // would end at the first zero byte. In the last case the g after \xBF is no hex digit; a letter
  // from a to f there would become part of the escape.
  static const std::vector<BrokenDat> dats = {
      {"<datafile>\n<game name=\"a\">\n  <rom name=\"a\" size=\"1\"\n</datafile>\n",
       "romtrim: bad.dat:4:1: the DAT is not valid XML: Error parsing start element tag\n"},
      {"<datafile>\n<game name=\"a\"><rom name=\"a\" size=\"1\" crc=\"12345\"/></game>\n</datafile>\n",
       "romtrim: bad.dat:2:16: the rom's crc is not 8 hex digits\n"},
      {"<datafile>\n<game name=\"a\">\n<rom name=\"a\" size=\"1k\" crc=\"cbf43926\"/></game></datafile>\n",
       "romtrim: bad.dat:3:1: the rom's size is not a number of bytes\n"},
      {"", "romtrim: bad.dat: the DAT is empty\n"},
      {"\xEF\xBB\xBF \r\n\t", "romtrim: bad.dat: the DAT is empty\n"},
      // After names outside ASCII (columns count characters), with Windows line ends.
      {"<datafile>\r\n<game name=\"ゲーム\"><rom name=\"Ωmega\" size=\"1\" crc=\"cbf43926\" "
       "sha1=\"xyz\"/>\r\n</game></datafile>\r\n",
       "romtrim: bad.dat:2:18: the rom's sha1 is not 40 hex digits\n"},
      {"<datafile><game name=\"ポケモン\"></gmae></datafile>",
       "romtrim: bad.dat:1:31: the DAT is not valid XML: Start-end tags mismatch\n"},
      // Neither form, by content: a word not followed by "(", JSON, a binary file.
      {"hello world\n", "romtrim: bad.dat: the DAT is neither Logiqx XML nor a clrmamepro DAT\n"},
      {"{\"datafile\": []}", "romtrim: bad.dat: the DAT is neither Logiqx XML nor a clrmamepro DAT\n"},
      {std::string("PK\x03\x04\0\0", 6), "romtrim: bad.dat: the DAT is neither Logiqx XML nor a clrmamepro DAT\n"},
      // clrmamepro's text form.
      {"clrmamepro (\n\tname \"Broken\n)\n", "romtrim: bad.dat:2:7: a quoted text is not closed on its line\n"},
      {"clrmamepro ( name x )\n\ngame (\n\tname a\n\trom ( name a size 1 crc cbf43926 )\n",
       "romtrim: bad.dat:3:1: the \"game\" block is not closed\n"},
      {"game ( name a )\n  )\n", "romtrim: bad.dat:2:3: a \")\" closes no block\n"},
      {"game ( name a ( rom ) )\n", "romtrim: bad.dat:1:15: a \"(\" has no name before it\n"},
      {"game ( \"name\" a )\n", "romtrim: bad.dat:1:8: a quoted text stands where a name should\n"},
      {"game ( name", "romtrim: bad.dat:1:8: \"name\" has no value\n"},
      {"game ( name \"ゲーム\" rom ( name \"Ωmega\" size 1 crc 12345 ) )\n",
       "romtrim: bad.dat:1:19: the rom's crc is not 8 hex digits\n"},
      {"game ( name a\r\n\trom ( name a size 1k crc cbf43926 )\r\n)\r\n",
       "romtrim: bad.dat:2:2: the rom's size is not a number of bytes\n"},
      {"game ( name a rom ( name a size 1 crc cbf43926 sha1 xyz ) )",
       "romtrim: bad.dat:1:15: the rom's sha1 is not 40 hex digits\n"},
      // UTF-16, with a byte order mark and without, counted in characters.
      {Utf16("game ( name \"ゲーム\" )\ngame ( name \"Ωmega\" rom ( crc 1 size 1 ) )\n", false, true),
       "romtrim: bad.dat:2:21: the rom's crc is not 8 hex digits\n"},
      {Utf16("game ( name \"ゲーム\" )\ngame ( name \"Ωmega\" rom ( crc 1 size 1 ) )\n", true, true),
       "romtrim: bad.dat:2:21: the rom's crc is not 8 hex digits\n"},
      {Utf16("game ( name \"ゲーム\" )\ngame ( name \"Ωmega\" rom ( crc 1 size 1 ) )\n", false, false),
       "romtrim: bad.dat:2:21: the rom's crc is not 8 hex digits\n"},
      // UTF-8 with its byte order mark, which is no column.
      {"\xEF\xBB\xBFgame ( name \"Ωmega\" \"x\" )",
       "romtrim: bad.dat:1:21: a quoted text stands where a name should\n"},
  };
  return dats;
}
