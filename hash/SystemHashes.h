#pragma once
// The hash library of this build: libcrypto natively, libgcrypt on Windows; zlib for CRC-32.
#include "core/Hashes.h"

namespace romtrim {

// Thread-safe: each Hasher it starts is its own.
HashLibrary& SystemHashes();

}  // namespace romtrim
