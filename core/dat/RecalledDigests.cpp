/*
 * Answers digest requests from remembered facts and turns to the file only when one is missing.
 * Each fact is keyed by kind, prefix, fill and size; Known looks it up, and Learn stores what had
 * to be worked out so that the caller can remember it. Keep must come before the first request
 * that reads the file, because ReadFile splits its single pass at m_kept.
 */
#include "core/dat/RecalledDigests.h"

namespace romtrim {

namespace {

// Lower case only, which is what Crc32Hex writes and Crc32 below decodes.
bool IsHex(const std::string& text, size_t digits) {
  if (text.size() != digits) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

size_t HexDigits(DigestFact fact) {
  switch (fact) {
    case DigestFact::Md5:
      return 32;
    case DigestFact::Sha1:
      return 40;
    case DigestFact::Sha256:
      return 64;
    case DigestFact::Crc32:
      return 8;
    default:
      return 0;
  }
}

bool ParseDecimal(const std::string& text, uint64_t& value) {
  // Ten digits hold any 32-bit length (4294967295) and cannot overflow the 64-bit value.
  if (text.empty() || text.size() > 10) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

std::string Decimal(uint64_t value) {
  std::string text;
  // Runs at least once, so 0 becomes "0" and not an empty text, which ParseDecimal refuses.
  do {
    text.insert(text.begin(), static_cast<char>('0' + value % 10));
    value /= 10;
  } while (value != 0);
  return text;
}

}  // namespace

const std::string* RecalledDigests::Known(DigestFact fact, uint64_t prefix, uint8_t fill, uint64_t size) const {
  // Learned facts come first, and a malformed one is passed over, so a value worked out again
  // stands in for a bad remembered one.
  for (const std::vector<KnownDigest>* list : {&m_learned, &m_known}) {
    for (const KnownDigest& known : *list) {
      if (known.fact != fact || known.prefix != prefix || known.fill != fill || known.size != size) continue;
      const size_t digits = HexDigits(fact);
      const bool wellFormed = digits != 0                       ? IsHex(known.value, digits)
                              : fact == DigestFact::RestAllFill ? known.value == "0" || known.value == "1"
                                                                : !known.value.empty();
      if (wellFormed) return &known.value;
    }
  }
  return nullptr;
}

void RecalledDigests::Learn(DigestFact fact, uint64_t prefix, uint8_t fill, uint64_t size, std::string value) {
  if (!Known(fact, prefix, fill, size)) m_learned.push_back({fact, prefix, fill, size, std::move(value)});
}

bool RecalledDigests::KnownKept(ImageKind kind, uint32_t& kept) const {
  // The image kind takes the prefix's place in the key, as each kind may keep a different length.
  const std::string* value = Known(DigestFact::KeptLength, static_cast<uint64_t>(kind), 0, m_length);
  uint64_t parsed = 0;
  // A kept length beyond the image is treated as unknown, so the caller finds it afresh.
  if (!value || !ParseDecimal(*value, parsed) || parsed > m_length) return false;
  kept = static_cast<uint32_t>(parsed);
  return true;
}

void RecalledDigests::LearnKept(ImageKind kind, uint32_t kept) {
  Learn(DigestFact::KeptLength, static_cast<uint64_t>(kind), 0, m_length, Decimal(kept));
}

Fault RecalledDigests::ReadFile() {
  if (m_read) return ImageFault::None;
  const Fault fault = m_file.Read(m_kept);
  if (fault != ImageFault::None) return fault;
  // Set only after success, so a failed read is tried again at the next request.
  m_read = true;
  // When nothing is cut both prefixes are equal, and Learn drops the second as already known.
  for (uint64_t prefix : {static_cast<uint64_t>(m_kept), static_cast<uint64_t>(m_length)}) {
    uint32_t crc = 0;
    if (m_file.Crc32(prefix, crc) == ImageFault::None) Learn(DigestFact::Crc32, prefix, 0, prefix, Crc32Hex(crc));
  }
  for (uint8_t fill : {uint8_t{0xFF}, uint8_t{0x00}})
    Learn(DigestFact::RestAllFill, m_kept, fill, m_length, m_file.RestAll(fill) ? "1" : "0");
  return Fault();
}

Fault RecalledDigests::Crc32(uint64_t prefix, uint32_t& crc) {
  const std::string* known = Known(DigestFact::Crc32, prefix, 0, prefix);
  if (!known) {
    const Fault fault = ReadFile();
    if (fault != ImageFault::None) return fault;
    return m_file.Crc32(prefix, crc);
  }
  crc = 0;
  // Known has checked for eight lower-case hex digits, so each adds four bits: "0000001f" gives 1,
  // then 1 * 16 + 15 = 31.
  for (char c : *known) crc = crc << 4 | static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  return Fault();
}

Fault RecalledDigests::Hash(HashKind kind, uint64_t prefix, uint8_t fill, uint64_t size, std::string& hex) {
  // The cast needs the hash facts to share HashKind's numbering.
  const DigestFact fact = static_cast<DigestFact>(kind);
  if (const std::string* known = Known(fact, prefix, fill, size)) {
    hex = *known;
    return Fault();
  }
  // Needed even for SHA-256 or MD5, since FileDigests refuses to hash before its Read has saved
  // the SHA-1 states.
  Fault fault = ReadFile();
  if (fault == ImageFault::None) fault = m_file.Hash(kind, prefix, fill, size, hex);
  if (fault == ImageFault::None) Learn(fact, prefix, fill, size, hex);
  return fault;
}

Fault RecalledDigests::RestAll(uint8_t fill, bool& all) {
  const std::string* known = Known(DigestFact::RestAllFill, m_kept, fill, m_length);
  if (!known) {
    const Fault fault = ReadFile();
    if (fault != ImageFault::None) return fault;
    all = m_file.RestAll(fill);
    return Fault();
  }
  // Known lets only "0" or "1" through for this fact, so anything but "1" means no.
  all = *known == "1";
  return Fault();
}

}  // namespace romtrim
