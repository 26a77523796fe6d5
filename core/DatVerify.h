#pragma once
// The DAT rules on image files: which rom a file is, what restore --dat pads it to, and
// whether trim --dat may cut it. Each verifier owns its read buffer and its tables of
// fill runs; one per worker.
#include <string>

#include "core/DatMatch.h"
#include "core/DigestMemory.h"
#include "core/FileApi.h"
#include "core/ImageBuffer.h"
#include "core/ImageKind.h"

namespace romtrim {

// What trim --dat makes of an image.
enum class DatTrimVerdict : uint8_t {
  Cut,              // restore --dat of the trimmed image gives back exactly this image
  NothingToCut,     // the image is in the DAT and its rule keeps all of it
  NotInDat,         // neither the image nor its trimmed form is a DAT's rom
  WouldNotRestore,  // the image is a rom, its trimmed form restores to none
  OtherDump,        // the trimmed image would restore to another dump (or be one)
  NoStrongHash,     // the rom it would restore to lists no MD5, SHA-1 or SHA-256
  Conflicting,      // the trimmed image is roms that restore differently (match.conflicting)
};

struct DatTrimPlan {
  DatTrimVerdict verdict = DatTrimVerdict::NotInDat;
  DatMatch match;  // the image's own, or (OtherDump, NoStrongHash, Conflicting) its trimmed form's
  uint32_t length = 0;
  uint32_t kept = 0;  // what the image's rule keeps
};

// The text an image is skipped with under trim --dat; empty for Cut and NothingToCut
// (and for Conflicting, whose roms the face names with their sizes).
std::string DescribeDatTrim(const DatTrimPlan& plan);

// What an image that is in no DAT is told with.
extern const char* const NOT_IN_DAT;

class DatVerifier {
 public:
  static constexpr uint32_t CHUNK = 1u << 20;

  DatVerifier(FileSystem& files, HashLibrary& library, const DatIndex& index)
      : m_files(files), m_library(library), m_index(index) {}
  DatVerifier(const DatVerifier&) = delete;
  DatVerifier& operator=(const DatVerifier&) = delete;
  // The bytes each look-up reads are told to progress (nullptr: to none).
  void ReportTo(ByteProgress* progress) { m_progress = progress; }
  // The digests each look-up works out are asked of and told to memory first (nullptr:
  // every file is read).
  void RememberIn(DigestMemory* memory) { m_memory = memory; }

  // Looks the file up; length is set once it is open.
  Fault Verify(const std::string& path, DatMatch& match, uint32_t& length);
  // The rom restore --dat pads the file to (RestoreTarget).
  Fault PlanRestore(const std::string& path, DatMatch& match, uint32_t& length);
  // A trim goes ahead only when it is provably reversible: restore --dat of the
  // trimmed image, by its own choice of rom, gives back exactly this image.
  Fault PlanTrim(const std::string& path, ImageKind kind, DatTrimPlan& plan);

 private:
  Fault Look(const std::string& path, DatMatch& match, uint32_t& length, bool restore);

  FileSystem& m_files;
  HashLibrary& m_library;
  const DatIndex& m_index;
  FillRunCrc m_runs;
  ImageBuffer m_buffer;  // allocated at the first read: a look-up the cache answers reads none
  ByteProgress* m_progress = nullptr;
  DigestMemory* m_memory = nullptr;
};

}  // namespace romtrim
