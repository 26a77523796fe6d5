#pragma once
// Streams for the tests of the core's streamed images: bytes in memory handed out in
// odd-sized reads (1 byte, 4095, 1 MiB + 3, over and over), and the ways an archive
// entry goes wrong: a read that fails midway, an end before the declared length, bytes
// past it.
#include <cstdint>
#include <functional>
#include <string>

#include "core/ImageStream.h"
#include "support/Bytes.h"

class MemorySource : public romtrim::ByteSource {
 public:
  explicit MemorySource(const Bytes& bytes) : m_bytes(bytes), m_declared(bytes.size()) {}
  // The length told, whatever the bytes are.
  MemorySource& Declare(uint64_t length) {
    m_declared = length;
    return *this;
  }
  // The image's file name (the DAT's name rule); "game.nds" unless named.
  MemorySource& Named(std::string name) {
    m_name = std::move(name);
    return *this;
  }
  // Every read from this offset on fails with the library's reason.
  MemorySource& FailAt(uint64_t at) {
    m_failAt = at;
    return *this;
  }
  uint64_t Length() const override { return m_declared; }
  romtrim::SystemError Read(void* out, uint32_t count, uint32_t& got) override;
  uint64_t Position() const { return m_at; }
  std::string Name() const override { return m_name; }

 private:
  const Bytes& m_bytes;
  std::string m_name = "game.nds";
  uint64_t m_declared;
  uint64_t m_failAt = UINT64_MAX;
  uint64_t m_at = 0;
  size_t m_turn = 0;
};

// A long stream made as it is read (nothing held): byte(at) for each place.
class MadeSource : public romtrim::ByteSource {
 public:
  MadeSource(uint64_t length, std::function<void(uint64_t at, uint8_t* out, uint32_t count)> make)
      : m_length(length), m_make(std::move(make)) {}
  uint64_t Length() const override { return m_length; }
  romtrim::SystemError Read(void* out, uint32_t count, uint32_t& got) override;
  std::string Name() const override { return "game.nds"; }

 private:
  uint64_t m_length;
  std::function<void(uint64_t, uint8_t*, uint32_t)> m_make;
  uint64_t m_at = 0;
};

// The reason the sources fail with.
extern const char* const SOURCE_FAILURE;
