#include "core/DatVerify.h"

#include "core/internal/FileDigests.h"
#include "core/internal/ImageInput.h"
#include "core/internal/KeptLength.h"

namespace romtrim {

const char* const NOT_IN_DAT = "not in the DAT";

namespace {

// The first kept bytes of an image as a file of their own: what restore --dat would
// read from the trimmed image.
class KeptBytes : public ImageDigests {
 public:
  KeptBytes(ImageDigests& image, uint64_t kept) : m_image(image), m_kept(kept) {}
  uint64_t Length() const override { return m_kept; }
  Fault Crc32(uint64_t prefix, uint32_t& crc) override { return m_image.Crc32(prefix, crc); }
  Fault Hash(HashKind kind, uint64_t prefix, uint8_t fill, uint64_t size, std::string& hex) override {
    return m_image.Hash(kind, prefix, fill, size, hex);
  }

 private:
  ImageDigests& m_image;
  uint64_t m_kept;
};

// Whether restoring the kept bytes to target gives back exactly the image they were
// cut from: a trimmed form of the image's own length, whose fill is all the image held
// past them.
bool GivesBack(const DatMatch& target, const FileDigests& image, uint32_t length) {
  return target.form == DatForm::Trimmed && target.fullSize == length && image.RestAll(target.fill);
}

}  // namespace

std::string DescribeDatTrim(const DatTrimPlan& plan) {
  switch (plan.verdict) {
    case DatTrimVerdict::Cut:
    case DatTrimVerdict::NothingToCut:
      return "";
    case DatTrimVerdict::NotInDat:
      return NOT_IN_DAT;
    case DatTrimVerdict::WouldNotRestore:
      return "the trimmed image would not restore to the DAT's dump";
    case DatTrimVerdict::OtherDump:
      return "the trimmed image would restore to another dump: " + (plan.match.rom ? plan.match.rom->game : "");
    case DatTrimVerdict::NoStrongHash:
      return "the DAT entry has no hash strong enough to prove the image";
  }
  return NOT_IN_DAT;
}

bool DatVerifier::Buffer() {
  if (!m_haveBuffer) m_haveBuffer = m_buffer.Allocate(CHUNK);
  return m_haveBuffer;
}

Fault DatVerifier::Look(const std::string& path, DatMatch& match, uint32_t& length, bool restore) {
  ImageInput input;
  input.ReportTo(m_progress);
  Fault fault = input.Open(m_files, path);
  length = input.Length();
  if (fault == ImageFault::None && !Buffer()) fault = ImageFault::OutOfMemory;
  FileDigests digests(m_library, input, m_buffer, CHUNK);
  if (fault == ImageFault::None) fault = digests.Read(input.Length());
  if (fault == ImageFault::None)
    fault = restore ? RestoreTarget(m_index, m_runs, digests, match) : FindInDat(m_index, m_runs, digests, match);
  return FirstFault(fault, input.Close());
}

Fault DatVerifier::Verify(const std::string& path, DatMatch& match, uint32_t& length) {
  return Look(path, match, length, false);
}

Fault DatVerifier::PlanRestore(const std::string& path, DatMatch& match, uint32_t& length) {
  return Look(path, match, length, true);
}

Fault DatVerifier::PlanTrim(const std::string& path, ImageKind kind, DatTrimPlan& plan) {
  plan = DatTrimPlan{};
  ImageInput input;
  input.ReportTo(m_progress);
  Fault fault = input.Open(m_files, path);
  plan.length = input.Length();
  if (fault == ImageFault::None && !Buffer()) fault = ImageFault::OutOfMemory;
  if (fault == ImageFault::None) fault = FindKeptLength(input, kind, m_buffer, plan.kept);
  FileDigests digests(m_library, input, m_buffer, CHUNK);
  if (fault == ImageFault::None) fault = digests.Read(plan.kept);
  if (fault == ImageFault::None && plan.kept < plan.length) {
    KeptBytes trimmed(digests, plan.kept);
    fault = RestoreTarget(m_index, m_runs, trimmed, plan.match);
    HashKind strongest = HashKind::Sha1;
    if (fault == ImageFault::None && plan.match.rom) {
      plan.verdict = !StrongestHash(*plan.match.rom, strongest)    ? DatTrimVerdict::NoStrongHash
                     : GivesBack(plan.match, digests, plan.length) ? DatTrimVerdict::Cut
                                                                   : DatTrimVerdict::OtherDump;
    }
  }
  // Nothing restores from the kept bytes (or nothing is cut): whether the image itself
  // is a rom tells the two refusals (or an image with nothing to cut) apart.
  if (fault == ImageFault::None && !plan.match.rom) {
    fault = FindInDat(m_index, m_runs, digests, plan.match);
    const bool known = fault == ImageFault::None && plan.match.rom;
    plan.verdict = !known                     ? DatTrimVerdict::NotInDat
                   : plan.kept >= plan.length ? DatTrimVerdict::NothingToCut
                                              : DatTrimVerdict::WouldNotRestore;
  }
  return FirstFault(fault, input.Close());
}

}  // namespace romtrim
