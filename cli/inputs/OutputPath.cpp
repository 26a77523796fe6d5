#include "cli/inputs/OutputPath.h"

#include "archive/EntryName.h"

using namespace romtrim;

namespace {

// The folder an archive's outputs go to below -o: its name less its extension (set for
// set.zip), or its whole name when nothing is left. False when that is no usable name
// (...zip would be "..", a step out of -o).
bool ArchiveFolderName(FileSystem& files, const std::string& archive, std::string& folder) {
  const std::string name = files.NameOf(archive);
  const size_t dot = name.rfind('.');
  folder = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  return IsUsableName(folder);
}

// An archive's entry: a plain image beside the archive (by its last name component
// alone), or below -o: in DIR, or with -r in a folder of the archive's name, mirrored
// as the archive is.
bool EntryOutputOf(FileSystem& files, const CliOptions& options, const InputEntry& entry, std::string& output,
                   std::string& reason) {
  std::string file;
  if (!EntryFileName(entry.entryName, file) && entry.datName.empty()) {
    reason = ENTRY_NAME_UNUSABLE;
    return false;
  }
  if (!entry.datName.empty()) file = entry.datName;
  if (options.outputDir.empty()) {
    // Named as a file's output is: no "./" before it when the archive was named without one.
    const bool bare = files.NameOf(entry.archive) == entry.archive;
    const std::string beside = bare ? file : files.Join(files.FolderOf(entry.archive), file);
    if (!entry.datName.empty()) {
      output = beside;
      return true;
    }
    output = options.command == Command::Restore ? RestoredOutputName(beside) : TrimOutputName(beside);
    return true;
  }
  // Without -r every output goes into DIR itself, as a file's does (a set zipped one
  // game an archive comes out as one folder of images); with -r the tree is mirrored,
  // each archive a folder of its own.
  if (!options.recursive) {
    output = files.Join(options.outputDir, file);
    return true;
  }
  std::string own;
  if (!ArchiveFolderName(files, entry.archive, own)) {
    reason = ARCHIVE_NAME_UNUSABLE;
    return false;
  }
  const std::string mirrored = entry.below.empty() ? "." : files.FolderOf(entry.below);
  std::string folder = mirrored == "." ? options.outputDir : files.Join(options.outputDir, mirrored);
  output = files.Join(files.Join(folder, own), file);
  return true;
}

// Beside its input, an image named as the DAT's rom already keeps the usual name
// (NAME_Trim.EXT): the DAT's own would be the input itself.
bool NamedAfterDat(FileSystem& files, const InputEntry& entry) {
  return !entry.datName.empty() && files.CaseFolded(files.NameOf(entry.path)) != files.CaseFolded(entry.datName);
}

}  // namespace

bool OutputOf(FileSystem& files, const CliOptions& options, const InputEntry& entry, std::string& output,
              std::string& reason) {
  const std::string& path = entry.path;
  if (!entry.archive.empty() && options.inPlace) {
    reason = "an archive is never changed: leave out -i";
    return false;
  }
  if (!entry.archive.empty() && options.outputDir.empty()) return EntryOutputOf(files, options, entry, output, reason);
  if (options.inPlace) {
    output = path;
    return true;
  }
  if (options.outputDir.empty()) {
    output = NamedAfterDat(files, entry)
                 ? (files.NameOf(path) == path ? entry.datName : files.Join(files.FolderOf(path), entry.datName))
             : options.command == Command::Restore ? RestoredOutputName(path)
                                                   : TrimOutputName(path);
    return true;
  }
  // A folder still missing is made by the run (the output's own folder, before its write).
  PathFacts facts;
  SystemError error;
  if (files.Look(options.outputDir, facts, error) == Answer::Yes && !facts.isFolder) {
    reason = "the output folder is not a folder";
    return false;
  }
  if (!entry.archive.empty()) return EntryOutputOf(files, options, entry, output, reason);
  if (!entry.datName.empty()) {
    // Mirrored with -r as the input's own name is: its folder below the one named.
    const std::string mirrored = entry.below.empty() ? "." : files.FolderOf(entry.below);
    output = files.Join(mirrored == "." ? options.outputDir : files.Join(options.outputDir, mirrored), entry.datName);
    return true;
  }
  output = files.Join(options.outputDir, entry.below.empty() ? files.NameOf(path) : entry.below);
  return true;
}
