#pragma once
#include <cstdint>

namespace romtrim {

// The two kinds of image, each with its own rule.
enum class ImageKind : uint8_t { Nds, Gba };

}  // namespace romtrim
