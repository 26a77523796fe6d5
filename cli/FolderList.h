#pragma once
// What a path names and what a folder holds, for the walk over the PATH arguments:
// std::filesystem on POSIX, the wide calls on Windows (UTF-8 paths, any name Windows
// can hold, paths past MAX_PATH).
#include <string>
#include <vector>

enum class PathType { Missing, File, Folder, Unreadable };

struct FolderChild {
  std::string name;
  bool isFolder = false;  // a link to a folder too
  bool isLink = false;
  bool isFile = false;  // a regular file, a FIFO or a device, or a link to one
};

PathType TypeOfPath(const std::string& path);
// The folder's children, in the order the system lists them (the caller sorts them by
// the core's NameBefore); false when it cannot be read.
bool ListFolder(const std::string& folder, std::vector<FolderChild>& children);
