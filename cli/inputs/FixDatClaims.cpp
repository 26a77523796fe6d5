#include "cli/inputs/FixDatClaims.h"

#include "files/system/SystemFiles.h"

namespace {

// "PATH: --fixdat would write over WHAT", and the file's own name where path spells it
// otherwise; empty when path is not that file. byName: a file not made yet (a cache the
// run makes) is that file by its name.
std::string Over(const std::string& path, const std::string& file, const char* what, bool byName = false) {
  romtrim::FileSystem& files = SystemFiles();
  romtrim::SystemError reason;
  if (path != file && !(byName && files.NameKey(path) == files.NameKey(file)) &&
      files.SameFile(path, file, reason) != romtrim::Answer::Yes)
    return std::string();
  return path + ": --fixdat would write over " + what + (path == file ? "" : ": " + file);
}

}  // namespace

std::string FixDatOverReads(const std::string& path, const std::string& cache, const std::vector<DatHeader>& headers) {
  // SQLite's files beside the cache are the cache too.
  if (!cache.empty())
    for (const char* part : {"", "-wal", "-shm", "-journal"}) {
      std::string clash = Over(path, cache + part, "the digest cache", true);
      if (!clash.empty()) return *part ? path + ": --fixdat would write over the digest cache: " + cache : clash;
    }
  for (const DatHeader& header : headers) {
    std::string clash = Over(path, header.file.empty() ? header.path : header.file, "a DAT it reads");
    if (!clash.empty()) return clash;
  }
  return std::string();
}

std::string FixDatOverInputs(const std::string& path, const std::vector<InputEntry>& entries) {
  for (const InputEntry& entry : entries) {
    std::string clash = Over(path, entry.archive.empty() ? entry.path : entry.archive, "an image it reads");
    if (!clash.empty()) return clash;
  }
  return std::string();
}
