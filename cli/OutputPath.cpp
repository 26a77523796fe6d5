#include "cli/OutputPath.h"

using namespace romtrim;

bool OutputOf(FileSystem& files, const CliOptions& options, const InputEntry& entry, std::string& output,
              std::string& reason) {
  const std::string& path = entry.path;
  if (options.inPlace) {
    output = path;
    return true;
  }
  if (options.outputDir.empty()) {
    output = options.command == Command::Restore ? RestoredOutputName(path) : TrimOutputName(path);
    return true;
  }
  // A folder still missing is made by the run (the output's own folder, before its write).
  PathFacts facts;
  SystemError error;
  if (files.Look(options.outputDir, facts, error) == Answer::Yes && !facts.isFolder) {
    reason = "the output folder is not a folder";
    return false;
  }
  output = files.Join(options.outputDir, entry.below.empty() ? files.NameOf(path) : entry.below);
  return true;
}
