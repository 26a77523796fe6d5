/*
 * Settles how much of an image is kept while its bytes pass. For DS, Head makes the plan and Take
 * completes it, then checks the tail; for GBA, Take feeds a scan whose answer End collects. A DS
 * fault stops further work in Take.
 */
#include "core/stream/StreamedRule.h"

#include "core/image/HeadInfo.h"

namespace romtrim {

void StreamedRule::Head(const uint8_t* head, uint32_t count) {
  InfoFromHead(m_kind, head, m_length, false, m_info);
  if (m_kind != ImageKind::Nds) return;
  m_plan = PlanNdsTrim(head, count < NDS_HEADER_BYTES ? count : NDS_HEADER_BYTES, m_length);
  if (m_plan.fault != ImageFault::None) {
    m_fault = m_plan.fault;
    return;
  }
  m_waitSignature = m_plan.checkSignature;
  m_keptKnown = !m_waitSignature;
  m_kept = m_plan.keptLength;
}

void StreamedRule::Take(uint32_t at, const uint8_t* bytes, uint32_t count) {
  if (m_kind != ImageKind::Nds) {
    m_scan.Feed(bytes, count);
    return;
  }
  if (m_fault.Failed()) return;
  const uint32_t end = at + count;
  // This is the first read to end past keptLength, so at is not beyond it: with at 800 and
  // keptLength 1000, start is bytes + 200.
  if (m_waitSignature && end > m_plan.keptLength) {
    // Both bytes are here (SplitsAt): the reads are cut so.
    const uint8_t* start = bytes + (m_plan.keptLength - at);
    m_kept = NdsKeptLength(m_plan, start);
    m_info.ds.downloadPlaySignature = SignatureFollows(m_plan, start);
    m_waitSignature = false;
    m_keptKnown = true;
  }
  if (!m_keptKnown || !m_tail.Wanted(m_kept, m_length) || end <= m_kept || m_tail.DataFound()) return;
  // A read may straddle the kept length; only its part from there on is tail.
  const uint32_t from = at > m_kept ? at : m_kept;
  m_tail.Take(bytes + (from - at), end - from);
  m_fault = m_tail.Verdict();
}

void StreamedRule::End() {
  if (m_kind == ImageKind::Nds) return;
  m_kept = m_scan.KeptLength();
  m_keptKnown = true;
}

}  // namespace romtrim
