#include "core/DatVerify.h"

#include "core/FileDigests.h"
#include "core/ImageInput.h"
#include "core/KeptLength.h"

namespace {

ImageFault FirstFault(ImageFault first, ImageFault second) { return first != ImageFault::None ? first : second; }

}  // namespace

bool DatVerifier::Buffer() {
  if (!m_haveBuffer) m_haveBuffer = m_buffer.Allocate(CHUNK);
  return m_haveBuffer;
}

ImageFault DatVerifier::Verify(const std::string& path, DatMatch& match, uint32_t& length) {
  ImageInput input;
  input.ReportTo(m_progress);
  ImageFault fault = input.Open(m_files, path);
  length = input.Length();
  if (fault == ImageFault::None && !Buffer()) fault = ImageFault::OutOfMemory;
  FileDigests digests(m_library, input, m_buffer, CHUNK);
  if (fault == ImageFault::None) fault = digests.Read(input.Length());
  if (fault == ImageFault::None) fault = FindInDat(m_index, m_library, digests, match);
  return FirstFault(fault, input.Close());
}

ImageFault DatVerifier::PlanTrim(const std::string& path, ImageKind kind, DatTrimPlan& plan) {
  plan = DatTrimPlan{};
  ImageInput input;
  input.ReportTo(m_progress);
  ImageFault fault = input.Open(m_files, path);
  plan.length = input.Length();
  if (fault == ImageFault::None && !Buffer()) fault = ImageFault::OutOfMemory;
  if (fault == ImageFault::None) fault = FindKeptLength(input, kind, m_buffer, plan.kept);
  FileDigests digests(m_library, input, m_buffer, CHUNK);
  if (fault == ImageFault::None) fault = digests.Read(plan.kept);
  if (fault == ImageFault::None) fault = FindInDat(m_index, m_library, digests, plan.match);
  if (fault == ImageFault::None && plan.match.rom)
    fault = RestoresTo(*plan.match.rom, m_library, digests, plan.kept, plan.restores, plan.fill);
  return FirstFault(fault, input.Close());
}
