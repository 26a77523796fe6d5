#pragma once
// The entries of one or more DATs (the published hashes of full dumps), indexed by
// size and CRC-32: the first test of every match, so that only the few entries that
// pass it cost a stronger hash.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace romtrim {

struct DatRom {
  uint64_t size = 0;
  uint32_t crc32 = 0;
  std::string md5, sha1, sha256;  // lowercase hex; empty when the DAT gives none
  std::string game;               // the title it belongs to
  std::string name;               // the file's own name
  std::string status;             // e.g. "verified", "baddump"; empty when not given
  uint32_t dat = 0;               // which DAT: an index into DatNames()
  uint32_t order = 0;             // where it was added: the DATs' order, then each DAT's
  uint32_t gameId = 0;            // the reader's own number of its game; not read here
};

class DatIndex {
 public:
  // Starts the next DAT; its roms are added after. Returns its index.
  uint32_t AddDat(const std::string& name);
  void Add(DatRom rom);
  // Sorts what was added; call once, after the last Add and before any look-up.
  void Seal();

  using Range = std::pair<const DatRom*, const DatRom*>;
  // The roms of this size and CRC-32, in the order they were added.
  Range Find(uint64_t size, uint32_t crc32) const;
  // Every size some rom has, ascending.
  const std::vector<uint64_t>& Sizes() const { return m_sizes; }
  const std::string& DatName(uint32_t dat) const { return m_dats[dat]; }
  size_t Count() const { return m_roms.size(); }
  // Every rom, sealed: in the order of size and CRC-32.
  const std::vector<DatRom>& Roms() const { return m_roms; }

 private:
  std::vector<DatRom> m_roms;
  std::vector<uint64_t> m_sizes;
  std::vector<std::string> m_dats;
};

}  // namespace romtrim
