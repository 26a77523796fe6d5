#pragma once
// The closing message of a batch in which some files were not trimmed: how many, and
// a bounded list of them with the reason of each.
#include <cstdint>
#include <vector>

#include "afx/AfxString.h"
#include "core/ImageFault.h"

class BatchReport {
 public:
  // The most files the message lists by name; the rest are counted.
  static constexpr uint32_t MAX_LISTED = 10;

  explicit BatchReport(uint32_t jobCount) : m_jobCount(jobCount) {}

  void AddFailure(const CString& path, romtrim::ImageFault fault);
  // The same with the reason told already (one that names another file, say).
  void AddFailure(const CString& path, const CString& reason);
  bool HasFailures() const { return m_failures != 0; }
  uint32_t FailureCount() const { return m_failures; }
  // E.g. "2 of 5 files were not trimmed:" then one "<path> - <reason>" line each.
  CString Text() const;
  // The same for a batch that ended early at `endedAt`, the job after `jobsBefore`
  // others: "The batch ended at <path>; before it, 1 of 2 files was not trimmed:".
  CString EndedAtText(const CString& endedAt, uint32_t jobsBefore) const;

 private:
  CString Listed(CString heading) const;
  static CString Count(uint32_t failures, uint32_t jobs);

  uint32_t m_jobCount;
  uint32_t m_failures = 0;
  std::vector<CString> m_lines;
};
