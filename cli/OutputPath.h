#pragma once
// Where an output goes: beside the input as NAME_Trim.EXT / NAME_Restored.EXT (the
// suffix before the extension's four bytes, the dialog's naming), into a folder under
// the input's own name, or over the input itself.
#include <string>

#include "cli/Options.h"
#include "core/FileApi.h"

// path less its last four bytes, suffix, then those four bytes.
std::string SuffixedName(const std::string& path, const char* suffix);

// outputDir joined with the input's file name.
std::string InFolder(FileSystem& files, const std::string& outputDir, const std::string& path);

// The suffix of the command's outputs: "_Trim" or "_Restored".
const char* OutputSuffix(Command command);

// Where the output of path goes under options (the input itself with -i); false, with
// reason set, when it cannot go anywhere.
bool OutputOf(FileSystem& files, const CliOptions& options, const std::string& path, std::string& output,
              std::string& reason);
