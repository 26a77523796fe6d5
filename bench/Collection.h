#pragma once
// Writes the bench's images with the Win32 calls the dialog's bench runs on.
#include <string>

#include "bench/CollectionImages.h"

// Writes one image into folder (a Windows path); false when the file cannot be written.
bool WriteImage(const std::string& folder, const BenchImage& image);
