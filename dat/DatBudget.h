#pragma once
// What the DATs of one run may hold together, every DAT and archive of DATs counted:
// well above the largest real sets (all of one group's DAT packs together list about
// a million roms in a few hundred MiB), so that a DAT that lists more, or many copies
// of one, is refused at once instead of costing the memory (README: a rom's cost).
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t MOST_RUN_DAT_ROMS = size_t{1} << 22;
constexpr uint64_t MOST_RUN_DAT_BYTES = uint64_t{1} << 30;

class DatBudget {
 public:
  // One more rom to keep; false, with the words, past the run's bound.
  bool TakeRom(std::string& why) {
    if (++m_roms <= MOST_RUN_DAT_ROMS) return true;
    why = "the DATs hold more than " + std::to_string(MOST_RUN_DAT_ROMS) + " roms";
    return false;
  }
  // bytes more of DAT text to hold; false, with the words, past the run's bound.
  bool TakeBytes(uint64_t bytes, std::string& why) {
    if (bytes <= MOST_RUN_DAT_BYTES - m_bytes) {
      m_bytes += bytes;
      return true;
    }
    why = "the DATs hold more than " + std::to_string(MOST_RUN_DAT_BYTES >> 20) + " MiB";
    return false;
  }
  // Whether bytes more would still be within the bound, nothing taken.
  bool Fits(uint64_t bytes) const { return bytes <= MOST_RUN_DAT_BYTES - m_bytes; }

 private:
  size_t m_roms = 0;
  uint64_t m_bytes = 0;
};
