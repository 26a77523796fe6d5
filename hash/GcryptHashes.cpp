// The hashes of the Windows build: libgcrypt's message digests, zlib's CRC-32.
#include <gcrypt.h>

#include "hash/Crc32Zlib.h"
#include "hash/SystemHashes.h"

namespace romtrim {

namespace {

// Start uses the number twice: to open the handle, and in the hasher, which needs it to read the
// digest and to know its length.
int Algorithm(HashKind kind) {
  switch (kind) {
    case HashKind::Md5:
      return GCRY_MD_MD5;
    case HashKind::Sha1:
      return GCRY_MD_SHA1;
    case HashKind::Sha256:
      return GCRY_MD_SHA256;
  }
  return GCRY_MD_SHA1;
}

// Owns its digest handle.
class GcryptHasher : public Hasher {
 public:
  // Takes over the open handle and closes it in the destructor. Copying is deleted because two
  // owners would close the same handle twice; Clone is the way to duplicate one.
  GcryptHasher(gcry_md_hd_t handle, int algorithm) : m_handle(handle), m_algorithm(algorithm) {}
  ~GcryptHasher() override { gcry_md_close(m_handle); }
  GcryptHasher(const GcryptHasher&) = delete;
  GcryptHasher& operator=(const GcryptHasher&) = delete;

  void Update(const void* data, size_t count) override { gcry_md_write(m_handle, data, count); }

  // gcry_md_copy duplicates the running state into a new handle, which the returned hasher owns,
  // so either can be finished or destroyed first.
  std::unique_ptr<Hasher> Clone() const override {
    gcry_md_hd_t copy = nullptr;
    if (gcry_md_copy(&copy, m_handle) != 0) return nullptr;
    return std::make_unique<GcryptHasher>(copy, m_algorithm);
  }

  Fault Finish(std::string& hex) override {
    // libgcrypt keeps no failure of a write: a digest it cannot read is all it tells.
    const unsigned char* digest = gcry_md_read(m_handle, m_algorithm);
    if (!digest) return Fault(ImageFault::HashFailed, "the digest could not be read");
    static const char kDigits[] = "0123456789abcdef";
    hex.clear();
    for (unsigned int i = 0; i < gcry_md_get_algo_dlen(m_algorithm); ++i) {
      hex += kDigits[digest[i] >> 4];
      hex += kDigits[digest[i] & 0xF];
    }
    return Fault();
  }

 private:
  gcry_md_hd_t m_handle;
  int m_algorithm;
};

class GcryptHashes : public HashLibrary {
 public:
  // libgcrypt is set up once, before its first use; digests need no secure memory.
  GcryptHashes() {
    // This call also initializes the library, so it comes before the control calls. The nullptr
    // asks for no minimum version. If it fails, Start gives nullptr for every kind.
    m_ready = gcry_check_version(nullptr) != nullptr;
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  }

  std::unique_ptr<Hasher> Start(HashKind kind) override {
    gcry_md_hd_t handle = nullptr;
    if (!m_ready || gcry_md_open(&handle, Algorithm(kind), 0) != 0) return nullptr;
    return std::make_unique<GcryptHasher>(handle, Algorithm(kind));
  }
  uint32_t Crc32(uint32_t crc, const void* data, size_t count) override { return ZlibCrc32(crc, data, count); }
  uint32_t Crc32Combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB) override {
    return ZlibCrc32Combine(crcA, crcB, lengthB);
  }

 private:
  bool m_ready = false;
};

}  // namespace

// The static is constructed during the first call, and other threads calling meanwhile wait for
// it, so the library's setup is complete before a Start can reach it.
HashLibrary& SystemHashes() {
  static GcryptHashes library;
  return library;
}

}  // namespace romtrim
