// The worker's DAT commands: verify, and what trim and restore do with --dat.
#include <algorithm>

#include "cli/DatResult.h"
#include "cli/Report.h"
#include "cli/Worker.h"
#include "hash/SystemHashes.h"

using namespace romtrim;

// Shared by the verify of plain files and of archive entries, so both fill the same fields.
void SetDatFields(ImageResult& result, const DatIndex& index, const DatMatch& match) {
  result.verified = true;
  DatFields& dat = result.dat;
  dat.form = match.form;
  dat.fill = match.fill;
  dat.fullSize = match.fullSize;
  dat.crc32 = match.crc32;
  dat.sha1 = match.sha1;
  // Without a rom the size and hashes set above are still reported, and the fields that name a DAT
  // entry keep their defaults.
  if (!match.rom) return;
  dat.game = match.rom->game;
  dat.rom = match.rom->name;
  dat.dat = index.DatName(match.rom->dat);
  dat.status = match.rom->status;
  dat.alsoMatches = static_cast<uint32_t>(match.all.size() - 1);
  for (const DatCandidate& candidate : match.all) dat.gameIds.push_back(candidate.rom->gameId);
}

// "matches 2 DAT entries that restore differently: Big (256.0 KiB, ff), Small (...)";
// entries that restore alike are named together, as one way: "matches 5 DAT entries
// that restore 3 ways: A, B, C (256.0 KiB, ff); D (128.0 KiB, ff); E (128.0 KiB, 00)".
std::string DescribeConflict(const std::vector<DatCandidate>& conflicting) {
  const auto alike = [](const DatCandidate& a, const DatCandidate& b) {
    return a.form == b.form && a.fullSize == b.fullSize && (a.form != DatForm::Trimmed || a.fill == b.fill);
  };
  std::vector<std::vector<const DatCandidate*>> ways;
  for (const DatCandidate& entry : conflicting) {
    auto way = std::find_if(ways.begin(), ways.end(), [&](const auto& w) { return alike(*w.front(), entry); });
    if (way == ways.end())
      ways.push_back({&entry});
    else
      way->push_back(&entry);
  }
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

DatVerifier& Worker::Verifier() {
  // m_options.dat is dereferenced here, so only a command that was given a DAT may call this.
  if (!m_verifier) m_verifier = std::make_unique<DatVerifier>(m_files, SystemHashes(), *m_options.dat);
  m_verifier->ReportTo(m_progress);
  m_verifier->RememberIn(m_options.digests);
  return *m_verifier;
}

ImageResult Worker::Verify(const InputEntry& entry) {
  ImageResult result = ResultFor(entry);
  DatMatch match;
  uint32_t length = 0;
  const Fault fault = Verifier().Verify(entry.path, match, length);
  SetSize(result, fault.kind, length);
  if (fault.Failed()) {
    result.action = Action::Failed;
    result.reason = DescribeFault(fault);
    return result;
  }
  SetDatFields(result, *m_options.dat, match);
  result.action = match.form == DatForm::None ? Action::Unknown : Action::Verified;
  // A DAT lists encrypted or decrypted dumps: an image of the other kind is in none.
  ImageInfo info;
  if (result.action == Action::Unknown && entry.kind == ImageKind::Nds &&
      !ReadImageInfo(m_files, entry.path, ImageKind::Nds, info).Failed() && info.hasHeader)
    result.dat.secureArea = SecureAreaName(info.ds.secureArea);
  return result;
}

// The rule is the core's (DatVerifier::PlanTrim); this tells its verdict.
bool Worker::DatAllowsTrim(const InputEntry& entry, ImageResult& result) {
  DatTrimPlan plan;
  const Fault fault = Verifier().PlanTrim(entry.path, entry.kind, plan);
  SetSize(result, fault.kind, plan.length);
  if (fault.Failed()) {
    result.action = Action::Failed;
    result.reason = DescribeFault(fault);
    return false;
  }
  if (plan.verdict == DatTrimVerdict::Cut || plan.verdict == DatTrimVerdict::NothingToCut) return true;
  result.action = Action::Skipped;
  result.reason =
      plan.verdict == DatTrimVerdict::Conflicting ? DescribeConflict(plan.match.conflicting) : DescribeDatTrim(plan);
  return false;
}

// The size and the fill are the rom's: the output is its dump exactly.
bool Worker::DatRestore(const InputEntry& entry, RestoreRequest& request, ImageResult& result) {
  DatMatch match;
  uint32_t length = 0;
  const Fault fault = Verifier().PlanRestore(entry.path, match, length);
  SetSize(result, fault.kind, length);
  if (fault.Failed() || match.form == DatForm::None || !match.conflicting.empty()) {
    result.action = Action::Failed;
    result.reason = fault.Failed()                ? DescribeFault(fault)
                    : match.form == DatForm::None ? NOT_IN_DAT
                                                  : DescribeConflict(match.conflicting);
    return false;
  }
  request.size = match.fullSize;
  request.fill = match.fill;
  return true;
}
