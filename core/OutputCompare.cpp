/*
 * Tells whether the file at the output path already holds exactly the bytes that would be written.
 * Lengths are compared first, then contents, one block at a time from each side. A failed read, a
 * missing buffer or a stop also gives false, so false means only that sameness was not shown.
 */
#include "core/internal/OutputCompare.h"

#include <cstring>
#include <memory>

#include "core/ImageBuffer.h"

namespace romtrim {

namespace {

constexpr uint32_t kBlock = 256u << 10;

}  // namespace

std::unique_ptr<File> OpenExistingOutput(FileSystem& files, const std::string& path, uint64_t& length) {
  length = 0;
  SystemError error;
  // CouldNotTell fails each test too: only a plain, existing file is opened.
  if (files.Exists(path, error) != Answer::Yes || files.IsSpecial(path, error) != Answer::No ||
      files.IsFolder(path, error) != Answer::No)
    return nullptr;
  std::unique_ptr<File> file;
  if (files.Open(path, OpenMode::Read, file).Failed() || !file) return nullptr;
  if (file->GetLength(length).Failed()) return nullptr;
  return file;
}

bool OutputHolds(FileSystem& files, const std::string& path, NewBytes& bytes, const CancelFlag* cancel) {
  uint64_t length = 0;
  const std::unique_ptr<File> file = OpenExistingOutput(files, path, length);
  const uint64_t wanted = bytes.NewLength();
  if (!file || length != wanted) return false;
  ImageBuffer theirs, ours;
  if (!theirs.Allocate(kBlock) || !ours.Allocate(kBlock)) return false;
  for (uint64_t at = 0; at < wanted;) {
    if (Cancelled(cancel)) return false;
    // The last block is shorter: 600 KiB is compared as 256, 256 and 88 KiB.
    const uint32_t count = wanted - at < kBlock ? static_cast<uint32_t>(wanted - at) : kBlock;
    if (file->ReadAt(at, theirs.data(), count).Failed()) return false;
    if (bytes.ReadNew(at, ours.data(), count).Failed()) return false;
    if (std::memcmp(theirs.data(), ours.data(), count) != 0) return false;
    at += count;
  }
  return true;
}

}  // namespace romtrim
