#pragma once
// What is known of a file's digests from an earlier run: a face keeps them (the
// command line in its digest cache) for as long as the file's stamp stays the same, so
// that a collection verified again is not read again. The DAT rules ask for them by
// the stamp of the file they opened and tell what they worked out.
#include <cstdint>
#include <string>
#include <vector>

#include "core/FileApi.h"

namespace romtrim {

// One fact of a file's bytes: of its first prefix bytes followed by fill up to size.
enum class DigestFact : uint8_t {
  Md5,          // = HashKind::Md5; value in lowercase hex
  Sha1,         // = HashKind::Sha1
  Sha256,       // = HashKind::Sha256
  Crc32,        // of the first prefix bytes (fill 0, size prefix), 8 hex digits
  KeptLength,   // what a trim keeps, decimal; prefix is the ImageKind it was read as
  RestAllFill,  // "1" when every byte past prefix is fill, else "0"
};

struct KnownDigest {
  DigestFact fact = DigestFact::Crc32;
  uint64_t prefix = 0;
  uint8_t fill = 0;
  uint64_t size = 0;
  std::string value;
};

class DigestMemory {
 public:
  virtual ~DigestMemory() = default;
  // What is known of the file at path with this stamp (nothing when it changed since,
  // nor where its stamp does not identify its bytes: stamp.unkeyedOn). settled says
  // whether what is worked out now may be remembered: a file changed a moment ago may
  // change again within the same tick of its clock, its stamp the same.
  virtual void Recall(const std::string& path, const FileStamp& stamp, std::vector<KnownDigest>& known,
                      bool& settled) = 0;
  // Adds these to what is known of the file with this stamp. Never fails: a memory that
  // cannot keep them forgets them.
  virtual void Remember(const FileStamp& stamp, const std::vector<KnownDigest>& learned) = 0;
};

}  // namespace romtrim
