#include "cli/run/Requests.h"

#include "cli/inputs/OutputPath.h"

using namespace romtrim;

namespace {

// What trim and restore ask of their output alike: where it goes, and how it is written.
bool TargetFor(FileSystem& files, const CliOptions& options, const InputEntry& entry, OutputTarget& target,
               std::string& reason) {
  // An entry's output is never its archive, which -i may not name (OutputOf refuses it).
  target.input = entry.archive.empty() ? entry.path : entry.archive;
  if (!OutputOf(files, options, entry, target.output, reason)) return false;
  target.inPlace = options.inPlace;
  target.protectedOutput = ProtectedOutput::Refuse;
  target.replaceExisting = options.force;
  target.keepSameOutput = true;
  target.clone = options.reflink;
  target.cancel = options.cancel;
  return true;
}

}  // namespace

bool TrimRequestFor(FileSystem& files, const CliOptions& options, const InputEntry& entry, TrimRequest& request,
                    std::string& reason) {
  request.kind = entry.kind;
  if (!TargetFor(files, options, entry, request, reason)) return false;
  // -f replaces outputs, nothing more: data in a tail goes only on --cut-data's word.
  request.checkTail = true;
  request.cutData = options.noVerify;
  // Into a folder of its own, the whole set arrives: an image with nothing to cut is copied.
  request.writeWhenUnchanged = !options.outputDir.empty() && !options.inPlace;
  // ... and so does one that may not be cut: it is copied as it is, told why.
  // (Not for stdout: what goes there is the trim the user asked for, or nothing.)
  request.copyWhole = request.writeWhenUnchanged && !options.toStdout;
  return true;
}

bool RestoreRequestFor(FileSystem& files, const CliOptions& options, const InputEntry& entry, RestoreRequest& request,
                       std::string& reason) {
  request.kind = entry.kind;
  if (!TargetFor(files, options, entry, request, reason)) return false;
  request.writeWhenFull = !options.outputDir.empty() && !options.inPlace;
  request.fill = options.fill;
  request.gbaSize = options.size;
  return true;
}
