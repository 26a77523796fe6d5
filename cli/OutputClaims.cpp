#include "cli/OutputClaims.h"

#include <map>
#include <string>

#include "cli/FileIdentity.h"
#include "cli/OutputPath.h"

namespace {

// The keys one file answers to: its normalised path and, when it exists, its identity.
std::vector<std::string> KeysOf(const std::string& path) {
  std::vector<std::string> keys{"path " + NormalisedPath(path)};
  std::string identity;
  if (FileIdentityOf(path, identity)) keys.push_back("file " + identity);
  return keys;
}

// The index of the first entry that claimed one of keys, or none; the keys are
// claimed for entry when none was.
bool Claim(std::map<std::string, size_t>& claims, const std::vector<std::string>& keys, size_t entry,
           size_t& first) {
  for (const std::string& key : keys) {
    const auto found = claims.find(key);
    if (found != claims.end()) {
      first = found->second;
      return false;
    }
  }
  for (const std::string& key : keys) claims.emplace(key, entry);
  return true;
}

}  // namespace

void ClaimOutputs(FileSystem& files, const CliOptions& options, std::vector<InputEntry>& entries) {
  std::map<std::string, size_t> inputs;
  std::map<std::string, size_t> outputs;
  std::vector<InputEntry> kept;
  kept.reserve(entries.size());
  for (InputEntry& entry : entries) {
    if (entry.type != InputEntry::Type::Image) {
      kept.push_back(std::move(entry));
      continue;
    }
    size_t first = 0;
    if (!Claim(inputs, KeysOf(entry.path), kept.size(), first)) continue;  // taken once already
    std::string output;
    std::string reason;
    // An output that cannot go anywhere is told by the worker, in its place; check and
    // verify write none.
    const bool writes = options.command == Command::Trim || options.command == Command::Restore;
    if (writes && OutputOf(files, options, entry.path, output, reason) &&
        !Claim(outputs, KeysOf(output), kept.size(), first)) {
      entry.type = InputEntry::Type::Failed;
      entry.reason = "another input has the same output: " + kept[first].path;
    }
    kept.push_back(std::move(entry));
  }
  entries = std::move(kept);
}
