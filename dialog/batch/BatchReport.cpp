/*
 * Counts every failure of a batch but keeps the text of the first ten only, which bounds the
 * message however many files fail.
 */
#include "batch/BatchReport.h"

using namespace romtrim;

void BatchReport::AddFailure(const CString& path, ImageFault fault) { AddFailure(path, DescribeImageFault(fault)); }

void BatchReport::AddFailure(const CString& path, const CString& reason) {
  ++m_failures;
  if (m_lines.size() < MAX_LISTED) m_lines.push_back(path + " - " + reason);
}

CString BatchReport::Text() const {
  CString text;
  text.Format("%u of %u %s %s not trimmed:", m_failures, m_jobCount, m_jobCount == 1 ? "file" : "files",
              m_failures == 1 ? "was" : "were");
  for (const CString& line : m_lines) text += "\r\n" + line;
  // With 12 failures ten lines are kept, and this adds "... and 2 more".
  if (m_failures > m_lines.size()) {
    CString more;
    more.Format("\r\n... and %u more", static_cast<unsigned>(m_failures - m_lines.size()));
    text += more;
  }
  return text;
}
