#pragma once
// One block of memory: a work buffer that a batch reuses from image to image. An
// allocation that fails leaves it empty instead of throwing.
#include <cstdint>
#include <memory>
#include <new>

namespace romtrim {

class ImageBuffer {
 public:
  static constexpr size_t kPageSize = 4096;

  // False when the memory cannot be had (or size is beyond what this process can address).
  bool Allocate(uint64_t size) {
    m_data.reset();
    m_size = 0;
    if (size > SIZE_MAX) return false;
    const size_t length = size == 0 ? 1 : static_cast<size_t>(size);
    m_data.reset(new (std::nothrow) uint8_t[length]);
    if (!m_data) return false;
    // Each page written once before the read: under Wine a fresh page faults twice on
    // its way into ReadFile, and those faults cost more than the read itself.
    for (size_t at = 0; at < length; at += kPageSize) m_data[at] = 0;
    m_size = length;
    return true;
  }
  // Keeps the block when it holds size bytes already; its contents are then kept too.
  bool Reserve(uint64_t size) { return (m_data && m_size >= size) || Allocate(size); }
  uint8_t* data() const { return m_data.get(); }

 private:
  std::unique_ptr<uint8_t[]> m_data;
  size_t m_size = 0;
};

}  // namespace romtrim
