#include "cli/Inputs.h"

#include <algorithm>

#include "cli/FolderList.h"
#include "cli/SystemFiles.h"

namespace {

InputEntry Failed(const std::string& path, const char* reason) {
  InputEntry entry;
  entry.path = path;
  entry.type = InputEntry::Type::Failed;
  entry.reason = reason;
  return entry;
}

void AddFolder(const std::string& folder, bool recursive, std::vector<InputEntry>& out) {
  std::vector<FolderChild> children;
  if (!ListFolder(folder, children)) {
    out.push_back(Failed(folder, "the folder could not be read"));
    return;
  }
  std::sort(children.begin(), children.end(),
            [](const FolderChild& a, const FolderChild& b) { return NameBefore(a.name, b.name); });
  for (const FolderChild& child : children) {
    InputEntry entry;
    entry.path = SystemFiles().Join(folder, child.name);
    // A linked folder is not entered: it may lead back up the tree.
    if (recursive && child.isFolder && !child.isLink) AddFolder(entry.path, recursive, out);
    // A FIFO or device with an image's name is listed, to be refused by name.
    else if (child.isFile && KindOfName(entry.path, entry.kind))
      out.push_back(entry);
  }
}

}  // namespace

std::vector<InputEntry> ExpandPaths(const std::vector<std::string>& paths, bool recursive) {
  std::vector<InputEntry> out;
  for (const std::string& path : paths) {
    const PathType type = TypeOfPath(path);
    if (type == PathType::Missing) {
      out.push_back(Failed(path, "no such file or folder"));
    } else if (type == PathType::Unreadable) {
      out.push_back(Failed(path, "the file could not be opened"));
    } else if (type == PathType::Folder) {
      AddFolder(path, recursive, out);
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
