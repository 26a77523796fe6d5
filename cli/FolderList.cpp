/*
 * Tells what a path names and lists a folder's direct children, with one implementation for
 * Windows and one for other systems. ListFolder serves both: it empties the list, which the
 * platform's ListChildren only appends to.
 */
#include "cli/FolderList.h"

#ifdef _WIN32
#include "files/win32/WideFolder.h"

PathType TypeOfPath(const std::string& path) {
  switch (TypeOfWidePath(path)) {
    case WidePathType::Missing:
      return PathType::Missing;
    case WidePathType::File:
      return PathType::File;
    case WidePathType::Folder:
      return PathType::Folder;
    case WidePathType::Unreadable:
      break;
  }
  return PathType::Unreadable;
}

namespace {

bool ListChildren(const std::string& folder, std::vector<FolderChild>& children) {
  std::vector<WideFolderEntry> entries;
  if (!ListWideFolder(folder, entries)) return false;
  for (const WideFolderEntry& entry : entries) {
    FolderChild child;
    child.name = entry.name;
    child.isFolder = entry.isFolder;
    child.isLink = entry.isLink;
    child.isFile = !entry.isFolder;
    children.push_back(child);
  }
  return true;
}

}  // namespace

#else
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

PathType TypeOfPath(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(fs::path(path), error);
  // Tested before error, which can be set for a missing path too; the other order would report it
  // as Unreadable.
  if (status.type() == fs::file_type::not_found) return PathType::Missing;
  if (error) return PathType::Unreadable;
  return fs::is_directory(status) ? PathType::Folder : PathType::File;
}

namespace {

bool ListChildren(const std::string& folder, std::vector<FolderChild>& children) {
  std::error_code error;
  // A failed open or step ends the loop with error set, so the result is false while the children
  // read so far stay in the list.
  for (fs::directory_iterator it(fs::path(folder), error), end; !error && it != end; it.increment(error)) {
    FolderChild child;
    child.name = it->path().filename().native();
    // Kept apart from the loop's error, so one child whose type cannot be read does not end the
    // listing. A link to nothing comes out with isLink alone.
    std::error_code ignored;
    child.isFolder = it->is_directory(ignored);
    child.isLink = it->is_symlink(ignored);
    child.isFile = it->is_regular_file(ignored) || it->is_other(ignored);
    children.push_back(child);
  }
  return !error;
}

}  // namespace

#endif

bool ListFolder(const std::string& folder, std::vector<FolderChild>& children) {
  children.clear();
  return ListChildren(folder, children);
}
