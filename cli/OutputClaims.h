#pragma once
// Before any work: every output is mapped back to its input, so that two inputs never
// write one output and one input is never worked on twice.
#include <vector>

#include "cli/Inputs.h"
#include "cli/Options.h"
#include "core/FileApi.h"

// An input named twice (by any spelling or link, or reached twice through folders) is
// kept once, where it first comes. A later input whose output is an earlier input's
// output (the same normalised path or, when it exists, the same file) is Failed:
// "another input has the same output: FIRST INPUT".
void ClaimOutputs(FileSystem& files, const CliOptions& options, std::vector<InputEntry>& entries);
