#pragma once
// The digest cache's file is the run's own: one that is an image it reads, a DAT, the
// fixdat or an output of the run is a slip on the command line (--cache *.nds), told
// before anything is read or written.
#include <string>
#include <vector>

#include "cli/inputs/Inputs.h"
#include "cli/options/Options.h"
#include "core/FileApi.h"
#include "dat/DatFile.h"

// Empty when path is none of those; else the usage error's text.
std::string CacheClash(romtrim::FileSystem& files, const CliOptions& options, const std::vector<InputEntry>& entries,
                       const std::vector<DatHeader>& headers, const std::string& path);
