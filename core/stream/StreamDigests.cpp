/*
 * Digests a whole image and its kept prefix in one pass, then answers questions about either.
 * Start makes the hashers, Feed takes the bytes in order, and until End has run the queries return
 * ReadError. Two states carry the work: m_all goes on to the last byte, while m_kept is a copy
 * taken at the kept length. KeepAt switches Feed from holding back a trailing fill run to
 * splitting the bytes at that length.
 */
#include "core/stream/StreamDigests.h"

#include "core/image/Fill.h"

namespace romtrim {

Fault StreamDigests::Start(const DatIndex& index) {
  bool asked[3] = {false, false, false};
  // SHA-1 is started even for an empty index; a kind left unasked keeps a null slot, for which
  // Hash returns ReadError.
  asked[static_cast<size_t>(HashKind::Sha1)] = true;
  for (const DatRom& rom : index.Roms()) {
    HashKind kind = HashKind::Sha1;
    if (StrongestHash(rom, kind)) asked[static_cast<size_t>(kind)] = true;
  }
  for (size_t k = 0; k < 3; ++k) {
    if (!asked[k]) continue;
    m_all.hashers[k] = m_library.Start(static_cast<HashKind>(k));
    if (!m_all.hashers[k]) return ImageFault::OutOfMemory;
  }
  return Fault();
}

bool StreamDigests::Copy(const State& from, State& to) const {
  to.crc = from.crc;
  for (size_t k = 0; k < 3; ++k) {
    to.hashers[k].reset();
    if (!from.hashers[k]) continue;
    to.hashers[k] = from.hashers[k]->Clone();
    if (!to.hashers[k]) return false;
  }
  return true;
}

void StreamDigests::Update(const uint8_t* bytes, uint32_t count) {
  if (count == 0) return;
  for (const std::unique_ptr<Hasher>& hasher : m_all.hashers)
    if (hasher) hasher->Update(bytes, count);
  m_all.crc = m_library.Crc32(m_all.crc, bytes, count);
}

void StreamDigests::UpdateRun(State& state, uint8_t byte, uint64_t count) const {
  if (count == 0) return;
  for (const std::unique_ptr<Hasher>& hasher : state.hashers)
    if (hasher) FeedRun(*hasher, byte, count);
  state.crc = m_runs.After(state.crc, byte, count);
}

void StreamDigests::TellRun() {
  UpdateRun(m_all, m_runByte, m_runLength);
  m_runLength = 0;
}

void StreamDigests::KeepAt(uint32_t kept) {
  TellRun();  // all of it lies before kept
  m_keepKnown = true;
  m_keptAt = kept;
  // When the kept length is already reached the copy is taken now: if no byte followed, Feed would
  // never take it and End would fail.
  if (m_length == kept) {
    m_copyFailed = m_copyFailed || !Copy(m_all, m_kept);
    m_havekept = true;
  }
}

void StreamDigests::Feed(const uint8_t* bytes, uint32_t count) {
  if (count == 0) return;
  if (m_keepKnown) {
    uint32_t before = 0;  // of these bytes, those before the kept length
    // Before the copy m_length is not past m_keptAt, so the subtraction cannot wrap. With m_length
    // 900, m_keptAt 1000 and count 300, 100 bytes go in before the copy and 200 after.
    if (!m_havekept) before = m_keptAt - m_length < count ? m_keptAt - m_length : count;
    Update(bytes, before);
    m_length += before;
    if (!m_havekept && m_length == m_keptAt) {
      m_copyFailed = m_copyFailed || !Copy(m_all, m_kept);
      m_havekept = true;
    }
    const uint32_t rest = count - before;
    Update(bytes + before, rest);
    if (m_restFf) m_restFf = AllBytesAre(bytes + before, rest, 0xFF);
    if (m_restZero) m_restZero = AllBytesAre(bytes + before, rest, 0x00);
    m_length += rest;
    return;
  }
  const uint8_t last = bytes[count - 1];
  m_length += count;
  if (!IsFillByte(last)) {
    TellRun();
    Update(bytes, count);
    return;
  }
  uint32_t start = count;  // where the run of last that ends these bytes starts
  while (start > 0 && bytes[start - 1] == last) --start;
  // The held run goes on only if these bytes are all its own byte. With 100 zeros held, 00 00 FF
  // FF FF gives start 2: the 100 zeros are told, then two more, and three FF become the new run.
  if (start > 0 || m_runByte != last) TellRun();
  Update(bytes, start);
  m_runByte = last;
  m_runLength += count - start;
}

Fault StreamDigests::End(uint32_t kept) {
  m_ended = true;
  if (m_keepKnown) {
    if (!m_havekept || kept != m_keptAt) return ImageFault::ReadError;
  } else {
    const uint32_t runStart = m_length - m_runLength;
    if (kept < runStart || kept > m_length) return ImageFault::ReadError;
    m_keptAt = kept;
    // Copied before TellRun, while m_all still stands at the run's start. With m_length 1000, a
    // run of 300 and kept 800, the copy at 700 takes 100 run bytes more; m_all then takes all 300.
    m_copyFailed = m_copyFailed || !Copy(m_all, m_kept);
    UpdateRun(m_kept, m_runByte, kept - runStart);
    // What lies past the kept length is all of the run's byte.
    m_restFf = kept == m_length || m_runByte == 0xFF;
    m_restZero = kept == m_length || m_runByte == 0x00;
    TellRun();
  }
  return m_copyFailed ? Fault(ImageFault::OutOfMemory) : Fault();
}

Fault StreamDigests::Crc32(uint64_t prefix, uint32_t& crc) {
  if (!m_ended || (prefix != m_length && prefix != m_keptAt)) return ImageFault::ReadError;
  crc = prefix == m_length ? m_all.crc : m_kept.crc;
  return Fault();
}

Fault StreamDigests::Hash(HashKind kind, uint64_t prefix, uint8_t fill, uint64_t size, std::string& hex) {
  if (!m_ended || (prefix != m_length && prefix != m_keptAt) || size < prefix) return ImageFault::ReadError;
  const State& state = prefix == m_length ? m_all : m_kept;
  const std::unique_ptr<Hasher>& at = state.hashers[static_cast<size_t>(kind)];
  if (!at) return ImageFault::ReadError;
  // The fill goes into a clone, so the stored state stays at prefix for later calls with another
  // fill or size.
  std::unique_ptr<Hasher> hasher = at->Clone();
  if (!hasher) return ImageFault::OutOfMemory;
  FeedRun(*hasher, fill, size - prefix);
  return hasher->Finish(hex);
}

Fault StreamDigests::RestAll(uint8_t fill, bool& all) {
  if (!m_ended) return ImageFault::ReadError;
  all = fill == 0x00 ? m_restZero : m_restFf;
  return Fault();
}

}  // namespace romtrim
