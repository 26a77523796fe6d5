/*
 * Trim, Restore and Verify each answer ReadError with one fixed text: the source is not read, and
 * the report, plan and match objects passed in stay as they were.
 */
#include "core/ImageStream.h"

namespace romtrim {

// The file system, library and index are not owned and must outlive this object.
StreamedImages::StreamedImages(FileSystem& files, HashLibrary& library, const DatIndex* index)
    : m_files(files), m_library(library), m_index(index) {}

// Placeholders until the streamed rules are in: every call fails plainly.
Fault StreamedImages::Trim(ByteSource&, const TrimRequest&, TrimReport&, bool, StreamFound*, DatTrimPlan*) {
  return Fault(ImageFault::ReadError, "archives are not read yet");
}

Fault StreamedImages::Restore(ByteSource&, const RestoreRequest&, RestoreReport&, bool, DatMatch*) {
  return Fault(ImageFault::ReadError, "archives are not read yet");
}

Fault StreamedImages::Verify(ByteSource&, const std::string&, DatMatch&, uint32_t&) {
  return Fault(ImageFault::ReadError, "archives are not read yet");
}

}  // namespace romtrim
