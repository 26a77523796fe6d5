#pragma once
// The DAT rules' digests of an image read once: CRC-32 and SHA-1 always, and each kind
// that is some rom's strongest hash (all FindInDat may ask), of the whole and of the
// first kept bytes, worked out as the bytes pass; a padded form goes on from a copy of
// that state with the fill fed from memory.
//
// Where the kept length is known before its bytes pass (DS, from the header) the state
// there is copied as they pass. Where it is known only at the end (GBA), the trailing
// run of one fill byte is held back, told to the hashers only once another byte comes:
// the rule keeps everything before that run (every block after the last kept one is
// all that fill, so the run starts at or before the kept length), and any prefix from
// the run's start on is the state there fed more of the same fill.
#include <array>
#include <memory>

#include "core/DatIndex.h"
#include "core/dat/TrimVerdict.h"

namespace romtrim {

class StreamDigests : public KeptDigests {
 public:
  StreamDigests(HashLibrary& library, const FillRunCrc& runs) : m_library(library), m_runs(runs) {}

  // Before the first byte: starts the hashers index may ask for. OutOfMemory when the
  // library cannot start one.
  Fault Start(const DatIndex& index);
  // The kept length, before its bytes pass (at or past what was fed).
  void KeepAt(uint32_t kept);
  // The next bytes, in order.
  void Feed(const uint8_t* bytes, uint32_t count);
  // After the last byte: the kept length (the one given to KeepAt, or now known).
  // ReadError when it lies before what was held back (which the GBA rule never asks).
  Fault End(uint32_t kept);

  uint64_t Length() const override { return m_length; }
  Fault Crc32(uint64_t prefix, uint32_t& crc) override;
  Fault Hash(HashKind kind, uint64_t prefix, uint8_t fill, uint64_t size, std::string& hex) override;
  Fault RestAll(uint8_t fill, bool& all) override;

 private:
  // The hashers' state at one place, and the CRC-32 of the bytes before it.
  struct State {
    std::array<std::unique_ptr<Hasher>, 3> hashers;
    uint32_t crc = 0;
  };
  bool Copy(const State& from, State& to) const;
  void Update(const uint8_t* bytes, uint32_t count);
  void UpdateRun(State& state, uint8_t byte, uint64_t count) const;
  void TellRun();

  HashLibrary& m_library;
  const FillRunCrc& m_runs;
  State m_all;   // of the bytes told so far
  State m_kept;  // at the kept length, once passed
  bool m_keepKnown = false;
  bool m_havekept = false;
  uint32_t m_keptAt = 0;
  uint32_t m_length = 0;  // fed so far
  bool m_restFf = true;   // every byte past the kept length is 0xFF
  bool m_restZero = true;
  // The run held back: m_runLength bytes of m_runByte ending at m_length.
  uint8_t m_runByte = 0;
  uint32_t m_runLength = 0;
  bool m_ended = false;
  bool m_copyFailed = false;
};

}  // namespace romtrim
