#pragma once
// Runs the images on N worker threads, each with its own Worker, and hands every
// result to the report in input order as soon as it and those before it are done.
#include <functional>
#include <vector>

#include "cli/inputs/Inputs.h"
#include "cli/options/Options.h"
#include "cli/run/ImageResult.h"
#include "cli/run/RunMeter.h"
#include "core/FileApi.h"

// prepare is called on the worker's thread with each result as it is made (its report's
// lines); emit on the calling thread, once per entry (with its index), in order, and delivered after each
// batch of results emitted together, until delivered returns false (then no entry is
// started after); progress there too, after any image ends and every 100 ms besides,
// with meter (made for options.jobs workers at least) telling how far the run got. Once
// options.cancel is set no entry is started, and only those started are emitted.
// leftOut, where given, is called on the calling thread once the workers have started,
// before any entry is emitted: the entries it marks are worked on maybe, but never
// emitted (a run that writes nothing makes its claims meanwhile). Whatever throws on the
// calling thread is thrown on once every worker has ended the image it holds.
void RunInOrder(romtrim::FileSystem& files, const CliOptions& options, const std::vector<InputEntry>& entries,
                RunMeter& meter, const std::function<void(ImageResult&)>& prepare,
                const std::function<void(size_t, const ImageResult&)>& emit, const std::function<bool()>& delivered,
                const std::function<void()>& progress, const std::function<std::vector<bool>()>& leftOut = nullptr);
