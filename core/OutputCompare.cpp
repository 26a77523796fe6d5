#include "core/internal/OutputCompare.h"

#include <cstring>
#include <memory>

#include "core/ImageBuffer.h"

namespace romtrim {

namespace {

constexpr uint32_t kBlock = 256u << 10;

}  // namespace

bool OutputHolds(FileSystem& files, const std::string& path, NewBytes& bytes, const CancelFlag* cancel) {
  SystemError error;
  if (files.Exists(path, error) != Answer::Yes || files.IsSpecial(path, error) != Answer::No ||
      files.IsFolder(path, error) != Answer::No)
    return false;
  std::unique_ptr<File> file;
  if (files.Open(path, OpenMode::Read, file).Failed() || !file) return false;
  uint64_t length = 0;
  const uint64_t wanted = bytes.NewLength();
  if (file->GetLength(length).Failed() || length != wanted) return false;
  ImageBuffer theirs, ours;
  if (!theirs.Allocate(kBlock) || !ours.Allocate(kBlock)) return false;
  for (uint64_t at = 0; at < wanted;) {
    if (Cancelled(cancel)) return false;
    const uint32_t count = wanted - at < kBlock ? static_cast<uint32_t>(wanted - at) : kBlock;
    if (file->ReadAt(at, theirs.data(), count).Failed()) return false;
    if (bytes.ReadNew(at, ours.data(), count).Failed()) return false;
    if (std::memcmp(theirs.data(), ours.data(), count) != 0) return false;
    at += count;
  }
  return true;
}

}  // namespace romtrim
