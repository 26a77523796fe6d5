#pragma once
// An image's trim rule and tail check worked out as its bytes pass once, in order: the
// DS rule from the held head (PlanNdsTrim) and the two bytes after the used area as
// they pass (NdsKeptLength), the tail checked as it passes (TailCheck, a file's own);
// the GBA rule from the blocks as they pass (GbaStreamScan). The header's facts
// (InfoFromHead) come from the same head.
#include <cstdint>

#include "core/ImageFault.h"
#include "core/ImageInfo.h"
#include "core/ImageKind.h"
#include "core/image/NdsLayout.h"
#include "core/image/TailCheck.h"
#include "core/stream/GbaStreamScan.h"

namespace romtrim {

class StreamedRule {
 public:
  // cutData: a tail that holds data is no fault, only told (DataSeen).
  StreamedRule(ImageKind kind, uint32_t length, bool checkTail, bool cutData = false)
      : m_kind(kind), m_length(length), m_tail(kind, checkTail, cutData) {}

  // The head: the first count = min(length, IMAGE_HEAD_BYTES) bytes, before Take.
  void Head(const uint8_t* head, uint32_t count);
  // A read ending at end would hold the first byte after the used area but not the
  // second: the bytes are to be read one fewer (or, for the head, one more) so that
  // the two are seen together.
  bool SplitsAt(uint32_t end) const { return m_waitSignature && end == m_plan.keptLength + 1; }
  // The next bytes, at at, in order (from the head on).
  void Take(uint32_t at, const uint8_t* bytes, uint32_t count);
  // After the last byte (GBA: the kept length is known only now).
  void End();

  // The header's (NotDsImage, UsedSizePastEnd) or TailHoldsData once found.
  const Fault& RuleFault() const { return m_fault; }
  bool KeptKnown() const { return m_keptKnown; }
  uint32_t Kept() const { return m_kept; }
  bool DataSeen() const { return m_tail.DataCut(m_kept, m_length) > 0; }
  const ImageInfo& Info() const { return m_info; }

 private:
  ImageKind m_kind;
  uint32_t m_length;
  TailCheck m_tail;
  Fault m_fault;
  NdsPlan m_plan;
  bool m_waitSignature = false;
  bool m_keptKnown = false;
  uint32_t m_kept = 0;
  ImageInfo m_info;
  GbaStreamScan m_scan;
};

}  // namespace romtrim
