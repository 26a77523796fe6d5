#include "cli/Inputs.h"

#include <algorithm>

#include "cli/FolderList.h"
#include "cli/SystemFiles.h"

using namespace romtrim;

namespace {

InputEntry Failed(const std::string& path, const char* reason) {
  InputEntry entry;
  entry.path = path;
  entry.type = InputEntry::Type::Failed;
  entry.reason = reason;
  return entry;
}

const char* const kWalkedLink = "a link (named links are followed; links met in a folder are not)";

InputEntry Skipped(const std::string& path, const char* reason) {
  InputEntry entry = Failed(path, reason);
  entry.type = InputEntry::Type::Skipped;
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
    entry.walked = true;
    // A link met in a walk is not followed: a linked folder may lead back up the tree,
    // a linked file out of it. One that would have been taken is listed as skipped.
    const bool image = KindOfName(entry.path, entry.kind);
    if (child.isLink) {
      if (image || (recursive && child.isFolder)) out.push_back(Skipped(entry.path, kWalkedLink));
    } else if (recursive && child.isFolder) {
      AddFolder(entry.path, recursive, out);
    } else if (child.isFile && image) {  // a FIFO or device too, to be refused by name
      out.push_back(entry);
    }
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
