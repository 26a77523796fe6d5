#include "cli/inputs/CacheClaims.h"

#include "cli/inputs/OutputPath.h"

using romtrim::Answer;
using romtrim::SystemError;

namespace {

// By its spelling, its key (a name not made yet, through links), or its identity.
bool SameName(romtrim::FileSystem& files, const std::string& a, const std::string& b) {
  if (a == b || files.NameKey(a) == files.NameKey(b)) return true;
  SystemError error;
  return files.SameFile(a, b, error) == Answer::Yes;
}

}  // namespace

std::string CacheClash(romtrim::FileSystem& files, const CliOptions& options, const std::vector<InputEntry>& entries,
                       const std::vector<DatHeader>& headers, const std::string& path) {
  const std::string told = path + ": --cache names ";
  for (const std::string& dat : options.datFiles)
    if (SameName(files, path, dat)) return told + "a DAT the run reads";
  for (const DatHeader& header : headers)
    if (!header.file.empty() && SameName(files, path, header.file)) return told + "a DAT the run reads";
  if (!options.fixDat.empty() && SameName(files, path, options.fixDat)) return told + "the fixdat";
  // Of the images only those of the cache's own file name are looked at closely (a run
  // may have many): a link of another name to an image is no cache of ours, and is left
  // alone when opened.
  const std::string name = files.CaseFolded(files.NameOf(path));
  const auto named = [&](const std::string& other) { return files.CaseFolded(files.NameOf(other)) == name; };
  const bool writes = options.command == Command::Trim || options.command == Command::Restore;
  for (const InputEntry& entry : entries) {
    const std::string& read = entry.archive.empty() ? entry.path : entry.archive;
    if (named(read) && SameName(files, path, read)) return told + "an input of the run";
    std::string output;
    std::string reason;
    if (writes && entry.type == InputEntry::Type::Image && OutputOf(files, options, entry, output, reason) &&
        named(output) && SameName(files, path, output))
      return told + "an output of the run";
  }
  return "";
}
