#pragma once
// Where an output goes: beside the input as NAME_Trim.EXT / NAME_Restored.EXT (the
// suffix before the extension's four bytes, the dialog's naming), into a folder under
// the input's own name, or over the input itself.
#include <string>

#include "cli/Options.h"
#include "core/FileApi.h"
#include "core/ImageNames.h"

// outputDir joined with the input's file name.
std::string InFolder(romtrim::FileSystem& files, const std::string& outputDir, const std::string& path);

// Where the output of path goes under options (the input itself with -i); false, with
// reason set, when it cannot go anywhere.
bool OutputOf(romtrim::FileSystem& files, const CliOptions& options, const std::string& path, std::string& output,
              std::string& reason);
