// verify's report: per image the rom it is (its game, the form it matched in, the fill
// and full size of a trimmed image), as a text line or a JSON object.
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "cli/report/JsonLine.h"
#include "cli/report/JsonPath.h"
#include "cli/report/Report.h"
#include "cli/run/HumanSize.h"
#include "dat/DatFile.h"
#include "files/system/ConsoleText.h"
#include "files/system/PathText.h"

using namespace romtrim;

using Json = nlohmann::ordered_json;

namespace {

// Just two fills are told apart: any value but 0x00 is named "ff".
std::string FillName(uint8_t fill) { return fill == 0x00 ? "00" : "ff"; }

// An exact match and a trimmed one are described; without a match the text is empty, which leaves
// the column blank. A trimmed image with fill 0x00 and a full size of 262144 reads "trimmed: 00
// fill to 256.0 KiB".
std::string MatchedFormText(const ImageResult& result) {
  const DatFields& dat = result.dat;
  if (dat.form == DatForm::Exact) return "as it is";
  if (dat.form == DatForm::Trimmed) return "trimmed: " + FillName(dat.fill) + " fill to " + HumanSize(dat.fullSize);
  return "";
}

// Null means that the value is not known or does not apply. A known text is kept as a string even
// when it is empty.
Json TextOrNull(bool known, const std::string& text) { return known ? Json(text) : Json(nullptr); }

std::string Games(size_t games) { return std::to_string(games) + (games == 1 ? " game" : " games"); }

// An unknown DS image's secure area, and which DAT may list it.
std::string SecureAreaHint(const DatFields& dat) {
  // Any other state gives an empty hint, which the callers take as nothing to tell.
  if (dat.secureArea != "encrypted" && dat.secureArea != "decrypted") return "";
  return "a DAT of " + dat.secureArea + " dumps may list it";
}

// For text output only: the JSON summary keeps a missing name as null and gives the path in its
// own field.
std::string DatName(const DatHeader& dat) { return dat.name.empty() ? dat.path : dat.name; }

// Of the games of each DAT that list a dump: how many an image verified, of how many.
struct Have {
  size_t have = 0, of = 0;
};

// The result has one entry per DAT header, in the same order, so callers may index it as they
// index the headers. Without a list of games the entries stay at 0 of 0.
std::vector<Have> HaveOfEach(const CliOptions& options, const std::vector<bool>& had) {
  std::vector<Have> each(options.datHeaders ? options.datHeaders->size() : 0);
  if (!options.datGames) return each;
  for (size_t id = 0; id < options.datGames->size(); ++id) {
    // A game's dat is used as an index into the headers, so both lists must come from the same set
    // of DATs.
    Have& dat = each[(*options.datGames)[id].dat];
    ++dat.of;
    // had is empty until a first image is verified, hence the range test: a game beyond its end
    // counts as not had.
    if (id < had.size() && had[id]) ++dat.have;
  }
  return each;
}

// "DAT: NAME (VERSION): N games", the file's path when the DAT has no name; with
// --missing or --fixdat, ", have N of M".
std::string DatLine(const DatHeader& dat, const Have* have) {
  std::string line = "DAT: " + DatName(dat);
  if (!dat.version.empty()) line += " (" + dat.version + ")";
  line += ": " + Games(dat.games);
  // The two totals have different sources: the number of games before this is the header's own,
  // while "of" counts the entries of the game list. They need not be equal.
  if (have) line += ", have " + std::to_string(have->have) + " of " + std::to_string(have->of);
  return line;
}

// Without headers the result is an empty array, not null. When have is given it must be as long as
// headers, since both are read at the same index.
Json DatsJson(const std::vector<DatHeader>* headers, const std::vector<Have>* have) {
  Json dats = Json::array();
  for (size_t i = 0; headers && i < headers->size(); ++i) {
    const DatHeader& header = (*headers)[i];
    Json dat;
    dat["name"] = TextOrNull(!header.name.empty(), header.name);
    dat["version"] = TextOrNull(!header.version.empty(), header.version);
    dat["games"] = header.games;
    AddPath(dat, "path", header.path);
    if (have) {
      dat["have"] = (*have)[i].have;
      dat["of"] = (*have)[i].of;
    }
    dats.push_back(dat);
  }
  return dats;
}

// Sums the roms of a game. The sizes are decimal text, and strtoull gives 0 for text that does not
// start with a number, so a rom without a size adds nothing.
uint64_t GameSize(const DatGame& game) {
  uint64_t size = 0;
  for (const RomFields& rom : game.roms) size += std::strtoull(rom.size.c_str(), nullptr, 10);
  return size;
}

}  // namespace

// Marks the games that a verified image stands for. It has to see the results before VerifySummary
// runs, because the missing lines and the "have" counts are read from these marks.
void Report::NoteGames(const ImageResult& result) {
  if (!m_options.datGames || result.action != Action::Verified) return;
  // After the first verified image the size is already right, and the marks made so far are kept.
  m_had.resize(m_options.datGames->size());
  // One image may match entries of several games, and each is marked. Two images of the same dump
  // set the same mark, so the game is counted once.
  for (uint32_t id : result.dat.gameIds)
    if (id < m_had.size()) m_had[id] = true;
}

void Report::VerifyTextLine(const ImageResult& result, std::string& out) const {
  if (m_options.quiet || result.action == Action::Failed || result.action == Action::Skipped) return;
  // The line is put together raw and passed through PrintablePath as a whole at the end, so the
  // names from the DAT are treated like the path.
  std::string line = result.path;
  if (result.action == Action::Verified) {
    const DatFields& dat = result.dat;
    line += ": \"" + dat.game + "\"";
    if (!dat.dat.empty()) line += " (" + dat.dat + ")";
    line += ", rom \"" + dat.rom + "\"";
    if (dat.status == "baddump")
      line += " (a bad dump in the DAT)";
    else if (!dat.status.empty())
      line += ", status " + dat.status;
    // The entry named in the line is not counted here: an image that matches 3 entries has
    // alsoMatches 2 and reads ", and 2 other entries".
    if (dat.alsoMatches > 0)
      line += ", and " + std::to_string(dat.alsoMatches) + (dat.alsoMatches == 1 ? " other entry" : " other entries");
  }
  const std::string hint = SecureAreaHint(result.dat);
  if (result.action == Action::Unknown && !hint.empty())
    line += ": its secure area is " + result.dat.secureArea + " (" + hint + ")";
  AppendText(out, "%-9s %10s  %-34s  %s\n", ActionName(result.action), HumanSize(result.size.value_or(0)).c_str(),
             MatchedFormText(result).c_str(), PrintablePath(line).c_str());
}

void Report::VerifyJsonLine(const ImageResult& result, std::string& out) const {
  const DatFields& dat = result.dat;
  // A look-up may have been made without finding a rom. The hashes below depend on verified alone,
  // so an unknown image still gives its crc32 and sha1 while game, rom and dat are null.
  const bool found = result.verified && dat.form != DatForm::None;
  Json line;
  AddPath(line, "path", result.path);
  AddEntryPaths(line, result);
  line["kind"] = result.kind ? Json(*result.kind == ImageKind::Nds ? "nds" : "gba") : Json(nullptr);
  line["size"] = result.size ? Json(*result.size) : Json(nullptr);
  line["action"] = ActionName(result.action);
  if (result.action == Action::Failed || result.action == Action::Skipped) line["reason"] = result.reason;
  line["match"] = found ? Json(dat.form == DatForm::Exact ? "exact" : "trimmed") : Json(nullptr);
  // An exact match has no fill, because nothing has to be added to reach the dump.
  line["fill"] = found && dat.form == DatForm::Trimmed ? Json(FillName(dat.fill)) : Json(nullptr);
  line["full_size"] = found ? Json(dat.fullSize) : Json(nullptr);
  line["game"] = TextOrNull(found, dat.game);
  line["rom"] = TextOrNull(found, dat.rom);
  line["dat"] = TextOrNull(found, dat.dat);
  line["status"] = TextOrNull(found && !dat.status.empty(), dat.status);
  line["crc32"] = TextOrNull(result.verified, Crc32Hex(dat.crc32));
  line["sha1"] = TextOrNull(result.verified, dat.sha1);
  line["also_matches"] = found ? Json(dat.alsoMatches) : Json(nullptr);
  // Homebrew (no secure area) has no DAT of another kind to be in: nothing is told.
  const std::string hint = SecureAreaHint(dat);
  if (!hint.empty()) {
    line["secure_area"] = dat.secureArea;
    line["hint"] = hint;
  }
  AppendJsonLine(line, out);
}

// verify --missing: each game that lists a dump and that no image verified, in the
// order of the DATs.
void Report::MissingLines() {
  if (!m_options.missing || !m_options.datGames || !m_options.datHeaders) return;
  for (size_t id = 0; id < m_options.datGames->size(); ++id) {
    // With no image verified m_had is empty, and every game is listed as missing.
    if (id < m_had.size() && m_had[id]) continue;
    const DatGame& game = (*m_options.datGames)[id];
    const DatHeader& header = (*m_options.datHeaders)[game.dat];
    // Quiet silences the text form only; the JSON lines are written regardless.
    if (m_options.json) {
      Json missing;
      missing["game"] = game.name;
      missing["dat"] = TextOrNull(!header.name.empty(), header.name);
      missing["size"] = GameSize(game);
      PutJsonLine(Json{{"missing", missing}});
    } else if (!m_options.quiet) {
      // The widths are those of VerifyTextLine, with the form column left blank, so missing games
      // line up under the images.
      PrintText(stdout, "%-9s %10s  %-34s  %s\n", "missing", HumanSize(GameSize(game)).c_str(), "",
                PrintablePath("\"" + game.name + "\" (" + DatName(header) + ")").c_str());
    }
  }
}

// The missing games are written first, so the summary closes the output in both forms.
void Report::VerifySummary(const Tally& tally) {
  MissingLines();
  // Without a game list nothing was counted, and the "have" figures are left out instead of being
  // shown as 0 of 0.
  const bool counted = m_options.datGames != nullptr;
  const std::vector<Have> have = HaveOfEach(m_options, m_had);
  if (m_options.json) {
    Json summary;
    summary["command"] = "verify";
    summary["images"] = tally.Images();
    // All four actions are written here, at zero too, so a reader of the JSON finds the same keys
    // after each run. The text form below leaves the zeros out.
    for (Action action : {Action::Verified, Action::Unknown, Action::Skipped, Action::Failed})
      summary[ActionName(action)] = tally.Count(action);
    summary["exit_status"] = tally.ExitStatus();
    summary["dats"] = DatsJson(m_options.datHeaders, counted ? &have : nullptr);
    PutJsonLine(Json{{"summary", summary}});
  } else if (!m_options.quiet) {
    for (size_t i = 0; m_options.datHeaders && i < m_options.datHeaders->size(); ++i)
      PutText(stdout, PrintablePath(DatLine((*m_options.datHeaders)[i], counted ? &have[i] : nullptr)) + "\n");
    std::string counts;
    for (Action action : {Action::Verified, Action::Unknown, Action::Skipped, Action::Failed}) {
      if (tally.Count(action) == 0) continue;
      counts += (counts.empty() ? "" : ", ") + std::to_string(tally.Count(action)) + " " + ActionName(action);
    }
    PrintText(stdout, "%u image%s (%s)\n", tally.Images(), tally.Images() == 1 ? "" : "s", counts.c_str());
  }
}
