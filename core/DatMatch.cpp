#include "core/DatMatch.h"

namespace {

const uint8_t kFills[] = {0xFF, 0x00};

const std::string& Listed(const DatRom& rom, HashKind kind) {
  return kind == HashKind::Sha256 ? rom.sha256 : kind == HashKind::Sha1 ? rom.sha1 : rom.md5;
}

// Whether the first prefix bytes, then fill up to the rom's size, are the rom (its
// CRC-32 matched already); sha1 is then their SHA-1.
ImageFault Confirm(const DatRom& rom, ImageDigests& image, uint64_t prefix, uint8_t fill, bool& same,
                   std::string& sha1) {
  same = false;
  HashKind kind = HashKind::Sha1;
  const bool strong = StrongestHash(rom, kind);
  ImageFault fault = image.Hash(HashKind::Sha1, prefix, fill, rom.size, sha1);
  if (fault != ImageFault::None) return fault;
  if (!strong || kind == HashKind::Sha1) {
    same = !strong || sha1 == rom.sha1;
    return ImageFault::None;
  }
  std::string digest;
  fault = image.Hash(kind, prefix, fill, rom.size, digest);
  same = fault == ImageFault::None && digest == Listed(rom, kind);
  return fault;
}

// The first of range that the image's first prefix bytes, padded with fill, are.
ImageFault FirstConfirmed(DatIndex::Range range, ImageDigests& image, uint64_t prefix, uint8_t fill,
                          const DatRom*& found, std::string& sha1) {
  found = nullptr;
  for (const DatRom* rom = range.first; rom != range.second; ++rom) {
    bool same = false;
    const ImageFault fault = Confirm(*rom, image, prefix, fill, same, sha1);
    if (fault != ImageFault::None) return fault;
    if (same) {
      found = rom;
      return ImageFault::None;
    }
  }
  return ImageFault::None;
}

}  // namespace

bool StrongestHash(const DatRom& rom, HashKind& kind) {
  for (HashKind k : {HashKind::Sha256, HashKind::Sha1, HashKind::Md5}) {
    if (!Listed(rom, k).empty()) {
      kind = k;
      return true;
    }
  }
  return false;
}

ImageFault FindInDat(const DatIndex& index, HashLibrary& library, ImageDigests& image, DatMatch& match) {
  match = DatMatch{};
  const uint64_t length = image.Length();
  uint32_t crc = 0;
  ImageFault fault = image.Crc32(length, crc);
  if (fault != ImageFault::None) return fault;
  const DatRom* found = nullptr;
  std::string sha1;
  fault = FirstConfirmed(index.Find(length, crc), image, length, 0xFF, found, sha1);
  if (fault != ImageFault::None) return fault;
  if (found) {
    match = {DatForm::Exact, found, 0xFF, length, crc, sha1};
    return ImageFault::None;
  }
  for (uint64_t size : index.Sizes()) {
    if (size <= length) continue;
    for (uint8_t fill : kFills) {
      const uint32_t padded = Crc32WithRun(library, crc, fill, size - length);
      fault = FirstConfirmed(index.Find(size, padded), image, length, fill, found, sha1);
      if (fault != ImageFault::None) return fault;
      if (found) {
        match = {DatForm::Trimmed, found, fill, size, padded, sha1};
        return ImageFault::None;
      }
    }
  }
  match.fullSize = length;
  match.crc32 = crc;
  return image.Hash(HashKind::Sha1, length, 0xFF, length, match.sha1);
}

ImageFault RestoresTo(const DatRom& rom, HashLibrary& library, ImageDigests& image, uint64_t kept, bool& restores,
                      uint8_t& fill) {
  restores = false;
  if (kept > rom.size) return ImageFault::None;
  uint32_t crc = 0;
  ImageFault fault = image.Crc32(kept, crc);
  for (uint8_t f : kFills) {
    if (fault != ImageFault::None) return fault;
    if (Crc32WithRun(library, crc, f, rom.size - kept) != rom.crc32) continue;
    std::string sha1;
    fault = Confirm(rom, image, kept, f, restores, sha1);
    if (fault == ImageFault::None && restores) {
      fill = f;
      return ImageFault::None;
    }
  }
  return fault;
}
