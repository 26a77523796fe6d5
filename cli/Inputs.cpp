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

// An image is somewhere below folder; links are not followed, as in a walk.
bool HoldsImage(const std::string& folder) {
  std::vector<FolderChild> children;
  if (!ListFolder(folder, children)) return false;
  ImageKind kind = ImageKind::Nds;
  for (const FolderChild& child : children)
    if (!child.isLink && child.isFile && KindOfName(child.name, kind)) return true;
  for (const FolderChild& child : children)
    if (!child.isLink && child.isFolder && HoldsImage(SystemFiles().Join(folder, child.name))) return true;
  return false;
}

// below is folder's own path below the folder named ("" for that one).
void AddFolder(const std::string& folder, const std::string& below, bool recursive, std::vector<InputEntry>& out,
               unsigned& unsearched) {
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
    entry.below = below.empty() ? child.name : SystemFiles().Join(below, child.name);
    entry.walked = true;
    // A link met in a walk is not followed: a linked folder may lead back up the tree,
    // a linked file out of it. One that would have been taken is listed as skipped.
    const bool image = KindOfName(entry.path, entry.kind);
    if (child.isLink) {
      if (image || (recursive && child.isFolder)) out.push_back(Skipped(entry.path, kWalkedLink));
    } else if (recursive && child.isFolder) {
      AddFolder(entry.path, entry.below, recursive, out, unsearched);
    } else if (child.isFolder) {
      if (HoldsImage(entry.path)) ++unsearched;
    } else if (child.isFile && image) {  // a FIFO or device too, to be refused by name
      out.push_back(entry);
    }
  }
}

}  // namespace

std::vector<InputEntry> ExpandPaths(const std::vector<std::string>& paths, bool recursive,
                                    std::vector<std::string>& unsearched) {
  std::vector<InputEntry> out;
  for (const std::string& path : paths) {
    const PathType type = TypeOfPath(path);
    if (type == PathType::Missing) {
      out.push_back(Failed(path, "no such file or folder"));
    } else if (type == PathType::Unreadable) {
      out.push_back(Failed(path, "the file could not be opened"));
    } else if (type == PathType::Folder) {
      unsigned subfolders = 0;
      AddFolder(path, "", recursive, out, subfolders);
      if (subfolders > 0)
        unsearched.push_back(path + ": " + std::to_string(subfolders) +
                             (subfolders == 1 ? " subfolder" : " subfolders") + " not searched (use -r)");
    } else {
      InputEntry entry;
      entry.path = path;
      if (!KindOfName(path, entry.kind)) {
        entry.type = InputEntry::Type::Skipped;
        entry.reason = "not a .nds, .dsi, .srl or .gba file";
      }
      out.push_back(entry);
    }
  }
  return out;
}
