// The worker's DAT commands: verify, and what trim and restore do with --dat.
#include "cli/Worker.h"
#include "hash/SystemHashes.h"

namespace {

const char* const kNotInDat = "not in the DAT";
const char* const kWouldNotRestore = "the trimmed image would not restore to the DAT's dump";

ImageResult Started(const InputEntry& entry) {
  ImageResult result;
  result.path = entry.path;
  result.kind = entry.kind;
  return result;
}

void SetDatFields(ImageResult& result, const DatIndex& index, const DatMatch& match) {
  result.verified = true;
  DatFields& dat = result.dat;
  dat.form = match.form;
  dat.fill = match.fill;
  dat.fullSize = match.fullSize;
  dat.crc32 = match.crc32;
  dat.sha1 = match.sha1;
  if (!match.rom) return;
  dat.game = match.rom->game;
  dat.rom = match.rom->name;
  dat.dat = index.DatName(match.rom->dat);
  dat.status = match.rom->status;
}

}  // namespace

DatVerifier& Worker::Verifier() {
  if (!m_verifier) m_verifier = std::make_unique<DatVerifier>(m_files, SystemHashes(), *m_options.dat);
  m_verifier->ReportTo(m_progress);
  return *m_verifier;
}

ImageResult Worker::Verify(const InputEntry& entry) {
  ImageResult result = Started(entry);
  DatMatch match;
  uint32_t length = 0;
  const ImageFault fault = Verifier().Verify(entry.path, match, length);
  SetSize(result, fault, length);
  if (fault != ImageFault::None) {
    result.action = Action::Failed;
    result.reason = DescribeImageFault(fault);
    return result;
  }
  SetDatFields(result, *m_options.dat, match);
  result.action = match.form == DatForm::None ? Action::Unknown : Action::Verified;
  return result;
}

// A trim goes ahead only when it is provably reversible: the image is a DAT's rom, as
// it is or trimmed, and its kept bytes padded with one fill give that rom again.
bool Worker::DatAllowsTrim(const InputEntry& entry, ImageResult& result) {
  DatTrimPlan plan;
  const ImageFault fault = Verifier().PlanTrim(entry.path, entry.kind, plan);
  SetSize(result, fault, plan.length);
  if (fault != ImageFault::None) {
    result.action = Action::Failed;
    result.reason = DescribeImageFault(fault);
    return false;
  }
  if (plan.match.form != DatForm::None && plan.restores) return true;
  result.action = Action::Skipped;
  result.reason = plan.match.form == DatForm::None ? kNotInDat : kWouldNotRestore;
  return false;
}

// The size and the fill are the rom's: the output is its dump exactly.
bool Worker::DatRestore(const InputEntry& entry, RestoreRequest& request, ImageResult& result) {
  DatMatch match;
  uint32_t length = 0;
  const ImageFault fault = Verifier().Verify(entry.path, match, length);
  SetSize(result, fault, length);
  if (fault != ImageFault::None || match.form == DatForm::None) {
    result.action = Action::Failed;
    result.reason = fault != ImageFault::None ? DescribeImageFault(fault) : kNotInDat;
    return false;
  }
  request.size = match.fullSize;
  request.fill = match.fill;
  return true;
}
