// A file made whole at once, put in place by the same checks and the same safe output
// as an image's output.
#include <string>
#include <vector>

#include "core/OutputTarget.h"
#include "core/output/OutputChecks.h"
#include "core/output/OutputProcedure.h"
#include "core/output/SafeOutput.h"

namespace romtrim {

namespace {

// Whether the name at path is a link, as its folder lists it: the file interface asks
// every other question through links, and a link is no more than a name there.
Answer IsLinkAt(FileSystem& files, const std::string& path, SystemError& error) {
  const std::string folder = files.FolderOf(path);
  const Answer there = files.Exists(folder, error);
  if (there != Answer::Yes) return there;  // no folder, no link in it
  std::vector<FolderEntry> entries;
  error = files.ListFolder(folder, entries);
  if (error.Failed()) return Answer::CouldNotTell;
  const std::string name = files.CaseFolded(files.NameOf(path));
  for (const FolderEntry& entry : entries)
    if (entry.isLink && files.CaseFolded(entry.name) == name) return Answer::Yes;
  return Answer::No;
}

}  // namespace

Fault CheckWholeFile(FileSystem& files, const std::string& path, bool replaceExisting, bool& exists) {
  exists = false;
  SystemError error;
  // A move replaces a link by a file, and a write through it would change a file that
  // no one named: neither is asked for.
  switch (IsLinkAt(files, path, error)) {
    case Answer::Yes:
      return ImageFault::OutputIsLink;
    case Answer::CouldNotTell:
      return Fault(ImageFault::OutputUnchecked, error.text);
    case Answer::No:
      break;
  }
  // A folder is no file, forced or not (CheckNewOutput would call it an output that exists).
  switch (files.IsFolder(path, error)) {
    case Answer::Yes:
      return ImageFault::NotRegularFile;
    case Answer::CouldNotTell:
      return Fault(ImageFault::OutputUnchecked, error.text);
    case Answer::No:
      break;
  }
  return CheckNewOutput(files, path, replaceExisting, ProtectedOutput::Refuse, exists);
}

Fault WriteWholeFile(FileSystem& files, const std::string& path, const std::string& bytes, bool replaceExisting,
                     OutputDone& done) {
  done = OutputDone{};
  if (bytes.size() > 0xFFFFFFFFu) return ImageFault::TooLarge;
  bool exists = false;
  Fault fault = CheckWholeFile(files, path, replaceExisting, exists);
  if (fault.Failed()) return fault;
  SafeOutput output(files);
  fault = output.Create(path, NEW_FILE_PERMISSIONS, !exists);
  if (!fault.Failed()) fault = output.WriteAt(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (!fault.Failed()) fault = output.Finish();
  if (fault.Failed()) return fault;
  OutputTarget target;
  target.output = path;
  target.replaceExisting = replaceExisting;
  fault = MoveNewFile(files, target, output, exists, done);
  done.written = !fault.Failed();
  return fault;
}

}  // namespace romtrim
