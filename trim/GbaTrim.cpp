#include "trim/GbaTrim.h"

#include "trim/GbaScan.h"
#include "trim/ImageInput.h"
#include "trim/OutputAttributes.h"
#include "trim/TrimOutput.h"

namespace {

TrimFault CheckOutput(const char* outputPath) {
  const TrimFault fault = ProbeOutput(outputPath);
  if (fault != TrimFault::None) return fault;
  return IsProtectedOutput(outputPath) ? TrimFault::OutputProtected : TrimFault::None;
}

// Only the tail blocks the scans examine are read.
TrimFault FindKeptLength(ImageInput& input, ImageBuffer& buffer, uint32_t& kept) {
  FileTailBlocks blocks(input, buffer);
  return FindGbaKeptLength(blocks, kept);
}

// Writes the first kept bytes of the open input to the output through a temporary
// file; the input is closed before the temporary file replaces the output.
TrimFault WriteNewFile(ImageInput& input, uint32_t kept, const char* outputPath, ImageBuffer& buffer) {
  TrimFault fault = CheckOutput(outputPath);
  SafeOutput output;
  if (fault == TrimFault::None) fault = output.Create(outputPath);
  if (fault == TrimFault::None) fault = CopyKeptBytes(input, kept, output, buffer);
  const TrimFault closed = input.Close();
  if (fault == TrimFault::None) fault = closed;
  if (fault == TrimFault::None) fault = output.Finish();
  if (fault == TrimFault::None) fault = output.MoveIntoPlace();
  return fault;
}

TrimFault TrimToNewFile(const char* inputPath, const char* outputPath, ImageBuffer& buffer) {
  ImageInput input;
  uint32_t kept = 0;
  TrimFault fault = input.Open(inputPath);
  if (fault == TrimFault::None) fault = FindKeptLength(input, buffer, kept);
  return fault != TrimFault::None ? fault : WriteNewFile(input, kept, outputPath, buffer);
}

// The kept bytes stay where they are.
TrimFault TrimInPlace(const char* path, ImageBuffer& buffer) {
  ImageInput input;
  uint32_t kept = 0;
  TrimFault fault = input.Open(path);
  if (fault == TrimFault::None) fault = FindKeptLength(input, buffer, kept);
  const TrimFault closed = input.Close();
  if (fault != TrimFault::None || closed != TrimFault::None) return fault != TrimFault::None ? fault : closed;
  fault = CheckOutput(path);
  return fault != TrimFault::None ? fault : CutInPlace(path, input.Length(), kept);
}

}  // namespace

TrimResult TrimGbaImage(const CString& inputPath, const CString& outputPath, ImageBuffer& buffer) {
  return RunTrim(inputPath, outputPath, buffer, TrimInPlace, TrimToNewFile);
}

TrimResult TrimGbaImage(const CString& inputPath, const CString& outputPath) {
  ImageBuffer buffer;
  return TrimGbaImage(inputPath, outputPath, buffer);
}
