#pragma once
#include <cstdint>

// The two kinds of image, each with its own rule.
enum class ImageKind : uint8_t { Nds, Gba };
