#pragma once
// Where an output goes: beside the input as NAME_Trim.EXT / NAME_Restored.EXT (the
// suffix before the extension's four bytes, the dialog's naming), into a folder under
// the input's own name, or over the input itself.
#include <string>

#include "cli/inputs/Inputs.h"
#include "cli/options/Options.h"
#include "core/FileApi.h"
#include "core/ImageNames.h"

// Where the output of entry goes under options: the input itself with -i, beside it
// without -o; with -o, DIR/(its path below the folder named), or DIR/NAME for a file
// named itself. False, with reason set, when it cannot go anywhere.
bool OutputOf(romtrim::FileSystem& files, const CliOptions& options, const InputEntry& entry, std::string& output,
              std::string& reason);
