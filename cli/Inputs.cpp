#include "cli/Inputs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "cli/PathText.h"

namespace fs = std::filesystem;

namespace {

InputEntry Failed(const std::string& path, const char* reason) {
  InputEntry entry;
  entry.path = path;
  entry.type = InputEntry::Type::Failed;
  entry.reason = reason;
  return entry;
}

void AddFolder(const fs::path& folder, bool recursive, std::vector<InputEntry>& out) {
  std::error_code error;
  std::vector<fs::directory_entry> children;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) children.push_back(*it);
  if (error) {
    out.push_back(Failed(PathText(folder), "the folder could not be read"));
    return;
  }
  std::sort(children.begin(), children.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
    return NameBefore(PathText(a.path().filename()), PathText(b.path().filename()));
  });
  for (const fs::directory_entry& child : children) {
    const std::string path = PathText(child.path());
    InputEntry entry;
    entry.path = path;
    // A linked folder is not entered: it may lead back up the tree.
    if (recursive && child.is_directory(error) && !child.is_symlink(error))
      AddFolder(child.path(), recursive, out);
    // A FIFO or device with an image's name is listed, to be refused by name.
    else if ((child.is_regular_file(error) || child.is_other(error)) && KindOfName(path, entry.kind))
      out.push_back(entry);
  }
}

}  // namespace

std::vector<InputEntry> ExpandPaths(const std::vector<std::string>& paths, bool recursive) {
  std::vector<InputEntry> out;
  for (const std::string& path : paths) {
    std::error_code error;
    const fs::file_status status = fs::status(PathOf(path), error);
    if (status.type() == fs::file_type::not_found) {
      out.push_back(Failed(path, "no such file or folder"));
    } else if (error) {
      out.push_back(Failed(path, "the file could not be opened"));
    } else if (fs::is_directory(status)) {
      AddFolder(PathOf(path), recursive, out);
    } else {
      InputEntry entry;
      entry.path = path;
      if (!KindOfName(path, entry.kind)) {
        entry.type = InputEntry::Type::Skipped;
        entry.reason = "not a .nds or .gba file";
      }
      out.push_back(entry);
    }
  }
  return out;
}
