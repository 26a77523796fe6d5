#include "cli/OutputPath.h"

using namespace romtrim;

std::string InFolder(FileSystem& files, const std::string& outputDir, const std::string& path) {
  return files.Join(outputDir, files.NameOf(path));
}

bool OutputOf(FileSystem& files, const CliOptions& options, const std::string& path, std::string& output,
              std::string& reason) {
  if (options.inPlace) {
    output = path;
    return true;
  }
  if (options.outputDir.empty()) {
    output = options.command == Command::Restore ? RestoredOutputName(path) : TrimOutputName(path);
    return true;
  }
  PathFacts facts;
  SystemError error;
  if (files.Look(options.outputDir, facts, error) != Answer::Yes || !facts.isFolder) {
    reason = "the output folder does not exist";
    return false;
  }
  output = InFolder(files, options.outputDir, path);
  return true;
}
