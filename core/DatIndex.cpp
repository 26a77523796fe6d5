/*
 * Files each rom under the DAT added last, sorts them all by size, then CRC-32, and answers
 * look-ups by binary search over that order.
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
  // A rom added before any DAT gets an unnamed one, so its index is valid.
  rom.dat = m_dats.empty() ? AddDat("") : static_cast<uint32_t>(m_dats.size() - 1);
  m_roms.push_back(std::move(rom));
}

void DatIndex::Seal() {
  std::stable_sort(m_roms.begin(), m_roms.end(), Before);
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
  // Counted from the first match, as range.second may be end(), which must not be dereferenced.
  return {&*range.first, &*range.first + (range.second - range.first)};
}

}  // namespace romtrim
