#include "trim/NdsTrim.h"

#include "trim/ImageInput.h"
#include "trim/NdsLayout.h"
#include "trim/OutputAttributes.h"
#include "trim/TrimOutput.h"

namespace {

// The kept length, from the header and, where a signature may follow, its first bytes.
TrimFault ReadKeptLength(ImageInput& input, uint32_t& kept) {
  uint8_t header[NDS_HEADER_BYTES] = {};
  const uint32_t headerLength = input.Length() < NDS_HEADER_BYTES ? input.Length() : NDS_HEADER_BYTES;
  if (input.Length() < NDS_MIN_LENGTH) return TrimFault::TooShort;
  TrimFault fault = input.ReadAt(0, header, headerLength);
  if (fault != TrimFault::None) return fault;
  const NdsPlan plan = PlanNdsTrim(header, headerLength, input.Length());
  if (plan.fault != TrimFault::None) return plan.fault;
  uint8_t signature[2] = {};
  if (plan.checkSignature && (fault = input.ReadAt(plan.keptLength, signature, 2)) != TrimFault::None) return fault;
  kept = NdsKeptLength(plan, signature);
  return TrimFault::None;
}

// Writes the first kept bytes of the open input to the output through a temporary
// file; the input is closed before the temporary file replaces the output.
TrimFault WriteNewFile(ImageInput& input, uint32_t kept, const char* outputPath, ImageBuffer& buffer) {
  TrimFault fault = ProbeOutput(outputPath);
  SafeOutput output;
  if (fault == TrimFault::None) fault = output.Create(outputPath);
  if (fault == TrimFault::None) fault = CopyKeptBytes(input, kept, output, buffer);
  const TrimFault closed = input.Close();
  if (fault == TrimFault::None) fault = closed;
  if (fault == TrimFault::None) fault = output.Finish();
  if (fault != TrimFault::None) return fault;
  ClearedAttributes attributes;
  fault = attributes.Clear(outputPath);
  if (fault == TrimFault::None) fault = output.MoveIntoPlace();
  if (fault != TrimFault::None) attributes.Restore();
  return fault;
}

TrimFault TrimToNewFile(const char* inputPath, const char* outputPath, ImageBuffer& buffer) {
  ImageInput input;
  uint32_t kept = 0;
  TrimFault fault = input.Open(inputPath);
  if (fault == TrimFault::None) fault = ReadKeptLength(input, kept);
  return fault != TrimFault::None ? fault : WriteNewFile(input, kept, outputPath, buffer);
}

TrimFault TrimInPlace(const char* path, ImageBuffer&) {
  ImageInput input;
  uint32_t kept = 0;
  TrimFault fault = input.Open(path);
  if (fault == TrimFault::None) fault = ReadKeptLength(input, kept);
  const TrimFault closed = input.Close();
  if (fault == TrimFault::None) fault = closed;
  if (fault != TrimFault::None) return fault;
  ClearedAttributes attributes;
  fault = attributes.Clear(path);
  if (fault == TrimFault::None) fault = CutInPlace(path, input.Length(), kept);
  if (fault != TrimFault::None) attributes.Restore();
  return fault;
}

}  // namespace

TrimResult TrimNdsImage(const CString& inputPath, const CString& outputPath, ImageBuffer& buffer) {
  return RunTrim(inputPath, outputPath, buffer, TrimInPlace, TrimToNewFile);
}

TrimResult TrimNdsImage(const CString& inputPath, const CString& outputPath) {
  ImageBuffer buffer;
  return TrimNdsImage(inputPath, outputPath, buffer);
}
