#pragma once
// The core's trim and restore requests the options ask for, for an image file and an
// archive's entry alike (an entry's input is its archive: what its output may never be).
#include <string>

#include "cli/inputs/Inputs.h"
#include "cli/options/Options.h"
#include "core/FileApi.h"
#include "core/Restore.h"
#include "core/Trim.h"

// false with reason set when entry's output can go nowhere.
bool TrimRequestFor(romtrim::FileSystem& files, const CliOptions& options, const InputEntry& entry,
                    romtrim::TrimRequest& request, std::string& reason);
bool RestoreRequestFor(romtrim::FileSystem& files, const CliOptions& options, const InputEntry& entry,
                       romtrim::RestoreRequest& request, std::string& reason);
