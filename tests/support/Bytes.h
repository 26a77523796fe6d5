#pragma once
// Bytes for the tests and the bench of both builds: deterministic patterns, header
// fields, prefixes.
#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Deterministic bytes that are neither 0x00 nor 0xFF fill.
Bytes Pattern(size_t length, uint32_t seed = 1);

// Sets a little-endian 32-bit value at at.
inline void PutU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
// Sets a little-endian 32-bit value at offset (the buffer grows as needed).
inline void PutU32(Bytes& bytes, size_t offset, uint32_t value) {
  if (bytes.size() < offset + 4) bytes.resize(offset + 4);
  PutU32(bytes.data() + offset, value);
}

// The first length bytes.
inline Bytes Head(const Bytes& bytes, size_t length) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length));
}
