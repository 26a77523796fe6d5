#pragma once
// Images for the command-line tests, written into a scratch folder.
#include <string>

#include "support/Images.h"

// GBA images are FilledGbaImage (support/Images.h).

// A DS image of length bytes, used bytes of data then 0xFF, on a chip of 128 KiB << capacityCode.
Bytes DsImage(size_t length, uint32_t used, uint8_t capacityCode = 0, uint32_t seed = 7);
// text (UTF-8, no character past U+FFFF) as UTF-16, with a byte order mark or none.
std::string Utf16(const std::string& text, bool big, bool mark);
// Reads a file whole; empty when it cannot be read.
Bytes Content(const std::string& path);
