#pragma once
// The DS tail check, once, for a file and a stream alike: the bytes a trim cuts from a
// DS image (from its kept length to its end) must be padding (AllFill). A tail that
// holds data is a fault (TailHoldsData), unless the user lets the data go (cutData):
// then it is only told. A file reads its tail into Take (ReadTail); a stream hands it
// the tail's bytes as they pass.
#include <cstdint>

#include "core/ImageBuffer.h"
#include "core/ImageFault.h"
#include "core/ImageKind.h"
#include "core/image/ImageInput.h"

namespace romtrim {

class TailCheck {
 public:
  // checkTail: the user asked for the check (a GBA image's tail is never checked).
  TailCheck(ImageKind kind, bool checkTail, bool cutData)
      : m_check(checkTail && kind == ImageKind::Nds), m_cutData(cutData) {}

  // Whether the tail of an image of length bytes kept to kept is to be looked at.
  bool Wanted(uint32_t kept, uint32_t length) const { return m_check && kept < length; }
  // Bytes of the tail, in any pieces.
  void Take(const uint8_t* bytes, uint32_t count);
  // Data was found: no more of the tail needs to be read.
  bool DataFound() const { return m_data; }
  // TailHoldsData when data was found and not let go; else None.
  Fault Verdict() const { return m_data && !m_cutData ? Fault(ImageFault::TailHoldsData) : Fault(); }
  // The bytes cut that hold data (cutData): the whole tail once data is found in it.
  uint32_t DataCut(uint32_t kept, uint32_t length) const { return m_data && m_cutData ? length - kept : 0; }

 private:
  bool m_check;
  bool m_cutData;
  bool m_data = false;
};

// A file's tail [from, to) read into check through buffer (bufferSize bytes), until
// the end or data is found; the read's fault, or None.
Fault ReadTail(ImageInput& input, uint32_t from, uint32_t to, ImageBuffer& buffer, uint32_t bufferSize,
               TailCheck& check);

}  // namespace romtrim
