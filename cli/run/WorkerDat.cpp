// The worker's DAT commands: verify, and what trim and restore do with --dat.
#include "cli/run/CommandResult.h"
#include "cli/run/DatResult.h"
#include "cli/run/Worker.h"
#include "hash/SystemHashes.h"

using namespace romtrim;

DatVerifier& Worker::Verifier() {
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
  SetSize(m_files, result, fault.kind, length);
  if (fault.Failed()) return Fail(result, fault);
  VerifyResult(result, *m_options.dat, match);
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
  SetSize(m_files, result, fault.kind, plan.length);
  if (fault.Failed()) {
    Fail(result, fault);
    return false;
  }
  return TrimAllowedByDat(plan, result);
}

// The size and the fill are the rom's: the output is its dump exactly.
bool Worker::DatRestore(const InputEntry& entry, RestoreRequest& request, ImageResult& result) {
  DatMatch match;
  uint32_t length = 0;
  const Fault fault = Verifier().PlanRestore(entry.path, match, length);
  SetSize(m_files, result, fault.kind, length);
  if (fault.Failed()) {
    Fail(result, fault);
    return false;
  }
  if (!RestoreAllowedByDat(match, result)) return false;
  request.size = match.fullSize;
  request.fill = match.fill;
  return true;
}
