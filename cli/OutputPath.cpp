#include "cli/OutputPath.h"

#include <filesystem>
#include <system_error>

#include "cli/PathText.h"

std::string SuffixedName(const std::string& path, const char* suffix) {
  const size_t stem = path.size() >= 4 ? path.size() - 4 : 0;
  return path.substr(0, stem) + suffix + path.substr(stem);
}

std::string InFolder(FileSystem& files, const std::string& outputDir, const std::string& path) {
  return files.Join(outputDir, files.NameOf(path));
}

const char* OutputSuffix(Command command) { return command == Command::Restore ? "_Restored" : "_Trim"; }

bool OutputOf(FileSystem& files, const CliOptions& options, const std::string& path, std::string& output,
              std::string& reason) {
  if (options.inPlace) {
    output = path;
    return true;
  }
  if (options.outputDir.empty()) {
    output = SuffixedName(path, OutputSuffix(options.command));
    return true;
  }
  std::error_code error;
  if (!std::filesystem::is_directory(PathOf(options.outputDir), error)) {
    reason = "the output folder does not exist";
    return false;
  }
  output = InFolder(files, options.outputDir, path);
  return true;
}
