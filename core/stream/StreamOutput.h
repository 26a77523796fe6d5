#pragma once
// The new output of an image read once, made as its bytes pass, by the same steps as
// PutOutput's: its checks (CheckNewTarget) made before the first byte, the working
// file written in order, an existing output compared as the bytes pass (the up-to-date
// rule), and at the end flushed and moved into place (MoveNewFile). What PutOutput
// tells at once is told here at the end, in the same order, so that a fault the image
// itself holds (its rule's, its tail's) comes first as it does for a file.
#include <cstdint>

#include "core/FileApi.h"
#include "core/ImageBuffer.h"
#include "core/ImageFault.h"
#include "core/OutputTarget.h"
#include "core/output/OutputCompare.h"
#include "core/output/SafeOutput.h"

namespace romtrim {

class StreamOutput {
 public:
  // compare: memory of chunk bytes for the existing output's bytes (keepSameOutput).
  StreamOutput(FileSystem& files, const OutputTarget& target, ImageBuffer& compare, uint32_t chunk)
      : m_files(files), m_target(target), m_compare(compare), m_chunk(chunk), m_working(files) {}

  // Before the first byte: the checks, and (unless plan) the working file.
  void Begin(bool plan);
  // The new output's next bytes, at at (in order, from 0 on).
  void Put(uint64_t at, const uint8_t* bytes, uint32_t count);
  // The new output's bytes from at up to end are fill (buffer: chunk bytes to fill from).
  void PutFill(uint64_t at, uint8_t fill, uint64_t end, ImageBuffer& buffer);
  // Once the image has passed and holds no fault of its own: the new output is its
  // first length bytes. Up to date (nothing written), or the checks' fault, or with
  // plan nothing more; else a failed write, or the working file cut to length,
  // flushed and moved over the output.
  Fault Finish(uint64_t length, bool plan, OutputDone& done);

 private:
  // Writes the held-back run of fill bytes from its start up to end.
  void WriteRun(uint64_t end);

  FileSystem& m_files;
  const OutputTarget& m_target;
  ImageBuffer& m_compare;
  uint32_t m_chunk;
  SafeOutput m_working;
  bool m_writing = false;
  Fault m_checked;  // CheckNewTarget's
  bool m_exists = false;
  Fault m_written;     // the first failed write
  uint64_t m_end = 0;  // one past the last byte written
  // A run of one fill byte at the end of what was put, not written yet: a GBA image's
  // kept length is known only at its end, and a tail of fill it cuts never takes room
  // on the disk (an output needs no more room than its kept bytes).
  uint64_t m_runStart = 0;
  uint64_t m_runEnd = 0;
  uint8_t m_runByte = 0;
  ImageBuffer m_fill;
  OutputComparer m_existing;  // the up-to-date rule's
};

}  // namespace romtrim
