/*
 * Counts every failure but keeps a line of text for the first ten only, then builds the message
 * from a heading, the kept lines and a tail for the rest.
 */
#include "batch/BatchReport.h"

using namespace romtrim;

void BatchReport::AddFailure(const CString& path, ImageFault fault) { AddFailure(path, DescribeImageFault(fault)); }

void BatchReport::AddFailure(const CString& path, const CString& reason) {
  ++m_failures;
  if (m_lines.size() < MAX_LISTED) m_lines.push_back(path + " - " + reason);
}

CString BatchReport::Count(uint32_t failures, uint32_t jobs) {
  CString text;
  text.Format("%u of %u %s %s not trimmed:", failures, jobs, jobs == 1 ? "file" : "files",
              failures == 1 ? "was" : "were");
  return text;
}

CString BatchReport::Text() const { return Listed(Count(m_failures, m_jobCount)); }

CString BatchReport::EndedAtText(const CString& endedAt, uint32_t jobsBefore) const {
  return Listed("The batch ended at " + endedAt + "; before it, " + Count(m_failures, jobsBefore));
}

CString BatchReport::Listed(CString text) const {
  for (const CString& line : m_lines) text += "\r\n" + line;
  // The two differ only past the cap: 12 failures leave 10 lines, so the tail reads "... and 2
  // more"; at 10 or fewer none is added.
  if (m_failures > m_lines.size()) {
    CString more;
    more.Format("\r\n... and %u more", static_cast<unsigned>(m_failures - m_lines.size()));
    text += more;
  }
  return text;
}
