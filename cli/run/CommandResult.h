#pragma once
// What each command's core report comes to as an ImageResult, for an image file and an
// archive's entry alike: trim, restore, check and verify, and the pieces they share.
#include <functional>
#include <string>

#include "cli/inputs/Inputs.h"
#include "cli/options/Options.h"
#include "cli/run/ImageResult.h"
#include "core/DatIndex.h"
#include "core/DatMatch.h"
#include "core/FileApi.h"
#include "core/Restore.h"
#include "core/Trim.h"

// A result of entry that says nothing yet but its path and kind.
ImageResult ResultFor(const InputEntry& entry);

// result, with the note of entry's --dat-names name where it is written (DatNames.h).
ImageResult Noted(ImageResult result, const InputEntry& entry);

// work's result, or entry's failure by what it threw: never throws.
ImageResult Guarded(const InputEntry& entry, const std::function<ImageResult()>& work);
// entry failed by what no rule foresees.
ImageResult Unexpected(const InputEntry& entry);

// The size of an input that was opened; a file that could not be has none, and one of
// 4 GiB or more is told by the system.
void SetSize(romtrim::FileSystem& files, ImageResult& result, romtrim::ImageFault fault, uint32_t length);

// result failed by a write's fault; an existing output is named as the file in the way.
ImageResult& FailWrite(romtrim::FileSystem& files, const CliOptions& options, ImageResult& result,
                       const romtrim::Fault& fault, const std::string& output, bool inPlace);

// trim: result told by what a trim (or its plan) did at request's target.
ImageResult& TrimResult(ImageResult& result, const CliOptions& options, const romtrim::TrimRequest& request,
                        const romtrim::TrimReport& report);

// restore: the size and the note of a guessed GBA size, known even when it failed.
void RestoreSizes(ImageResult& result, const romtrim::RestoreReport& report);
// restore: result told by what a restore (or its plan) did at request's target.
ImageResult& RestoreResult(ImageResult& result, const CliOptions& options, const romtrim::RestoreRequest& request,
                           const romtrim::RestoreReport& report);

// check's verdict from what the rule measured (tailChecked: the tail was read); false,
// the header taken for none, when the measure failed.
bool CheckMeasured(const InputEntry& entry, bool tailChecked, const romtrim::Fault& measured,
                   const romtrim::TrimReport& report, ImageResult& result);
// check: what trim would do, from its own plan (plan, its fault and report: every check
// of the real run included). Without a plan (its output could go nowhere), failure says
// why already. A trim that would fail makes the image's action WouldFail, however much
// it would save, unless the image failed already.
void CheckPlanned(romtrim::FileSystem& files, const CliOptions& options, const InputEntry& entry,
                  const romtrim::TrimRequest* plan, const romtrim::Fault& fault, const romtrim::TrimReport& report,
                  std::string failure, ImageResult& result);

// verify: result told by the rom of index the image matched, if any.
ImageResult& VerifyResult(ImageResult& result, const romtrim::DatIndex& index, const romtrim::DatMatch& match);
