#include "core/DatVerify.h"

#include "core/dat/FileDigests.h"
#include "core/dat/RecalledDigests.h"
#include "core/dat/TrimVerdict.h"
#include "core/image/ImageInput.h"
#include "core/image/KeptLength.h"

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
Fault GivesBack(const DatMatch& target, KeptDigests& image, uint32_t length, bool& gives) {
  gives = false;
  if (target.form != DatForm::Trimmed || target.fullSize != length) return Fault();
  return image.RestAll(target.fill, gives);
}

// What the memory knew of one open file, and what it is told once the look-up is done.
class Recollection {
 public:
  Recollection(DigestMemory* memory, const std::string& path, ImageInput& input) {
    File* file = input.Opened();
    if (!memory || !file || file->Stamp(m_stamp).Failed() || m_stamp.length != input.Length()) return;
    m_memory = memory;
    m_memory->Recall(path, m_stamp, m_known, m_settled);
  }
  std::vector<KnownDigest> Known() { return std::move(m_known); }
  void Tell(const std::vector<KnownDigest>& learned) {
    if (m_memory && m_settled && !learned.empty()) m_memory->Remember(m_stamp, learned);
  }

 private:
  DigestMemory* m_memory = nullptr;
  FileStamp m_stamp;
  std::vector<KnownDigest> m_known;
  bool m_settled = false;
};

}  // namespace

std::string DescribeDatTrim(const DatTrimPlan& plan) {
  switch (plan.verdict) {
    case DatTrimVerdict::Cut:
    case DatTrimVerdict::NothingToCut:
    case DatTrimVerdict::Conflicting:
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

Fault JudgeTrim(const DatIndex& index, const FillRunCrc& runs, KeptDigests& image, const std::string& fileName,
                DatTrimPlan& plan) {
  Fault fault;
  if (plan.kept < plan.length) {
    KeptBytes trimmed(image, plan.kept);
    // The output's name (NAME_Trim.EXT) is the input's to the name rule.
    fault = RestoreTarget(index, runs, trimmed, fileName, plan.match);
    HashKind strongest = HashKind::Sha1;
    bool givesBack = false;
    if (fault == ImageFault::None && plan.match.rom && StrongestHash(*plan.match.rom, strongest))
      fault = GivesBack(plan.match, image, plan.length, givesBack);
    if (fault == ImageFault::None && plan.match.rom) {
      plan.verdict = !plan.match.conflicting.empty()              ? DatTrimVerdict::Conflicting
                     : !StrongestHash(*plan.match.rom, strongest) ? DatTrimVerdict::NoStrongHash
                     : givesBack                                  ? DatTrimVerdict::Cut
                                                                  : DatTrimVerdict::OtherDump;
    }
  }
  // Nothing restores from the kept bytes (or nothing is cut): whether the image itself
  // is a rom tells the two refusals (or an image with nothing to cut) apart.
  if (fault == ImageFault::None && !plan.match.rom) {
    fault = FindInDat(index, runs, image, fileName, plan.match);
    const bool known = fault == ImageFault::None && plan.match.rom;
    plan.verdict = !known                     ? DatTrimVerdict::NotInDat
                   : plan.kept >= plan.length ? DatTrimVerdict::NothingToCut
                                              : DatTrimVerdict::WouldNotRestore;
  }
  return fault;
}

Fault DatVerifier::Look(const std::string& path, DatMatch& match, uint32_t& length, bool restore) {
  ImageInput input;
  input.ReportTo(m_progress);
  Fault fault = input.Open(m_files, path);
  length = input.Length();
  FileDigests file(m_library, input, m_buffer, CHUNK);
  Recollection memory(fault == ImageFault::None ? m_memory : nullptr, path, input);
  RecalledDigests digests(file, input.Length(), memory.Known());
  if (fault == ImageFault::None)
    fault = restore ? RestoreTarget(m_index, m_runs, digests, m_files.NameOf(path), match)
                    : FindInDat(m_index, m_runs, digests, m_files.NameOf(path), match);
  if (fault == ImageFault::None) memory.Tell(digests.Learned());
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
  FileDigests file(m_library, input, m_buffer, CHUNK);
  Recollection memory(fault == ImageFault::None ? m_memory : nullptr, path, input);
  RecalledDigests digests(file, input.Length(), memory.Known());
  if (fault == ImageFault::None && !digests.KnownKept(kind, plan.kept)) {
    fault = m_buffer.Reserve(CHUNK) ? FindKeptLength(input, kind, m_buffer, plan.kept) : ImageFault::OutOfMemory;
    if (fault == ImageFault::None) digests.LearnKept(kind, plan.kept);
  }
  digests.Keep(plan.kept);
  if (fault == ImageFault::None) fault = JudgeTrim(m_index, m_runs, digests, m_files.NameOf(path), plan);
  if (fault == ImageFault::None) memory.Tell(digests.Learned());
  return FirstFault(fault, input.Close());
}

}  // namespace romtrim
