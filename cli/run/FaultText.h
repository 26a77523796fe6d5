#pragma once
// The command line's texts of a failure: an output's, and what an exception says.
#include <exception>
#include <string>

#include "core/FileApi.h"
#include "core/ImageFault.h"

// ImageFault::Changed told of a restore.
extern const char* const INPUT_CHANGED_IN_RESTORE;
// What no rule foresees.
extern const char* const UNEXPECTED_FAILURE;
// After the line of an output in the way (ImageFault::OutputExists).
extern const char* const REPLACE_WITH_FORCE;

// DescribeOutputFault's text; with inPlace the protected file is the image itself.
std::string DescribeWriteFault(romtrim::FileSystem& files, const romtrim::Fault& fault, const std::string& output,
                               bool inPlace);

// What an exception says happened: "not enough memory" for a failed allocation (as the
// core's OutOfMemory), else its own text.
std::string DescribeThrown(const std::exception& thrown);

// A fault of the fixdat as the line tells it after "PATH: ", with the system's reason.
std::string DescribeFixDatFault(const romtrim::Fault& fault, const std::string& path);
