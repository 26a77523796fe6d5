/*
 * Translates the reports of trim, restore, check and verify into the action, sizes, output and
 * notes of an ImageResult. Each translation tests the outcomes in a fixed order and returns at the
 * first that fits, so moving a test changes what an image is called. A check is told in two steps:
 * CheckMeasured gives the verdict from the sizes, then CheckPlanned may turn it into a refusal.
 * Guarded wraps a piece of work so that what it throws becomes a failed result.
 */
#include "cli/run/CommandResult.h"

#include "cli/run/CheckWarnings.h"
#include "cli/run/DatResult.h"
#include "cli/run/FaultText.h"

using namespace romtrim;

namespace {

const char* const kGbaGuess = "a GBA size is a guess (no header field holds it): --size sets it";
const char* const kFillGuess =
    "the fill is a guess (a trimmed image keeps none): --fill sets it; restore --dat gives the exact dump";
const char* const kBothGuessed =
    "the fill and the GBA size are guesses (no header field holds them): --fill and --size set them; restore --dat "
    "gives the exact dump";

}  // namespace

ImageResult ResultFor(const InputEntry& entry) {
  ImageResult result;
  result.path = entry.path;
  result.kind = entry.kind;
  result.archive = entry.archive;
  result.entry = entry.entryName;
  return result;
}

ImageResult Noted(ImageResult result, const InputEntry& entry) {
  // What is not written is named by nothing: a skip or a failure tells its own reason.
  if (entry.datNote.empty() || result.action == Action::Failed || result.action == Action::Skipped) return result;
  // The DAT's note goes first and an earlier note is kept after it: "a" and "b" become "a; b".
  result.note = result.note.empty() ? entry.datNote : entry.datNote + "; " + result.note;
  return result;
}

// The last return is reached only when something other than a std::exception was thrown: its
// handler is empty and falls through to it.
ImageResult Guarded(const InputEntry& entry, const std::function<ImageResult()>& work) {
  try {
    return work();
  } catch (const std::exception& thrown) {
    // This face's own (an allocation, a DAT look-up's): a trim, a restore and a check
    // throw nothing. Told as what it is: only a failed allocation is "not enough memory".
    ImageResult result = ResultFor(entry);
    return Fail(result, DescribeThrown(thrown));
  } catch (...) {
  }
  return Unexpected(entry);
}

ImageResult Unexpected(const InputEntry& entry) {
  ImageResult result = ResultFor(entry);
  return Fail(result, UNEXPECTED_FAILURE);
}

void SetSize(FileSystem& files, ImageResult& result, ImageFault fault, uint32_t length) {
  // length has 32 bits and cannot hold 4 GiB or more, so the size is asked of the file system. If
  // the look fails or finds a folder, the size stays unset.
  if (fault == ImageFault::TooLarge) {
    PathFacts facts;
    SystemError error;
    if (files.Look(result.path, facts, error) == Answer::Yes && !facts.isFolder) result.size = facts.size;
  } else if (fault != ImageFault::InputOpen && fault != ImageFault::NotRegularFile) {
    result.size = length;
  }
}

ImageResult& FailWrite(FileSystem& files, const CliOptions& options, ImageResult& result, const Fault& fault,
                       const std::string& output, bool inPlace) {
  // The core's text names a trim; a restore's input changed while it was restored.
  if (fault == ImageFault::Changed && options.command == Command::Restore)
    return Fail(result, WithReason(INPUT_CHANGED_IN_RESTORE, fault.reason));
  // Only an output that already exists gets the advice to use -f and has its path recorded; other
  // faults are described as they are.
  if (fault != ImageFault::OutputExists) return Fail(result, DescribeWriteFault(files, fault, output, inPlace));
  // The file in the way is the output: the line names it.
  result.failedPath = output;
  return Fail(result, DescribeWriteFault(files, fault, output, inPlace) + REPLACE_WITH_FORCE);
}

ImageResult& TrimResult(ImageResult& result, const CliOptions& options, const TrimRequest& request,
                        const TrimReport& report) {
  // Set before the outcomes are told apart, so each of them carries the size kept.
  result.after = report.kept;
  // cloned is left unset when nothing was written, which keeps "not cloned" apart from "no copy
  // made".
  if (report.written) result.cloned = report.cloned;
  if (report.upToDate) {
    result.action = Action::UpToDate;
    result.output = request.output;
    return result;
  }
  // Asked before the sizes are compared, so that an image copied whole is told with its reason
  // even where the size kept equals its length.
  if (report.copiedWhole != ImageFault::None) {
    result.action = options.dryRun ? Action::WouldCopyWhole : Action::CopiedWhole;
    result.reason = DescribeImageFault(report.copiedWhole);
    result.output = request.output;
    if (report.folderNotFlushed) result.note = WithReason(FOLDER_NOT_FLUSHED_NOTE, report.folderReason);
    return result;
  }
  if (report.kept == report.length) {
    result.action = Action::AlreadyTrimmed;
    if (request.writeWhenUnchanged) result.output = request.output;  // copied whole
    return result;
  }
  result.action = options.dryRun ? Action::WouldTrim : Action::Trimmed;
  result.output = request.output;
  result.dataCut = report.dataCut;
  if (report.folderNotFlushed) result.note = WithReason(FOLDER_NOT_FLUSHED_NOTE, report.folderReason);
  return result;
}

// A padded size of 0 means that no full size was worked out, so neither a new size nor the note
// about guessing it is given.
void RestoreSizes(ImageResult& result, const RestoreReport& report) {
  if (report.padded != 0) result.after = report.padded;
  if (report.guessed && report.padded != 0) result.note = kGbaGuess;
  if (report.written) result.cloned = report.cloned;
}

ImageResult& RestoreResult(ImageResult& result, const CliOptions& options, const RestoreRequest& request,
                           const RestoreReport& report) {
  // This runs first and may leave the GBA size note in result.note, which the steps below replace
  // or extend.
  RestoreSizes(result, report);
  if (report.upToDate) {
    result.action = Action::UpToDate;
    result.output = request.output;
    return result;
  }
  // Nothing has to be added, so the fill plays no part and its note is not given.
  if (report.padded == report.length) {
    result.action = Action::AlreadyFull;
    if (request.writeWhenFull) result.output = request.output;  // copied whole
    return result;
  }
  result.action = options.dryRun ? Action::WouldRestore : Action::Restored;
  result.output = request.output;
  // A trimmed image keeps no trace of its fill: without a DAT or --fill it is a guess.
  if (!options.dat && !options.fillGiven) {
    result.fillGuessed = true;
    // The assignment replaces the size note, but loses nothing: when the size was guessed too, the
    // combined text covers both. With a DAT or --fill given, the size note stands alone.
    result.note = report.guessed ? kBothGuessed : kFillGuess;
  }
  // Appended, where trim assigns its note, because a note about a guess may already be there.
  if (report.folderNotFlushed)
    result.note +=
        std::string(result.note.empty() ? "" : "; ") + WithReason(FOLDER_NOT_FLUSHED_NOTE, report.folderReason);
  return result;
}

bool CheckMeasured(const InputEntry& entry, bool tailChecked, const Fault& measured, const TrimReport& report,
                   ImageResult& result) {
  // A tail that holds data is a finding, not a failure of the measure: the sizes in the report
  // still stand and are used below.
  if (measured != ImageFault::None && measured != ImageFault::TailHoldsData) {
    // What the header seemed to say is no DS image's: only the failure is told.
    result.check.info.hasHeader = false;
    return false;
  }
  result.after = report.kept;
  // The tail is judged when it was read, or when there is none. With kept equal to length and no
  // fault, an empty tail counts as all fill. In other cases the field stays unset.
  if (entry.kind == ImageKind::Nds && (tailChecked || report.kept == report.length))
    result.check.tailAllFill = measured == ImageFault::None;
  result.action = report.kept == report.length ? Action::AlreadyTrimmed : Action::WouldTrim;
  return true;
}

void CheckPlanned(FileSystem& files, const CliOptions& options, const InputEntry& entry, const TrimRequest* plan,
                  const Fault& fault, const TrimReport& report, std::string failure, ImageResult& result) {
  if (plan && fault == ImageFault::None) {
    result.check.trim = report.upToDate ? "up to date" : report.kept == report.length ? "nothing to cut" : "would trim";
    return;
  }
  // The fault is described on a scratch result, so that what FailWrite does to it does not touch
  // the checked image. Only the reason is taken over, in the words a real trim would use.
  if (plan) {
    ImageResult planned = ResultFor(entry);
    failure = FailWrite(files, options, planned, fault, plan->output, plan->inPlace).reason;
  }
  TrimWouldFail(result, failure);
}

// The DAT fields are filled in either way; the form alone decides between Unknown and Verified.
ImageResult& VerifyResult(ImageResult& result, const DatIndex& index, const DatMatch& match) {
  SetDatFields(result, index, match);
  result.action = match.form == DatForm::None ? Action::Unknown : Action::Verified;
  return result;
}
