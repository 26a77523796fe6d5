/*
 * Reads a cut tail piece by piece until its end or the first piece that holds data, which Take
 * remembers for the verdict.
 */
#include "core/image/TailCheck.h"

#include "core/image/Fill.h"

namespace romtrim {

void TailCheck::Take(const uint8_t* bytes, uint32_t count) {
  if (!m_data && !AllFill(bytes, count)) m_data = true;
}

Fault ReadTail(ImageInput& input, uint32_t from, uint32_t to, ImageBuffer& buffer, uint32_t bufferSize,
               TailCheck& check) {
  // bufferSize must be above 0, or at would never advance.
  for (uint32_t at = from; at < to && !check.DataFound();) {
    const uint32_t count = to - at < bufferSize ? to - at : bufferSize;
    const Fault fault = input.ReadAt(at, buffer.data(), count);
    if (fault != ImageFault::None) return fault;
    check.Take(buffer.data(), count);
    at += count;
  }
  return ImageFault::None;
}

}  // namespace romtrim
