/*
 * Finds the DAT rom that an image is, either as it stands or once padded with ff or 00 to a larger
 * listed size. FindInDat narrows the roms by size and CRC-32 through the index, and FirstConfirmed
 * settles each candidate with the strongest hash its DAT gives. The search ends at the first form
 * confirmed, so the order of the tries decides the answer.
 */
#include "core/DatMatch.h"

namespace romtrim {

namespace {

// The order must be that of the two CRCs AfterEach gives, as one index serves both.
const uint8_t kFills[] = {0xFF, 0x00};

const std::string& Listed(const DatRom& rom, HashKind kind) {
  return kind == HashKind::Sha256 ? rom.sha256 : kind == HashKind::Sha1 ? rom.sha1 : rom.md5;
}

// The digests of the first prefix bytes, then fill up to size: each kind worked out
// once, however many roms of that size and CRC-32 ask for it.
class PaddedForm {
 public:
  PaddedForm(ImageDigests& image, uint64_t prefix, uint8_t fill, uint64_t size)
      : m_image(image), m_prefix(prefix), m_fill(fill), m_size(size) {}

  // hex points into this object and is valid only while it lives. A failed hash is not marked as
  // had, so it is tried again if asked for.
  Fault Digest(HashKind kind, const std::string*& hex) {
    const size_t slot = static_cast<size_t>(kind);
    if (!m_have[slot]) {
      const Fault fault = m_image.Hash(kind, m_prefix, m_fill, m_size, m_hex[slot]);
      if (fault != ImageFault::None) return fault;
      m_have[slot] = true;
    }
    hex = &m_hex[slot];
    return ImageFault::None;
  }

 private:
  ImageDigests& m_image;
  uint64_t m_prefix;
  uint8_t m_fill;
  uint64_t m_size;
  std::string m_hex[3];
  bool m_have[3] = {false, false, false};
};

// The first of range (roms of one size and CRC-32) that the padded form is; sha1 is
// then the form's SHA-1.
Fault FirstConfirmed(DatIndex::Range range, ImageDigests& image, uint64_t prefix, uint8_t fill, const DatRom*& found,
                     std::string& sha1) {
  found = nullptr;
  if (range.first == range.second) return ImageFault::None;
  PaddedForm form(image, prefix, fill, range.first->size);
  for (const DatRom* rom = range.first; rom != range.second; ++rom) {
    HashKind kind = HashKind::Sha1;
    const std::string* digest = nullptr;
    // A rom listed without any hash is accepted on its size and CRC-32 alone.
    if (StrongestHash(*rom, kind)) {
      const Fault fault = form.Digest(kind, digest);
      if (fault != ImageFault::None) return fault;
      if (*digest != Listed(*rom, kind)) continue;
    }
    // The SHA-1 is reported for every match, even one confirmed by another hash; if SHA-1 was the
    // one compared, this costs nothing more.
    const Fault fault = form.Digest(HashKind::Sha1, digest);
    if (fault != ImageFault::None) return fault;
    sha1 = *digest;
    found = rom;
    return ImageFault::None;
  }
  return ImageFault::None;
}

}  // namespace

bool StrongestHash(const DatRom& rom, HashKind& kind) {
  // Strongest first; kind is left untouched when the rom has no hash.
  for (HashKind k : {HashKind::Sha256, HashKind::Sha1, HashKind::Md5}) {
    if (!Listed(rom, k).empty()) {
      kind = k;
      return true;
    }
  }
  return false;
}

Fault FindInDat(const DatIndex& index, const FillRunCrc& runs, ImageDigests& image, DatMatch& match) {
  match = DatMatch{};
  const uint64_t length = image.Length();
  uint32_t crc = 0;
  Fault fault = image.Crc32(length, crc);
  if (fault != ImageFault::None) return fault;
  const DatRom* found = nullptr;
  std::string sha1;
  // The whole image is tried first, so an exact dump is never taken for the trimmed form of a
  // larger one.
  fault = FirstConfirmed(index.Find(length, crc), image, length, 0xFF, found, sha1);
  if (fault != ImageFault::None) return fault;
  if (found) {
    match = {DatForm::Exact, found, 0xFF, length, crc, sha1};
    return ImageFault::None;
  }
  for (uint64_t size : index.Sizes()) {
    if (size <= length) continue;
    if (size > LARGEST_IMAGE) break;  // ascending: the rest are larger still
    uint32_t padded[2];
    // The padded CRCs follow from the image's own CRC and the length of the run, without reading
    // the image again. For 100 bytes and a listed size of 128, the run is 28 bytes.
    runs.AfterEach(crc, size - length, padded[0], padded[1]);
    for (size_t f = 0; f < 2; ++f) {
      const uint8_t fill = kFills[f];
      fault = FirstConfirmed(index.Find(size, padded[f]), image, length, fill, found, sha1);
      if (fault != ImageFault::None) return fault;
      if (found) {
        match = {DatForm::Trimmed, found, fill, size, padded[f], sha1};
        return ImageFault::None;
      }
    }
  }
  match.fullSize = length;
  match.crc32 = crc;
  // No rom matched: the image's own size and hashes are still given. The prefix is the whole
  // length, so the fill adds nothing.
  return image.Hash(HashKind::Sha1, length, 0xFF, length, match.sha1);
}

Fault RestoreTarget(const DatIndex& index, const FillRunCrc& runs, ImageDigests& image, DatMatch& match) {
  return FindInDat(index, runs, image, match);
}

}  // namespace romtrim
