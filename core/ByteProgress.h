#pragma once
// How far the long loops of one image have got (bytes read, copied or hashed), told
// block by block so that a face can show a large image advancing. Called on the thread
// that works the image; it must be quick and cannot fail.
#include <cstdint>

namespace romtrim {

class ByteProgress {
 public:
  virtual void Passed(uint64_t bytes) = 0;

 protected:
  ~ByteProgress() = default;
};

}  // namespace romtrim
