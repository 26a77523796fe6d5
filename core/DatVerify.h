#pragma once
// The DAT rules on image files: which rom a file is, and whether a trim of it would
// restore to that rom. Each verifier owns its read buffer; one per worker.
#include <string>

#include "core/DatMatch.h"
#include "core/FileApi.h"
#include "core/ImageBuffer.h"
#include "core/ImageKind.h"

// What trimming an image under a DAT would give.
struct DatTrimPlan {
  DatMatch match;
  uint32_t length = 0;
  uint32_t kept = 0;      // what the image's rule keeps
  bool restores = false;  // the kept bytes padded with fill give match.rom
  uint8_t fill = 0xFF;
};

class DatVerifier {
 public:
  static constexpr uint32_t CHUNK = 1u << 20;

  DatVerifier(FileSystem& files, HashLibrary& library, const DatIndex& index)
      : m_files(files), m_library(library), m_index(index) {}
  DatVerifier(const DatVerifier&) = delete;
  DatVerifier& operator=(const DatVerifier&) = delete;
  // The bytes each look-up reads are told to progress (nullptr: to none).
  void ReportTo(ByteProgress* progress) { m_progress = progress; }

  // Looks the file up; length is set once it is open.
  ImageFault Verify(const std::string& path, DatMatch& match, uint32_t& length);
  // Looks the file up and, when it is found, whether its rule's kept bytes restore to it.
  ImageFault PlanTrim(const std::string& path, ImageKind kind, DatTrimPlan& plan);

 private:
  bool Buffer();

  FileSystem& m_files;
  HashLibrary& m_library;
  const DatIndex& m_index;
  ImageBuffer m_buffer;
  bool m_haveBuffer = false;
  ByteProgress* m_progress = nullptr;
};
