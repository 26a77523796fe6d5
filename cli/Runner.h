#pragma once
// Runs the images on N worker threads, each with its own Worker, and hands every
// result to the report in input order as soon as it and those before it are done.
#include <functional>
#include <vector>

#include "cli/ImageResult.h"
#include "cli/Inputs.h"
#include "cli/Options.h"
#include "core/FileApi.h"

// emit is called on the calling thread, once per entry, in order, until it returns
// false (then no entry is started after); progress after any image ends, with the
// number done. Once options.cancel is set no entry is started, and only those started
// are emitted.
void RunInOrder(FileSystem& files, const CliOptions& options, const std::vector<InputEntry>& entries,
                const std::function<bool(const ImageResult&)>& emit, const std::function<void(size_t)>& progress);
