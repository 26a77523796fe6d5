#include "core/internal/StreamOutput.h"

#include <cstring>

#include "core/internal/OutputCompare.h"
#include "core/internal/OutputProcedure.h"

namespace romtrim {

void StreamOutput::Begin(bool plan) {
  m_checked = CheckNewTarget(m_files, m_target, nullptr, m_exists);
  // Opened after the checks: where a file is opened without sharing (Windows), our own
  // handle would count as another program's.
  if (m_target.keepSameOutput && m_compare.Reserve(m_chunk))
    m_existing = OpenExistingOutput(m_files, m_target.output, m_existingLength);
  if (m_checked.Failed() || plan) return;
  m_written = m_working.Create(m_target.output);
  m_writing = !m_written.Failed();
}

void StreamOutput::Compare(uint64_t at, const uint8_t* bytes, uint32_t count) {
  if (!m_existing || at != m_compared) return;
  // Past the existing output's end nothing is compared: it holds those bytes only if
  // the new output ends where it does.
  const uint32_t n = m_existingLength - at < count ? static_cast<uint32_t>(m_existingLength - at) : count;
  for (uint32_t done = 0; done < n;) {
    const uint32_t step = n - done < m_chunk ? n - done : m_chunk;
    if (m_existing->ReadAt(at + done, m_compare.data(), step).Failed() ||
        std::memcmp(m_compare.data(), bytes + done, step) != 0) {
      m_existing.reset();
      return;
    }
    done += step;
  }
  m_compared = at + n;
}

void StreamOutput::Put(uint64_t at, const uint8_t* bytes, uint32_t count) {
  Compare(at, bytes, count);
  if (!m_writing || m_written.Failed() || count == 0) return;
  m_written = m_working.WriteAt(at, bytes, count);
  m_end = at + count;
}

void StreamOutput::PutFill(uint64_t at, uint8_t fill, uint64_t end, ImageBuffer& buffer) {
  std::memset(buffer.data(), fill, m_chunk);
  while (at < end) {
    const uint32_t count = end - at < m_chunk ? static_cast<uint32_t>(end - at) : m_chunk;
    Put(at, buffer.data(), count);
    at += count;
  }
}

Fault StreamOutput::Finish(uint64_t length, bool plan, OutputDone& done) {
  done = OutputDone{};
  // Before the checks: a second run over its own outputs writes nothing.
  if (m_existing && m_existingLength == length && m_compared == length) {
    m_existing.reset();
    done.upToDate = true;
    return Fault();
  }
  m_existing.reset();
  if (m_checked.Failed() || plan) return m_checked;
  Fault fault = m_written;
  if (!fault.Failed() && m_end != length) fault = m_working.SetLength(length);
  if (!fault.Failed()) fault = m_working.Finish();
  if (!fault.Failed()) fault = MoveNewFile(m_files, m_target, m_working, m_exists, done);
  done.written = !fault.Failed();
  return fault;
}

}  // namespace romtrim
