#pragma once
// What a UTF-8 path names and what a folder holds, through the wide calls on the
// extended path (GetFileAttributesW, FindFirstFileW), for the command line's walk.
#include <string>
#include <vector>

enum class WidePathType { Missing, File, Folder, Unreadable };

struct WideFolderEntry {
  std::string name;  // UTF-8
  bool isFolder = false;
  bool isLink = false;  // a reparse point: a symbolic link or a junction
};

WidePathType TypeOfWidePath(const std::string& path);
// The folder's entries but "." and "..", in the order the system gives them; false
// when the folder cannot be read.
bool ListWideFolder(const std::string& folder, std::vector<WideFolderEntry>& entries);
