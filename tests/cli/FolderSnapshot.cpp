/*
 * Describes each name in a folder by a string, so that two snapshots compare equal when nothing
 * they record has changed. Links are not followed, and regular files are read whole and hashed.
 */
#include "FolderSnapshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include "CliImages.h"

FolderSnapshot TakeSnapshot(const ScratchFolder& dir) {
  FolderSnapshot snapshot;
  for (const std::string& name : dir.List()) {
    const std::string path = dir / name;
    struct stat info;
    // lstat looks at a link itself, so a dangling one is still recorded; a name it cannot look up
    // is left out.
    if (lstat(path.c_str(), &info) != 0) continue;
    if (S_ISLNK(info.st_mode)) {
      char target[4096] = {};
      const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
      // readlink adds no terminating zero, so its length bounds the string; a failure leaves "link
      // to " alone.
      snapshot[name] = "link to " + std::string(target, length > 0 ? static_cast<size_t>(length) : 0);
    } else if (S_ISREG(info.st_mode)) {
      // FNV-1a, 64 bits.
      uint64_t hash = 14695981039346656037ull;
      const Bytes bytes = Content(path);
      for (const uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
      snapshot[name] =
          std::to_string(bytes.size()) + " bytes, " + std::to_string(hash) + ", links " + std::to_string(info.st_nlink);
    } else {
      snapshot[name] = S_ISDIR(info.st_mode) ? "folder" : S_ISFIFO(info.st_mode) ? "fifo" : "other";
    }
  }
  return snapshot;
}
