/*
 * Collects the roms of DATs and finds those of a given size and CRC-32. Roms are appended in
 * reading order, then Seal sorts them and derives the distinct sizes. Find is a binary search over
 * that order, so Seal must follow the last Add and precede Find.
 */
#include "core/DatIndex.h"

#include <algorithm>

namespace romtrim {

namespace {

bool Before(const DatRom& a, const DatRom& b) { return a.size != b.size ? a.size < b.size : a.crc32 < b.crc32; }

}  // namespace

uint32_t DatIndex::AddDat(const std::string& name) {
  m_dats.push_back(name);
  return static_cast<uint32_t>(m_dats.size() - 1);
}

void DatIndex::Add(DatRom rom) {
  // A rom belongs to the DAT added last; with none yet, an unnamed one is made so the index stays
  // valid.
  rom.dat = m_dats.empty() ? AddDat("") : static_cast<uint32_t>(m_dats.size() - 1);
  rom.order = static_cast<uint32_t>(m_roms.size());
  m_roms.push_back(std::move(rom));
}

void DatIndex::Seal() {
  // Sorted as keys with their places, then moved once: moving the roms themselves at
  // each step of the sort cost more than reading the DAT.
  struct Key {
    uint64_t size;
    uint32_t crc32, at;
  };
  std::vector<Key> keys(m_roms.size());
  for (size_t i = 0; i < m_roms.size(); ++i) keys[i] = {m_roms[i].size, m_roms[i].crc32, static_cast<uint32_t>(i)};
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    // Roms equal in size and CRC-32 keep their reading order.
    return a.size != b.size ? a.size < b.size : a.crc32 != b.crc32 ? a.crc32 < b.crc32 : a.at < b.at;
  });
  std::vector<DatRom> sorted;
  sorted.reserve(m_roms.size());
  for (const Key& key : keys) sorted.push_back(std::move(m_roms[key.at]));
  m_roms.swap(sorted);
  m_sizes.clear();
  for (const DatRom& rom : m_roms)
    if (m_sizes.empty() || m_sizes.back() != rom.size) m_sizes.push_back(rom.size);
}

DatIndex::Range DatIndex::Find(uint64_t size, uint32_t crc32) const {
  DatRom key;
  key.size = size;
  key.crc32 = crc32;
  const auto range = std::equal_range(m_roms.begin(), m_roms.end(), key, Before);
  if (range.first == range.second) return {nullptr, nullptr};
  // Points into m_roms, so a later Add or Seal may leave the range dangling.
  return {&*range.first, &*range.first + (range.second - range.first)};
}

}  // namespace romtrim
