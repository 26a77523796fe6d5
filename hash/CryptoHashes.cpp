// The hashes of the native build: libcrypto's EVP digests, zlib's CRC-32.
#include <openssl/err.h>
#include <openssl/evp.h>

#include "hash/Crc32Zlib.h"
#include "hash/SystemHashes.h"

namespace romtrim {

namespace {

struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

// The library's text of this thread's first queued failure (the queue emptied); empty
// where it queued none.
std::string LibraryReason() {
  // ERR_get_error takes the oldest entry off the queue, so the first call gets the root failure.
  // The loop drops the rest, or the next failure on this thread would be told with a stale reason.
  const unsigned long first = ERR_get_error();
  while (ERR_get_error() != 0) {
  }
  if (first == 0) return "";
  char text[256];
  ERR_error_string_n(first, text, sizeof text);
  return text;
}

// Owns its EVP context.
class EvpHasher : public Hasher {
 public:
  explicit EvpHasher(Context context) : m_context(std::move(context)) {}

  void Update(const void* data, size_t count) override {
    // Once a call has failed, later data is skipped, so m_reason keeps the first failure until
    // Finish reports it.
    if (m_ok && EVP_DigestUpdate(m_context.get(), data, count) != 1) Failed(LibraryReason());
  }

  std::unique_ptr<Hasher> Clone() const override {
    Context copy(EVP_MD_CTX_new());
    // A hasher that has failed or is already finished has no state worth copying, so it gives
    // nullptr. The original is left as it was and can take more data.
    if (!copy || !m_ok || EVP_MD_CTX_copy_ex(copy.get(), m_context.get()) != 1) return nullptr;
    return std::make_unique<EvpHasher>(std::move(copy));
  }

  Fault Finish(std::string& hex) override {
    if (!m_ok) return Fault(ImageFault::HashFailed, m_reason);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    const bool made = EVP_DigestFinal_ex(m_context.get(), digest, &size) == 1;
    // Runs on success too: it marks the context as spent, so a second Finish returns HashFailed,
    // Update does nothing and Clone gives nullptr.
    Failed(made ? "the digest was made already" : LibraryReason());  // a context is finished once
    if (!made) return Fault(ImageFault::HashFailed, m_reason);
    static const char kDigits[] = "0123456789abcdef";
    // Reached only with a digest in hand; on a fault the caller's string keeps its old content.
    hex.clear();
    for (unsigned int i = 0; i < size; ++i) {
      // High half first: a byte 0x3F becomes "3f", so a SHA-1 of 20 bytes gives 40 digits.
      hex += kDigits[digest[i] >> 4];
      hex += kDigits[digest[i] & 0xF];
    }
    return Fault();
  }

 private:
  void Failed(std::string reason) {
    m_ok = false;
    m_reason = std::move(reason);
  }

  Context m_context;
  bool m_ok = true;
  std::string m_reason;  // the library's, from its first failure
};

const EVP_MD* Digest(HashKind kind) {
  switch (kind) {
    case HashKind::Md5:
      return EVP_md5();
    case HashKind::Sha1:
      return EVP_sha1();
    case HashKind::Sha256:
      return EVP_sha256();
  }
  return nullptr;
}

class CryptoHashes : public HashLibrary {
 public:
  std::unique_ptr<Hasher> Start(HashKind kind) override {
    Context context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), Digest(kind), nullptr) != 1) return nullptr;
    return std::make_unique<EvpHasher>(std::move(context));
  }

  uint32_t Crc32(uint32_t crc, const void* data, size_t count) override { return ZlibCrc32(crc, data, count); }
  uint32_t Crc32Combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB) override {
    return ZlibCrc32Combine(crcA, crcB, lengthB);
  }
};

}  // namespace

HashLibrary& SystemHashes() {
  // Built on the first call, which C++ makes once even when threads race; it has no fields, so
  // callers share no state through it.
  static CryptoHashes library;
  return library;
}

}  // namespace romtrim
