#pragma once
// The command line's text of a failed output, in the system's own words for a file
// that may not be written: POSIX knows read-only alone, Windows hidden and system too.
#include <string>

#include "core/FileApi.h"
#include "core/ImageFault.h"

// As DescribeOutputFault; with inPlace the protected file is the image itself.
std::string DescribeWriteFault(romtrim::FileSystem& files, const romtrim::Fault& fault, const std::string& output,
                               bool inPlace);
