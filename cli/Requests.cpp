#include "cli/Requests.h"

#include "cli/OutputPath.h"

using namespace romtrim;

namespace {

// An entry's output is never its archive, which -i may not name (OutputOf refuses it).
const std::string& InputOf(const InputEntry& entry) { return entry.archive.empty() ? entry.path : entry.archive; }

}  // namespace

bool TrimRequestFor(FileSystem& files, const CliOptions& options, const InputEntry& entry, TrimRequest& request,
                    std::string& reason) {
  request.kind = entry.kind;
  request.input = InputOf(entry);
  if (!OutputOf(files, options, entry, request.output, reason)) return false;
  request.inPlace = options.inPlace;
  request.protectedOutput = ProtectedOutput::Refuse;
  request.replaceExisting = options.force;
  // -f replaces outputs, nothing more: data in a tail goes only on --cut-data's word.
  request.checkTail = true;
  request.cutData = options.noVerify;
  // Into a folder of its own, the whole set arrives: an image with nothing to cut is copied.
  request.writeWhenUnchanged = !options.outputDir.empty() && !options.inPlace;
  // ... and so does one that may not be cut: it is copied as it is, told why.
  // (Not for stdout: what goes there is the trim the user asked for, or nothing.)
  request.copyWhole = request.writeWhenUnchanged && !options.toStdout;
  request.keepSameOutput = true;
  request.clone = options.reflink;
  request.cancel = options.cancel;
  return true;
}

bool RestoreRequestFor(FileSystem& files, const CliOptions& options, const InputEntry& entry, RestoreRequest& request,
                       std::string& reason) {
  request.kind = entry.kind;
  request.input = InputOf(entry);
  if (!OutputOf(files, options, entry, request.output, reason)) return false;
  request.inPlace = options.inPlace;
  request.writeWhenFull = !options.outputDir.empty() && !options.inPlace;
  request.keepSameOutput = true;
  request.fill = options.fill;
  request.gbaSize = options.size;
  request.replaceExisting = options.force;
  request.clone = options.reflink;
  request.cancel = options.cancel;
  return true;
}
