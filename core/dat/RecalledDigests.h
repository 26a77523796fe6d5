#pragma once
// An image's digests answered from what a DigestMemory knew of the file, the file read
// (once, by FileDigests) only for a digest it did not know; what that read works out
// is kept to be remembered. A known value that is not well formed is worked out again.
#include <utility>
#include <vector>

#include "core/DigestMemory.h"
#include "core/ImageKind.h"
#include "core/dat/FileDigests.h"
#include "core/dat/TrimVerdict.h"

namespace romtrim {

class RecalledDigests : public KeptDigests {
 public:
  RecalledDigests(FileDigests& file, uint32_t length, std::vector<KnownDigest> known)
      : m_file(file), m_length(length), m_kept(length), m_known(std::move(known)) {}

  // What a trim keeps of the image read as kind, known (true) or to be found and told
  // by Keep.
  bool KnownKept(ImageKind kind, uint32_t& kept) const;
  // The other prefix the digests are asked for (the length unless given); before any.
  void Keep(uint32_t kept) { m_kept = kept < m_length ? kept : m_length; }
  void LearnKept(ImageKind kind, uint32_t kept);

  uint64_t Length() const override { return m_length; }
  Fault Crc32(uint64_t prefix, uint32_t& crc) override;
  Fault Hash(HashKind kind, uint64_t prefix, uint8_t fill, uint64_t size, std::string& hex) override;
  // Whether every byte past the kept ones is fill.
  Fault RestAll(uint8_t fill, bool& all) override;

  // What was worked out here that was not known.
  const std::vector<KnownDigest>& Learned() const { return m_learned; }

 private:
  const std::string* Known(DigestFact fact, uint64_t prefix, uint8_t fill, uint64_t size) const;
  void Learn(DigestFact fact, uint64_t prefix, uint8_t fill, uint64_t size, std::string value);
  Fault ReadFile();

  FileDigests& m_file;
  uint32_t m_length;
  uint32_t m_kept;
  bool m_read = false;
  std::vector<KnownDigest> m_known;
  std::vector<KnownDigest> m_learned;
};

}  // namespace romtrim
