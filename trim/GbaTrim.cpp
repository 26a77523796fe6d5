#include "trim/GbaTrim.h"

#include "trim/GbaScan.h"
#include "trim/ImageInput.h"
#include "trim/OutputAttributes.h"
#include "trim/TrimOutput.h"

namespace {

// The work buffer holds one block more than the image's blocks, as the scans expect.
uint64_t WorkBufferSize(uint32_t length) {
  const uint64_t blocks = length / GBA_BLOCK_SIZE + (length % GBA_BLOCK_SIZE != 0 ? 1 : 0);
  return (blocks + 1) * GBA_BLOCK_SIZE;
}

TrimFault CheckOutput(const char* outputPath) {
  const TrimFault fault = ProbeOutput(outputPath);
  if (fault != TrimFault::None) return fault;
  return IsProtectedOutput(outputPath) ? TrimFault::OutputProtected : TrimFault::None;
}

TrimFault WriteNewFile(const char* outputPath, const uint8_t* image, uint32_t kept) {
  TrimFault fault = CheckOutput(outputPath);
  SafeOutput output;
  if (fault == TrimFault::None) fault = output.Create(outputPath);
  if (fault == TrimFault::None) fault = output.Write(image, kept, kept);
  if (fault == TrimFault::None) fault = output.Finish();
  if (fault == TrimFault::None) fault = output.MoveIntoPlace();
  return fault;
}

TrimFault ReadWholeImage(const char* path, ImageBuffer& image, uint32_t& kept) {
  ImageInput input;
  TrimFault fault = input.Open(path);
  if (fault == TrimFault::None) fault = input.ReadAll(image, WorkBufferSize(input.Length()));
  const TrimFault closed = input.Close();
  if (fault != TrimFault::None || closed != TrimFault::None) return fault != TrimFault::None ? fault : closed;
  BufferBlocks blocks(image.data(), input.Length());
  return FindGbaKeptLength(blocks, kept);
}

TrimFault TrimToNewFile(const char* inputPath, const char* outputPath) {
  ImageBuffer image;
  uint32_t kept = 0;
  const TrimFault fault = ReadWholeImage(inputPath, image, kept);
  return fault != TrimFault::None ? fault : WriteNewFile(outputPath, image.data(), kept);
}

// Only the tail blocks the scans examine are read; the kept bytes stay where they are.
TrimFault TrimInPlace(const char* path) {
  ImageInput input;
  uint32_t kept = 0;
  TrimFault fault = input.Open(path);
  if (fault == TrimFault::None) {
    FileTailBlocks blocks(input);
    fault = FindGbaKeptLength(blocks, kept);
  }
  const TrimFault closed = input.Close();
  if (fault != TrimFault::None || closed != TrimFault::None) return fault != TrimFault::None ? fault : closed;
  fault = CheckOutput(path);
  return fault != TrimFault::None ? fault : CutInPlace(path, input.Length(), kept);
}

}  // namespace

TrimResult TrimGbaImage(const CString& inputPath, const CString& outputPath) {
  return RunTrim(inputPath, outputPath, TrimInPlace, TrimToNewFile);
}
