#pragma once
// Small DS and GBA images for the window tests, and what trimming leaves of them.
#include <string>

#include "support/TestFiles.h"

struct TestImage {
  std::string path;
  Bytes content;
  Bytes trimmed;  // what a correct trim writes
};

// A DS image of size bytes whose header declares used bytes (a plain DS cartridge).
TestImage MakeNdsImage(const std::string& path, size_t size, uint32_t used, uint32_t seed);
// A GBA image of dataBlocks 1 KiB blocks of data followed by fillBlocks of 0xFF.
TestImage MakeGbaImage(const std::string& path, size_t dataBlocks, size_t fillBlocks, uint32_t seed);
