// The JSON Lines form: one object per image, then {"summary": {...}}. Keys are
// snake_case and stay as they are: scripts read them.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/Report.h"

using Json = nlohmann::ordered_json;

namespace {

// An unknown value becomes null with its key kept, so a script can tell "not known" from 0 or
// false.
template <typename T>
Json Value(const Maybe<T>& value) {
  return value.known ? Json(value.value) : Json(nullptr);
}

// Three states go into one JSON value: Absent gives null, Ok gives true and anything else gives
// false. A missing checksum is therefore not reported as a failed one.
Json CrcValue(CrcCheck check) { return check == CrcCheck::Absent ? Json(nullptr) : Json(check == CrcCheck::Ok); }

// Without a header the fields taken from it are null, whatever ds holds. tail_all_fill stands
// apart: it carries its own known state, so it can be null although the header was read.
void AddDsFields(Json& line, const ImageResult& result) {
  const DsHeaderInfo& ds = result.check.info.ds;
  const bool header = result.check.info.hasHeader;
  line["title"] = header ? Json(ds.title) : Json(nullptr);
  line["game_code"] = header ? Json(ds.gameCode) : Json(nullptr);
  line["unit"] = header ? Json(DsUnitName(ds.unitCode)) : Json(nullptr);
  line["header_crc_ok"] = header ? Json(ds.headerCrcOk) : Json(nullptr);
  line["logo_crc_ok"] = header ? Json(ds.logoCrcOk) : Json(nullptr);
  line["secure_area_crc_ok"] = header ? CrcValue(ds.secureAreaCrc) : Json(nullptr);
  // A capacity of 0 is written as null, not as a size of 0 bytes.
  line["chip_capacity"] = header && ds.chipCapacity ? Json(ds.chipCapacity) : Json(nullptr);
  line["used_size"] = header ? Json(ds.usedSize) : Json(nullptr);
  line["dsi_total"] = header && ds.hasDsiTotal ? Json(ds.dsiTotal) : Json(nullptr);
  line["download_play_signature"] = header ? Json(ds.downloadPlaySignature) : Json(nullptr);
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

// The two kinds give different key sets; title and game_code are the ones they share.
void AddCheckFields(Json& line, const ImageResult& result) {
  if (result.check.info.kind == ImageKind::Nds)
    AddDsFields(line, result);
  else
    AddGbaFields(line, result);
  // Whether an image is already trimmed can be told only when the size a trim would keep is known.
  // Otherwise the value is null, so a failed check does not read as false.
  const bool known = result.after.known;
  line["already_trimmed"] = known ? Json(result.action == Action::AlreadyTrimmed) : Json(nullptr);
  line["warnings"] = result.warnings;
}

// Invalid UTF-8 in a path (bytes on POSIX) is replaced, not a reason to stop.
void Print(const Json& line) {
  // The indent of -1 keeps the object on one line, which JSON Lines needs; the false leaves valid
  // UTF-8 unescaped.
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::printf("%s\n", text.c_str());
}

// The summary's keys come from the same words as the action values: "would trim" there is counted
// under would_trim here.
std::string Key(Action action) {
  std::string key = ActionName(action);
  for (char& c : key)
    if (c == ' ') c = '_';
  return key;
}

}  // namespace

void Report::JsonLine(const ImageResult& result) {
  Json line;
  line["path"] = result.path;
  line["kind"] = result.kind.known ? Json(result.kind.value == ImageKind::Nds ? "nds" : "gba") : Json(nullptr);
  line["size"] = Value(result.size);
  // The key depends on the command, not on the action, so it is the same for all images of a run,
  // failed ones included.
  line[m_options.command == Command::Restore ? "padded" : "kept"] = Value(result.after);
  line["action"] = ActionName(result.action);
  if (result.action == Action::Failed || result.action == Action::Skipped) line["reason"] = result.reason;
  if (!result.output.empty()) line["output"] = result.output;
  if (!result.note.empty()) line["note"] = result.note;
  if (result.checked) AddCheckFields(line, result);
  Print(line);
}

// Verify leaves before the json test, so its own summary is called for both forms.
void Report::Summary(const Tally& tally) {
  if (m_options.command == Command::Verify) return VerifySummary(tally);
  if (!m_options.json) return TextSummary(tally);
  static const Action kTrim[] = {Action::Trimmed, Action::WouldTrim, Action::AlreadyTrimmed};
  static const Action kCheck[] = {Action::WouldTrim, Action::AlreadyTrimmed};
  static const Action kRestore[] = {Action::Restored, Action::WouldRestore, Action::AlreadyFull};
  const bool restore = m_options.command == Command::Restore;
  Json summary;
  summary["command"] = m_options.command == Command::Trim ? "trim" : restore ? "restore" : "check";
  summary["images"] = tally.Images();
  // Counts of 0 are written too, so a command's summary has the same keys in each run.
  auto add = [&](const Action* actions, size_t n) {
    for (size_t i = 0; i < n; ++i) summary[Key(actions[i])] = tally.Count(actions[i]);
  };
  if (m_options.command == Command::Trim) add(kTrim, 3);
  if (m_options.command == Command::Check) add(kCheck, 2);
  if (restore) add(kRestore, 3);
  summary["skipped"] = tally.Count(Action::Skipped);
  summary["failed"] = tally.Count(Action::Failed);
  summary["size"] = tally.Size();
  summary[restore ? "padded" : "kept"] = tally.After();
  // Restoring grows images and trimming shrinks them, so the operands swap: 100 bytes cut to 60
  // give saved 40, and 60 padded to 100 give added 40.
  summary[restore ? "added" : "saved"] = restore ? tally.After() - tally.Size() : tally.Size() - tally.After();
  summary["exit_status"] = tally.ExitStatus();
  Print(Json{{"summary", summary}});
  std::fflush(stdout);
}
