// The JSON Lines form: one object per image, then {"summary": {...}}. Keys are
// snake_case and stay as they are: scripts read them.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/report/JsonLine.h"
#include "cli/report/JsonPath.h"
#include "cli/report/Report.h"
#include "files/system/ConsoleText.h"

using namespace romtrim;

using Json = nlohmann::ordered_json;

namespace {

// An empty optional becomes null, so the key is still in the line.
template <typename T>
Json Value(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Absent is null, not false: false means a CRC was there and any result but Ok came out.
Json CrcValue(CrcCheck check) { return check == CrcCheck::Absent ? Json(nullptr) : Json(check == CrcCheck::Ok); }

// Every key is written for every DS image. Without a header the header's keys are null, so that a
// script never takes the struct's leftover values for data read from the image.
void AddDsFields(Json& line, const ImageResult& result) {
  const DsHeaderInfo& ds = result.check.info.ds;
  const bool header = result.check.info.hasHeader;
  line["title"] = header ? Json(ds.title) : Json(nullptr);
  line["game_code"] = header ? Json(ds.gameCode) : Json(nullptr);
  line["unit"] = header ? Json(DsUnitName(ds.unitCode)) : Json(nullptr);
  line["header_crc_ok"] = header ? Json(ds.headerCrcOk) : Json(nullptr);
  line["logo_crc_ok"] = header ? Json(ds.logoCrcOk) : Json(nullptr);
  line["secure_area_crc_ok"] = header ? CrcValue(ds.secureAreaCrc) : Json(nullptr);
  line["secure_area"] = header ? Json(SecureAreaName(ds.secureArea)) : Json(nullptr);
  // A capacity of 0 counts as not known and gives null, even with a header.
  line["chip_capacity"] = header && ds.chipCapacity ? Json(ds.chipCapacity) : Json(nullptr);
  line["used_size"] = header ? Json(ds.usedSize) : Json(nullptr);
  line["dsi_total"] = header && ds.hasDsiTotal ? Json(ds.dsiTotal) : Json(nullptr);
  line["download_play_signature"] = header ? Json(ds.downloadPlaySignature) : Json(nullptr);
  // Outside the header test: this comes from the check's own optional and may have a value when
  // there is no header.
  line["tail_all_fill"] = Value(result.check.tailAllFill);
}

void AddGbaFields(Json& line, const ImageResult& result) {
  const GbaHeaderInfo& gba = result.check.info.gba;
  const bool header = result.check.info.hasHeader;
  line["title"] = header ? Json(gba.title) : Json(nullptr);
  line["game_code"] = header ? Json(gba.gameCode) : Json(nullptr);
  line["fixed_byte_ok"] = header ? Json(gba.fixedByteOk) : Json(nullptr);
  line["complement_ok"] = header ? Json(gba.complementOk) : Json(nullptr);
}

// Picks the field set by the kind the check found, then adds what both kinds share. Any kind but
// Nds takes the GBA fields.
void AddCheckFields(Json& line, const ImageResult& result) {
  if (result.check.info.kind == ImageKind::Nds)
    AddDsFields(line, result);
  else
    AddGbaFields(line, result);
  // Without a size after trimming, already_trimmed is null: false would claim that there is
  // something to trim.
  const bool known = result.after.has_value();
  line["already_trimmed"] = known ? Json(result.action == Action::AlreadyTrimmed) : Json(nullptr);
  line["trim"] = result.check.trim.empty() ? Json(nullptr) : Json(result.check.trim);
  line["warnings"] = result.warnings;
}

// Makes a summary key from an action's name, each space turned into an underscore. The "action"
// value of an image's line does not pass through here and keeps its spaces.
std::string Key(Action action) {
  std::string key = ActionName(action);
  for (char& c : key)
    if (c == ' ') c = '_';
  return key;
}

}  // namespace

// The object keeps insertion order, so the order of these statements is the order of the keys in
// the line. Keys up to "action" are present for every image, except the archive's pair; the later
// ones appear only when they apply.
void Report::JsonLine(const ImageResult& result, std::string& out) const {
  Json line;
  AddPath(line, "path", result.path);
  AddEntryPaths(line, result);
  line["kind"] = result.kind ? Json(*result.kind == ImageKind::Nds ? "nds" : "gba") : Json(nullptr);
  line["size"] = Value(result.size);
  line[m_options.command == Command::Restore ? "padded" : "kept"] = Value(result.after);
  line["action"] = ActionName(result.action);
  if (result.action == Action::Failed || result.action == Action::Skipped || result.action == Action::WouldFail ||
      result.action == Action::CopiedWhole || result.action == Action::WouldCopyWhole)
    line["reason"] = result.reason;
  if (!result.output.empty()) AddPath(line, "output", result.output);
  // cloned is optional: the key is left out when it holds nothing, while a false that was set is
  // printed.
  if (result.cloned) line["cloned"] = *result.cloned;
  if (!result.note.empty()) line["note"] = result.note;
  if (result.dataCut != 0) line["data_cut"] = result.dataCut;
  if (result.fillGuessed) line["fill"] = "guessed";
  if (result.checked) AddCheckFields(line, result);
  AppendJsonLine(line, out);
}

// Builds the closing object from the tally. The three tables hold the actions each command counts,
// in key order, and these keys are written even when their count is 0.
void Report::JsonSummary(const Tally& tally) {
  static const Action kTrim[] = {Action::Trimmed, Action::WouldTrim, Action::AlreadyTrimmed};
  static const Action kCheck[] = {Action::WouldTrim, Action::AlreadyTrimmed};
  static const Action kRestore[] = {Action::Restored, Action::WouldRestore, Action::AlreadyFull};
  const bool restore = m_options.command == Command::Restore;
  Json summary;
  // Summary sends verify elsewhere before this point, so what is neither trim nor restore is
  // check.
  summary["command"] = m_options.command == Command::Trim ? "trim" : restore ? "restore" : "check";
  summary["images"] = tally.Images();
  auto add = [&](const Action* actions, size_t n) {
    for (size_t i = 0; i < n; ++i) summary[Key(actions[i])] = tally.Count(actions[i]);
  };
  if (m_options.command == Command::Trim) add(kTrim, 3);
  if (m_options.command == Command::Check) add(kCheck, 2);
  if (restore) add(kRestore, 3);
  summary["skipped"] = tally.Count(Action::Skipped);
  summary["failed"] = tally.Count(Action::Failed);
  // The tally leaves failed, skipped, would-fail and up-to-date images out of both byte totals, so
  // "images" may be larger than the number of images these bytes stand for.
  summary["size"] = tally.Size();
  summary[restore ? "padded" : "kept"] = tally.After();
  // Both totals are unsigned, so restore, which grows images, subtracts the other way round: 100
  // bytes padded to 128 give "added" 28, while a trim from 128 to 100 gives "saved" 28.
  summary[restore ? "added" : "saved"] = restore ? tally.After() - tally.Size() : tally.Size() - tally.After();
  summary["exit_status"] = tally.ExitStatus();
  // Keys added later come after the first ones, whose order scripts may rely on.
  if (m_options.command == Command::Check)
    summary["would_fail"] = tally.Count(Action::WouldFail);
  else
    summary["up_to_date"] = tally.Count(Action::UpToDate);
  if (tally.DataCut() != 0) summary["data_cut"] = tally.DataCut();
  // Only where there are some: the other keys stay as they were.
  if (m_options.command == Command::Trim) {
    // A dry run copies nothing, so its images are counted under the "would" action; only the one
    // that fits the run is looked up.
    const Action whole = m_options.dryRun ? Action::WouldCopyWhole : Action::CopiedWhole;
    if (tally.Count(whole) != 0) summary[Key(whole)] = tally.Count(whole);
  }
  if (m_notImages != 0) summary["not_images"] = m_notImages;
  if (tally.WasStopped()) summary["interrupted"] = true;  // only then: the other keys stay as they were
  // The inner braces are a key and its value, which the library reads as an object with the single
  // key "summary".
  PutJsonLine(Json{{"summary", summary}});
}
