#pragma once
// A ByteSource held to what it declares: its bytes read into the caller's memory in
// order, each read filled whole (a source may hand out fewer bytes a call), the stop
// flag looked at and the progress told once a read; a source that ends before its
// length or goes on past it is damaged.
#include <cstdint>

#include "core/ByteProgress.h"
#include "core/Cancel.h"
#include "core/ImageFault.h"
#include "core/ImageStream.h"

namespace romtrim {

class StreamReader {
 public:
  StreamReader(ByteSource& source, const CancelFlag* cancel, ByteProgress* progress)
      : m_source(source), m_cancel(cancel), m_progress(progress) {}

  // TooLarge for a declared length of 4 GiB or more (Length() is then 0).
  Fault Open();
  uint32_t Length() const { return m_length; }
  uint32_t Position() const { return m_position; }
  bool AtEnd() const { return m_position == m_length; }
  // Exactly count bytes (at most what is left) into out: Cancelled once the flag is set,
  // ReadError with the source's reason, or when the source ends first.
  Fault Fill(uint8_t* out, uint32_t count);
  // At the end: ReadError when the source has more than it declared.
  Fault CheckEnd();

 private:
  ByteSource& m_source;
  const CancelFlag* m_cancel;
  ByteProgress* m_progress;
  uint32_t m_length = 0;
  uint32_t m_position = 0;
};

// What a stream whose bytes run out or run on is told with.
extern const char* const STREAM_SHORTER;
extern const char* const STREAM_LONGER;

}  // namespace romtrim
