/*
 * Tells whether an existing file already equals a new output, without writing anything. Open keeps
 * a handle only on a plain file it can measure, and Compare drops it at the first difference or
 * failed read. Once it is dropped, later Compare calls do nothing and Holds answers false.
 */
#include "core/output/OutputCompare.h"

#include <cstring>

namespace romtrim {

namespace {

constexpr uint32_t kBlock = 256u << 10;

}  // namespace

void OutputComparer::Open(FileSystem& files, const std::string& path) {
  Close();
  m_length = m_compared = 0;
  SystemError error;
  if (files.Exists(path, error) != Answer::Yes || files.IsSpecial(path, error) != Answer::No ||
      files.IsFolder(path, error) != Answer::No)
    return;
  std::unique_ptr<File> file;
  if (files.Open(path, OpenMode::Read, file).Failed() || !file) return;
  if (file->GetLength(m_length).Failed()) {
    m_length = 0;
    return;
  }
  m_existing = std::move(file);
}

void OutputComparer::Compare(uint64_t at, const uint8_t* bytes, uint32_t count, ImageBuffer& theirs, uint32_t chunk) {
  if (!m_existing || at != m_compared) return;
  // at equals m_compared, which never passes m_length, so this cannot wrap. With 100 existing
  // bytes, 10 new ones at 96 compare 4 and leave m_compared at 100; a next call at 106 is ignored.
  const uint32_t n = m_length - at < count ? static_cast<uint32_t>(m_length - at) : count;
  for (uint32_t done = 0; done < n;) {
    const uint32_t step = n - done < chunk ? n - done : chunk;
    if (m_existing->ReadAt(at + done, theirs.data(), step).Failed() ||
        std::memcmp(theirs.data(), bytes + done, step) != 0) {
      Close();
      return;
    }
    done += step;
  }
  m_compared = at + n;
}

// The new bytes read a block at a time and handed to the one compare; a length that
// differs is known before a byte is read.
bool OutputHolds(FileSystem& files, const std::string& path, NewBytes& bytes, const CancelFlag* cancel) {
  OutputComparer compare;
  compare.Open(files, path);
  const uint64_t wanted = bytes.NewLength();
  if (!compare.MayHold() || compare.ExistingLength() != wanted) return false;
  ImageBuffer theirs, ours;
  if (!theirs.Allocate(kBlock) || !ours.Allocate(kBlock)) return false;
  // A wanted length of 0 skips the loop, and Holds then accepts the empty existing file.
  for (uint64_t at = 0; at < wanted && compare.MayHold();) {
    if (Cancelled(cancel)) return false;
    const uint32_t count = wanted - at < kBlock ? static_cast<uint32_t>(wanted - at) : kBlock;
    if (bytes.ReadNew(at, ours.data(), count).Failed()) return false;
    compare.Compare(at, ours.data(), count, theirs, kBlock);
    at += count;
  }
  return compare.Holds(wanted);
}

}  // namespace romtrim
