#include "core/RunClaims.h"

#include <map>

namespace {

using Claims = std::map<std::string, size_t>;

// The keys one path answers to: its name and, when a file is there, its identity.
std::vector<std::string> KeysOf(FileSystem& files, const std::string& path) {
  std::vector<std::string> keys{"name " + files.NameKey(path)};
  FileIdentity identity;
  if (files.Identify(path, identity))
    keys.push_back("file " + std::to_string(identity.volume) + ":" + std::to_string(identity.file));
  return keys;
}

// The job that holds one of keys other than self, if any.
bool HeldByAnother(const Claims& claims, const std::vector<std::string>& keys, size_t self, size_t& other) {
  for (const std::string& key : keys) {
    const auto found = claims.find(key);
    if (found != claims.end() && found->second != self) {
      other = found->second;
      return true;
    }
  }
  return false;
}

void ClaimAll(Claims& claims, const std::vector<std::string>& keys, size_t job) {
  for (const std::string& key : keys) claims.emplace(key, job);
}

}  // namespace

std::vector<JobClaim> ClaimRun(FileSystem& files, const std::vector<RunJob>& jobs, SharedOutputs shared) {
  std::vector<JobClaim> result(jobs.size());
  // Every input first: a later input is as much another input as an earlier one.
  Claims inputs;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const std::vector<std::string> keys = KeysOf(files, jobs[i].input);
    if (HeldByAnother(inputs, keys, i, result[i].other))
      result[i].claim = RunClaim::Repeat;
    else
      ClaimAll(inputs, keys, i);
  }
  Claims outputs;
  for (size_t i = 0; i < jobs.size(); ++i) {
    JobClaim& claim = result[i];
    if (claim.claim != RunClaim::Take || jobs[i].output.empty()) continue;
    const std::vector<std::string> keys = KeysOf(files, jobs[i].output);
    if (HeldByAnother(inputs, keys, i, claim.other))
      claim.claim = RunClaim::AnotherInput;
    else if (shared == SharedOutputs::Allowed)
      continue;
    else if (HeldByAnother(outputs, keys, i, claim.other))
      claim.claim = RunClaim::SharedOutput;
    else
      ClaimAll(outputs, keys, i);
  }
  return result;
}

std::string DescribeClaim(const JobClaim& claim, const std::vector<RunJob>& jobs) {
  const std::string& other = jobs[claim.other].input;
  switch (claim.claim) {
    case RunClaim::SharedOutput:
      return "another input has the same output: " + other;
    case RunClaim::AnotherInput:
      return "the output is another input: " + other;
    case RunClaim::Take:
    case RunClaim::Repeat:
      break;
  }
  return "";
}
