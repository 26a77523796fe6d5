/*
 * Copies a DAT match into a result and decides whether the match lets a trim or a restore go on.
 * When several entries fit but would restore differently, the entries are grouped by what they
 * restore to and the groups are spelled out as the reason. A trim that may not go on is skipped,
 * while a restore is failed.
 */
#include "cli/run/DatResult.h"

#include <algorithm>

#include "cli/run/HumanSize.h"
#include "core/DatVerify.h"

using namespace romtrim;

void SetDatFields(ImageResult& result, const DatIndex& index, const DatMatch& match) {
  result.verified = true;
  DatFields& dat = result.dat;
  dat.form = match.form;
  dat.fill = match.fill;
  dat.fullSize = match.fullSize;
  dat.crc32 = match.crc32;
  dat.sha1 = match.sha1;
  // Form, sizes and hashes are set before this return, so an image that matched nothing still
  // carries its hashes.
  if (!match.rom) return;
  dat.game = match.rom->game;
  dat.rom = match.rom->name;
  dat.dat = index.DatName(match.rom->dat);
  dat.status = match.rom->status;
  // match.all includes the rom named above, so it must hold at least one entry here: 3 matches
  // give 2 others.
  dat.alsoMatches = static_cast<uint32_t>(match.all.size() - 1);
  for (const DatCandidate& candidate : match.all) dat.gameIds.push_back(candidate.rom->gameId);
}

// "matches 2 DAT entries that restore differently: Big (256.0 KiB, ff), Small (...)";
// entries that restore alike are named together, as one way: "matches 5 DAT entries
// that restore 3 ways: A, B, C (256.0 KiB, ff); D (128.0 KiB, ff); E (128.0 KiB, 00)".
std::string DescribeConflict(const std::vector<DatCandidate>& conflicting) {
  // The fill is compared only for trimmed matches, since an exact one adds no fill.
  const auto alike = [](const DatCandidate& a, const DatCandidate& b) {
    return a.form == b.form && a.fullSize == b.fullSize && (a.form != DatForm::Trimmed || a.fill == b.fill);
  };
  // The groups point into conflicting and copy nothing, so they are good only while that list
  // lives, which is until this function returns.
  std::vector<std::vector<const DatCandidate*>> ways;
  for (const DatCandidate& entry : conflicting) {
    // Comparing with the first of a group is enough, because entries that are alike one of them
    // are alike all.
    auto way = std::find_if(ways.begin(), ways.end(), [&](const auto& w) { return alike(*w.front(), entry); });
    if (way == ways.end())
      ways.push_back({&entry});
    else
      way->push_back(&entry);
  }
  // Fewer ways than entries means that some share a way. Then commas separate names within a way
  // and semicolons separate the ways; otherwise commas do for all.
  const bool grouped = ways.size() < conflicting.size();
  std::string text = "matches " + std::to_string(conflicting.size()) + " DAT entries that restore " +
                     (grouped ? std::to_string(ways.size()) + " ways: " : std::string("differently: "));
  for (size_t i = 0; i < ways.size(); ++i) {
    const DatCandidate& first = *ways[i].front();
    const std::string form = first.form == DatForm::Exact ? "as it is" : first.fill == 0x00 ? "00" : "ff";
    text += i == 0 ? "" : grouped ? "; " : ", ";
    for (size_t j = 0; j < ways[i].size(); ++j) text += (j ? ", " : "") + ways[i][j]->rom->game;
    text += " (" + HumanSize(first.fullSize) + ", " + form + ")";
  }
  return text;
}

bool TrimAllowedByDat(const DatTrimPlan& plan, ImageResult& result) {
  // An image with nothing to cut is let through as well, so the trim itself can tell it as already
  // trimmed.
  if (plan.verdict == DatTrimVerdict::Cut || plan.verdict == DatTrimVerdict::NothingToCut) return true;
  result.action = Action::Skipped;
  result.reason =
      plan.verdict == DatTrimVerdict::Conflicting ? DescribeConflict(plan.match.conflicting) : DescribeDatTrim(plan);
  return false;
}

bool RestoreAllowedByDat(const DatMatch& match, ImageResult& result) {
  if (match.form != DatForm::None && match.conflicting.empty()) return true;
  Fail(result, match.form == DatForm::None ? NOT_IN_DAT : DescribeConflict(match.conflicting));
  return false;
}
