/*
 * Finds which DAT rom an image is, either as it stands or once padded with 0xFF or 0x00 to a
 * larger listed size. Size and CRC-32 pick the candidates cheaply, then a rom's strongest listed
 * hash confirms or rejects each. FindInDat puts roms named like the file first, then goes by DAT
 * order, and reports the first. RestoreTarget runs it and also checks whether the equally well
 * named candidates agree on the bytes to restore.
 */
#include "core/DatMatch.h"

#include <algorithm>

#include "core/Ascii.h"
#include "core/ImageNames.h"

namespace romtrim {

namespace {

// In the order AfterEach gives its results: padded[0] is the CRC-32 after 0xFF fill, padded[1]
// after 0x00.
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

  // Points hex at the stored digest, which lives as long as this object. A failed hash is not
  // marked as had, so a later call works it out again.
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

// Every rom of range (roms of one size and CRC-32) that the padded form is, onto found.
Fault AddConfirmed(DatIndex::Range range, ImageDigests& image, uint64_t prefix, DatCandidate form,
                   const std::string& fileName, std::vector<DatCandidate>& found) {
  if (range.first == range.second) return ImageFault::None;
  PaddedForm padded(image, prefix, form.fill, range.first->size);
  for (const DatRom* rom = range.first; rom != range.second; ++rom) {
    HashKind kind = HashKind::Sha1;
    const std::string* digest = nullptr;
    // A rom that lists no hash skips this check and is taken on its size and CRC-32 alone.
    if (StrongestHash(*rom, kind)) {
      const Fault fault = padded.Digest(kind, digest);
      if (fault != ImageFault::None) return fault;
      if (*digest != Listed(*rom, kind)) continue;
    }
    // The SHA-1 is reported whatever hash confirmed the rom; if that was the SHA-1, this comes
    // from the slot already filled.
    const Fault fault = padded.Digest(HashKind::Sha1, digest);
    if (fault != ImageFault::None) return fault;
    form.rom = rom;
    form.sha1 = *digest;
    form.named = IsRomNamed(rom->name, fileName);
    found.push_back(form);
  }
  return ImageFault::None;
}

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// Both candidates start from the same image, so form, size and fill settle the restored bytes. The
// fill counts only where some is added.
bool SameRestore(const DatCandidate& a, const DatCandidate& b) {
  return a.form == b.form && a.fullSize == b.fullSize && (a.form != DatForm::Trimmed || a.fill == b.fill);
}

}  // namespace

// Leaves kind untouched when the rom lists no hash.
bool StrongestHash(const DatRom& rom, HashKind& kind) {
  for (HashKind k : {HashKind::Sha256, HashKind::Sha1, HashKind::Md5}) {
    if (!Listed(rom, k).empty()) {
      kind = k;
      return true;
    }
  }
  return false;
}

bool IsRomNamed(const std::string& romName, const std::string& fileName) {
  if (romName.empty()) return false;
  if (SameNoCase(romName, fileName)) return true;
  // With the suffix _Trim, Game_Trim.nds has its stem end at 9; dropping the 5 characters before
  // that leaves Game.nds, which is compared with the rom's name.
  const std::string suffix = TRIM_SUFFIX;
  const size_t dot = fileName.rfind('.');
  const size_t stem = dot == std::string::npos ? fileName.size() : dot;
  if (stem < suffix.size() || !SameNoCase(fileName.substr(stem - suffix.size(), suffix.size()), suffix)) return false;
  return SameNoCase(romName, fileName.substr(0, stem - suffix.size()) + fileName.substr(stem));
}

Fault FindInDat(const DatIndex& index, const FillRunCrc& runs, ImageDigests& image, const std::string& fileName,
                DatMatch& match) {
  match = DatMatch{};
  const uint64_t length = image.Length();
  uint32_t crc = 0;
  Fault fault = image.Crc32(length, crc);
  if (fault != ImageFault::None) return fault;
  std::vector<DatCandidate> found;
  DatCandidate exact;
  exact.fullSize = length;
  exact.crc32 = crc;
  fault = AddConfirmed(index.Find(length, crc), image, length, exact, fileName, found);
  for (uint64_t size : index.Sizes()) {
    if (fault != ImageFault::None) return fault;
    if (size <= length) continue;
    if (size > LARGEST_IMAGE) break;  // ascending: the rest are larger still
    uint32_t padded[2];
    // The padded CRC-32 follows from the file's own without reading again: 100 bytes against a
    // listed 128 means 28 bytes of fill.
    runs.AfterEach(crc, size - length, padded[0], padded[1]);
    for (size_t f = 0; f < 2 && fault == ImageFault::None; ++f) {
      DatCandidate form;
      form.form = DatForm::Trimmed;
      form.fill = kFills[f];
      form.fullSize = size;
      form.crc32 = padded[f];
      fault = AddConfirmed(index.Find(size, padded[f]), image, length, form, fileName, found);
    }
  }
  if (fault != ImageFault::None) return fault;
  if (!found.empty()) {
    // A name match outranks DAT order, but names only rank: roms named otherwise stay in the list.
    std::stable_sort(found.begin(), found.end(), [](const DatCandidate& a, const DatCandidate& b) {
      return a.named != b.named ? a.named : a.rom->order < b.rom->order;
    });
    const DatCandidate& chosen = found.front();
    match.form = chosen.form;
    match.rom = chosen.rom;
    match.fill = chosen.fill;
    match.fullSize = chosen.fullSize;
    match.crc32 = chosen.crc32;
    match.sha1 = chosen.sha1;
    match.all = std::move(found);
    return ImageFault::None;
  }
  // No rom matched: match.rom stays null and the image's own digests are reported. Size equals
  // prefix here, so the fill passed to Hash adds nothing.
  match.fullSize = length;
  match.crc32 = crc;
  return image.Hash(HashKind::Sha1, length, 0xFF, length, match.sha1);
}

Fault RestoreTarget(const DatIndex& index, const FillRunCrc& runs, ImageDigests& image, const std::string& fileName,
                    DatMatch& match) {
  const Fault fault = FindInDat(index, runs, image, fileName, match);
  if (fault != ImageFault::None || match.all.empty()) return fault;
  // The named roms come first; when the chosen one is not named, none is.
  const bool named = match.all.front().named;
  std::vector<DatCandidate> left;
  for (const DatCandidate& candidate : match.all)
    if (candidate.named == named) left.push_back(candidate);
  // Two names for the same bytes are no conflict, but restoring to 64 MiB and to 128 MiB is. Then
  // the whole group is handed over, while the match keeps its first choice.
  for (const DatCandidate& candidate : left)
    if (!SameRestore(candidate, left.front())) {
      match.conflicting = std::move(left);
      break;
    }
  return ImageFault::None;
}

}  // namespace romtrim
