#pragma once
// One block of memory for one image; an allocation that fails leaves it empty
// instead of throwing.
#include <cstdint>
#include <memory>
#include <new>

class ImageBuffer {
 public:
  // False when the memory cannot be had (or size is beyond what this process can address).
  bool Allocate(uint64_t size) {
    m_data.reset();
    if (size > SIZE_MAX) return false;
    m_data.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : static_cast<size_t>(size)]);
    return m_data != nullptr;
  }
  uint8_t* data() const { return m_data.get(); }

 private:
  std::unique_ptr<uint8_t[]> m_data;
};
