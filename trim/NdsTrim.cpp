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
  if (input.Length() < NDS_MIN_LENGTH) return TrimFault::NotDsImage;
  TrimFault fault = input.ReadAt(0, header, headerLength);
  if (fault != TrimFault::None) return fault;
  const NdsPlan plan = PlanNdsTrim(header, headerLength, input.Length());
  if (plan.fault != TrimFault::None) return plan.fault;
  uint8_t signature[2] = {};
  if (plan.checkSignature && (fault = input.ReadAt(plan.keptLength, signature, 2)) != TrimFault::None) return fault;
  kept = NdsKeptLength(plan, signature);
  return TrimFault::None;
}

// The input's kept length and, for a new file, its whole image; the input is closed after.
TrimFault ReadInput(const char* path, uint32_t& length, uint32_t& kept, ImageBuffer* image) {
  ImageInput input;
  TrimFault fault = input.Open(path);
  if (fault == TrimFault::None) fault = ReadKeptLength(input, kept);
  if (fault == TrimFault::None && image) fault = input.ReadAll(*image, input.Length());
  length = input.Length();
  const TrimFault closed = input.Close();
  return fault != TrimFault::None ? fault : closed;
}

TrimFault WriteNewFile(const char* outputPath, const uint8_t* image, uint32_t kept) {
  TrimFault fault = ProbeOutput(outputPath);
  SafeOutput output;
  if (fault == TrimFault::None) fault = output.Create(outputPath);
  if (fault == TrimFault::None) fault = output.Write(image, kept, NDS_WRITE_CHUNK_SIZE);
  if (fault == TrimFault::None) fault = output.Finish();
  if (fault != TrimFault::None) return fault;
  ClearedAttributes attributes;
  fault = attributes.Clear(outputPath);
  if (fault == TrimFault::None) fault = output.MoveIntoPlace();
  if (fault != TrimFault::None) attributes.Restore();
  return fault;
}

TrimFault TrimToNewFile(const char* inputPath, const char* outputPath) {
  uint32_t length = 0;
  uint32_t kept = 0;
  ImageBuffer image;
  const TrimFault fault = ReadInput(inputPath, length, kept, &image);
  return fault != TrimFault::None ? fault : WriteNewFile(outputPath, image.data(), kept);
}

TrimFault TrimInPlace(const char* path) {
  uint32_t length = 0;
  uint32_t kept = 0;
  TrimFault fault = ReadInput(path, length, kept, nullptr);
  if (fault != TrimFault::None) return fault;
  ClearedAttributes attributes;
  fault = attributes.Clear(path);
  if (fault == TrimFault::None) fault = CutInPlace(path, length, kept);
  if (fault != TrimFault::None) attributes.Restore();
  return fault;
}

}  // namespace

TrimResult TrimNdsImage(const CString& inputPath, const CString& outputPath) {
  return RunTrim(inputPath, outputPath, TrimInPlace, TrimToNewFile);
}
