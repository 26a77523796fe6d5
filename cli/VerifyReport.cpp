// verify's report: per image the rom it is (its game, the form it matched in, the fill
// and full size of a trimmed image), as a text line or a JSON object.
#include <nlohmann/json.hpp>

#include "cli/ConsoleText.h"
#include "cli/DatFile.h"
#include "cli/JsonPath.h"
#include "cli/PathText.h"
#include "cli/Report.h"

using namespace romtrim;

using Json = nlohmann::ordered_json;

namespace {

// Both callers ask only for a match in the trimmed form. Any fill but 0x00 reads as "ff".
std::string FillName(uint8_t fill) { return fill == 0x00 ? "00" : "ff"; }

// Empty for an image without a match; the text line still pads that column, so the paths stay
// aligned.
std::string MatchedFormText(const ImageResult& result) {
  const DatFields& dat = result.dat;
  if (dat.form == DatForm::Exact) return "as it is";
  if (dat.form == DatForm::Trimmed) return "trimmed: " + FillName(dat.fill) + " fill to " + HumanSize(dat.fullSize);
  return "";
}

// The flag decides, not the text: a known but empty text is written as "" and only an unknown one
// as null.
Json TextOrNull(bool known, const std::string& text) { return known ? Json(text) : Json(nullptr); }

// An indent of -1 keeps each object on a single line, so the output can be read line by line. With
// the replace handler, bytes that are not valid UTF-8 become U+FFFD; the default handler would
// throw.
void Print(const Json& line) {
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  PutText(stdout, text + "\n");
}

std::string Games(size_t games) { return std::to_string(games) + (games == 1 ? " game" : " games"); }

// "DAT: NAME (VERSION): N games", the file's path when the DAT has no name.
std::string DatLine(const DatHeader& dat) {
  std::string line = "DAT: " + (dat.name.empty() ? dat.path : dat.name);
  if (!dat.version.empty()) line += " (" + dat.version + ")";
  return line + ": " + Games(dat.games);
}

// Without headers the loop walks an empty vector, so the result is [] and not null.
Json DatsJson(const std::vector<DatHeader>* headers) {
  Json dats = Json::array();
  for (const DatHeader& header : headers ? *headers : std::vector<DatHeader>()) {
    Json dat;
    dat["name"] = TextOrNull(!header.name.empty(), header.name);
    dat["version"] = TextOrNull(!header.version.empty(), header.version);
    dat["games"] = header.games;
    AddPath(dat, "path", header.path);
    dats.push_back(dat);
  }
  return dats;
}

}  // namespace

void Report::VerifyTextLine(const ImageResult& result) {
  if (m_options.quiet || result.action == Action::Failed || result.action == Action::Skipped) return;
  std::string line = result.path;
  // The whole line goes through PrintablePath below, so the game and DAT names get the same
  // treatment as the path.
  if (result.action == Action::Verified) {
    line += ": \"" + result.dat.game + "\"";
    if (!result.dat.dat.empty()) line += " (" + result.dat.dat + ")";
    if (!result.dat.status.empty()) line += ", status " + result.dat.status;
  }
  PrintText(stdout, "%-9s %10s  %-34s  %s\n", ActionName(result.action), HumanSize(result.size.value_or(0)).c_str(),
            MatchedFormText(result).c_str(), PrintablePath(line).c_str());
}

// Every line has the same keys, with null where nothing is known; only "reason" comes and goes,
// with a failure or a skip.
void Report::VerifyJsonLine(const ImageResult& result) {
  const DatFields& dat = result.dat;
  const bool found = result.verified && dat.form != DatForm::None;
  Json line;
  AddPath(line, "path", result.path);
  line["kind"] = result.kind ? Json(*result.kind == ImageKind::Nds ? "nds" : "gba") : Json(nullptr);
  line["size"] = result.size ? Json(*result.size) : Json(nullptr);
  line["action"] = ActionName(result.action);
  if (result.action == Action::Failed || result.action == Action::Skipped) line["reason"] = result.reason;
  line["match"] = found ? Json(dat.form == DatForm::Exact ? "exact" : "trimmed") : Json(nullptr);
  line["fill"] = found && dat.form == DatForm::Trimmed ? Json(FillName(dat.fill)) : Json(nullptr);
  // Told for an exact match too, unlike "fill", which needs the trimmed form.
  line["full_size"] = found ? Json(dat.fullSize) : Json(nullptr);
  line["game"] = TextOrNull(found, dat.game);
  line["rom"] = TextOrNull(found, dat.rom);
  line["dat"] = TextOrNull(found, dat.dat);
  line["status"] = TextOrNull(found && !dat.status.empty(), dat.status);
  // The hashes hang on verified alone, not on found: an image whose bytes were looked up without a
  // match still shows them.
  line["crc32"] = TextOrNull(result.verified, Crc32Hex(dat.crc32));
  line["sha1"] = TextOrNull(result.verified, dat.sha1);
  Print(line);
}

// The JSON summary is written even when quiet is set; the text one is not.
void Report::VerifySummary(const Tally& tally) {
  if (m_options.json) {
    Json summary;
    summary["command"] = "verify";
    summary["images"] = tally.Images();
    for (Action action : {Action::Verified, Action::Unknown, Action::Skipped, Action::Failed})
      summary[ActionName(action)] = tally.Count(action);
    summary["exit_status"] = tally.ExitStatus();
    summary["dats"] = DatsJson(m_options.datHeaders);
    // The object is wrapped under the one key "summary", which tells this line from the image
    // lines, whose keys start with "path".
    Print(Json{{"summary", summary}});
  } else if (!m_options.quiet) {
    if (m_options.datHeaders)
      for (const DatHeader& dat : *m_options.datHeaders) PutText(stdout, PrintablePath(DatLine(dat)) + "\n");
    std::string counts;
    for (Action action : {Action::Verified, Action::Unknown, Action::Skipped, Action::Failed}) {
      // Actions without an image are left out of the text, while the JSON summary writes their
      // zeros.
      if (tally.Count(action) == 0) continue;
      counts += (counts.empty() ? "" : ", ") + std::to_string(tally.Count(action)) + " " + ActionName(action);
    }
    PrintText(stdout, "%u image%s (%s)\n", tally.Images(), tally.Images() == 1 ? "" : "s", counts.c_str());
  }
}
