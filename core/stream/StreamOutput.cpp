#include "core/stream/StreamOutput.h"

#include <cstring>

#include "core/image/Fill.h"
#include "core/output/OutputCompare.h"
#include "core/output/OutputProcedure.h"

namespace romtrim {

void StreamOutput::Begin(bool plan) {
  m_checked = CheckNewTarget(m_files, m_target, nullptr, m_exists);
  // Opened after the checks: where a file is opened without sharing (Windows), our own
  // handle would count as another program's.
  if (m_target.keepSameOutput && m_compare.Reserve(m_chunk)) m_existing.Open(m_files, m_target.output);
  if (m_checked.Failed() || plan) return;
  m_written = m_working.Create(m_target.output);
  m_writing = !m_written.Failed();
}

namespace {

constexpr uint32_t kFillBytes = 64u << 10;

// Where the run of bytes equal to the last one starts, when that byte is fill; count
// when it is not.
uint32_t TrailingRun(const uint8_t* bytes, uint32_t count) {
  const uint8_t last = bytes[count - 1];
  if (!IsFillByte(last)) return count;
  uint32_t from = count - 1;
  while (from > 0 && bytes[from - 1] == last) --from;
  return from;
}

}  // namespace

void StreamOutput::WriteRun(uint64_t end) {
  if (end > m_runEnd) end = m_runEnd;
  if (m_runStart >= end || m_written.Failed()) return;
  if (!m_fill.Reserve(kFillBytes)) {
    m_written = ImageFault::OutOfMemory;
    return;
  }
  std::memset(m_fill.data(), m_runByte, kFillBytes);
  for (uint64_t at = m_runStart; at < end && !m_written.Failed();) {
    const uint32_t count = end - at < kFillBytes ? static_cast<uint32_t>(end - at) : kFillBytes;
    m_written = m_working.WriteAt(at, m_fill.data(), count);
    at += count;
    m_end = at;
  }
  m_runStart = m_runEnd = end;
}

void StreamOutput::Put(uint64_t at, const uint8_t* bytes, uint32_t count) {
  m_existing.Compare(at, bytes, count, m_compare, m_chunk);
  if (!m_writing || m_written.Failed() || count == 0) return;
  const uint32_t run = TrailingRun(bytes, count);
  const bool held = m_runStart < m_runEnd;
  // All of it goes on the run held back: nothing written yet.
  if (run == 0 && m_runEnd == at && (!held || m_runByte == bytes[0])) {
    if (!held) {
      m_runStart = at;
      m_runByte = bytes[0];
    }
    m_runEnd = at + count;
    return;
  }
  WriteRun(m_runEnd);
  if (m_written.Failed()) return;
  if (run > 0) m_written = m_working.WriteAt(at, bytes, run);
  m_end = at + run;
  m_runStart = at + run;
  m_runEnd = at + count;
  m_runByte = bytes[count - 1];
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
  if (m_existing.Holds(length)) {
    m_existing.Close();
    done.upToDate = true;
    return Fault();
  }
  m_existing.Close();
  if (m_checked.Failed() || plan) return m_checked;
  WriteRun(length);
  Fault fault = m_written;
  if (!fault.Failed() && m_end != length) fault = m_working.SetLength(length);
  if (!fault.Failed()) fault = m_working.Finish();
  if (!fault.Failed()) fault = MoveNewFile(m_files, m_target, m_working, m_exists, done);
  done.written = !fault.Failed();
  return fault;
}

}  // namespace romtrim
