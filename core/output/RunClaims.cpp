#include "core/RunClaims.h"

#include <unordered_map>

namespace romtrim {

namespace {

// The keys one path answers to: its name and, when a file is there, its identity (a
// file whose identity cannot be read is claimed by its name alone). None at all for a
// job that writes nothing.
struct Keys {
  bool any = false;
  FileSystem::PathKey key;
};

struct IdentityHash {
  size_t operator()(const FileIdentity& identity) const {
    return std::hash<uint64_t>()(identity.file) ^ (std::hash<uint64_t>()(identity.volume) * 0x9E3779B97F4A7C15ull);
  }
};
struct SameIdentity {
  bool operator()(const FileIdentity& a, const FileIdentity& b) const {
    return a.volume == b.volume && a.file == b.file;
  }
};

// Who holds each name and each file.
struct Claims {
  std::unordered_map<std::string, size_t> names;
  std::unordered_map<FileIdentity, size_t, IdentityHash, SameIdentity> files;
};

std::vector<Keys> KeysOf(FileSystem& files, const std::vector<std::string>& paths, unsigned lookups) {
  std::vector<FileSystem::PathKey> found = files.PathKeys(paths, lookups);
  std::vector<Keys> keys(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) keys[i] = Keys{true, std::move(found[i])};
  return keys;
}

// The job that holds one of keys other than self, if any: by name first, then by file.
bool HeldByAnother(const Claims& claims, const Keys& keys, size_t self, size_t& other) {
  if (!keys.any) return false;
  const auto named = claims.names.find(keys.key.name);
  if (named != claims.names.end() && named->second != self) {
    other = named->second;
    return true;
  }
  if (!keys.key.identified) return false;
  const auto file = claims.files.find(keys.key.identity);
  if (file != claims.files.end() && file->second != self) {
    other = file->second;
    return true;
  }
  return false;
}

// The earlier input that job's keys name again, if any. A name held by another file
// (both identified, the identities apart) is no repeat: two files whose names fold
// alike in a folder that tells case (a Linux folder under Wine) are two inputs.
bool RepeatedInput(const Claims& claims, const std::vector<Keys>& keys, size_t job, size_t& other) {
  const FileSystem::PathKey& key = keys[job].key;
  const auto named = claims.names.find(key.name);
  if (named != claims.names.end() && named->second != job) {
    const FileSystem::PathKey& held = keys[named->second].key;
    if (!key.identified || !held.identified || SameIdentity()(key.identity, held.identity)) {
      other = named->second;
      return true;
    }
  }
  if (!key.identified) return false;
  const auto file = claims.files.find(key.identity);
  if (file == claims.files.end() || file->second == job) return false;
  other = file->second;
  return true;
}

void ClaimAll(Claims& claims, const Keys& keys, size_t job) {
  if (!keys.any) return;
  claims.names.emplace(keys.key.name, job);
  if (keys.key.identified) claims.files.emplace(keys.key.identity, job);
}

// Frees the keys that job holds.
void Release(Claims& claims, const Keys& keys, size_t job) {
  if (!keys.any) return;
  const auto named = claims.names.find(keys.key.name);
  if (named != claims.names.end() && named->second == job) claims.names.erase(named);
  if (!keys.key.identified) return;
  const auto file = claims.files.find(keys.key.identity);
  if (file != claims.files.end() && file->second == job) claims.files.erase(file);
}

// Whether job i, met in a walk, is the output of a job that is itself taken: x_Trim.nds
// is x.nds's output, but x_Trim_Trim.nds is no output when x_Trim.nds is left out. depth
// bounds a chain of outputs (no real run has one longer than its jobs).
bool IsWrittenByATakenJob(const std::vector<size_t>& owner, size_t i, size_t depth) {
  if (owner[i] == i || depth == 0) return false;
  return !IsWrittenByATakenJob(owner, owner[i], depth - 1);
}

// The keys of the outputs of the jobs still taken (none for a job that writes nothing).
// An output spelled as its input (in place) has the input's keys: it is not asked again.
std::vector<Keys> OutputKeys(FileSystem& files, const std::vector<RunJob>& jobs, const std::vector<JobClaim>& result,
                             const std::vector<Keys>& inputKeys, unsigned lookups) {
  std::vector<std::string> paths;
  std::vector<size_t> jobOf;
  std::vector<Keys> keys(jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (result[i].claim != RunClaim::Take || jobs[i].output.empty()) continue;
    if (jobs[i].output == jobs[i].input) {
      keys[i] = inputKeys[i];
      continue;
    }
    paths.push_back(jobs[i].output);
    jobOf.push_back(i);
  }
  std::vector<Keys> found = KeysOf(files, paths, lookups);
  for (size_t j = 0; j < jobOf.size(); ++j) keys[jobOf[j]] = std::move(found[j]);
  return keys;
}

// Leaves out every walked file that a taken job writes, and frees its input keys so that
// its writer's output is no longer another input.
void LeaveOutWalkedOutputs(const std::vector<RunJob>& jobs, const std::vector<Keys>& inputKeys,
                           const std::vector<Keys>& outputKeys, Claims& inputs, std::vector<JobClaim>& result) {
  Claims outputs;
  for (size_t i = 0; i < jobs.size(); ++i) ClaimAll(outputs, outputKeys[i], i);
  if (outputs.names.empty()) return;  // nothing is written: no walked file is an output
  // A file the user named counts as named also where a walk met it first.
  std::vector<bool> walked(jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) walked[i] = jobs[i].walked;
  for (size_t i = 0; i < jobs.size(); ++i)
    if (result[i].claim == RunClaim::Repeat && !jobs[i].walked) walked[result[i].other] = false;
  std::vector<size_t> owner(jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) {
    owner[i] = i;
    if (!walked[i] || result[i].claim != RunClaim::Take) continue;
    HeldByAnother(outputs, inputKeys[i], i, owner[i]);
  }
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (!IsWrittenByATakenJob(owner, i, jobs.size())) continue;
    result[i] = JobClaim{RunClaim::OutputOfAnother, owner[i]};
    Release(inputs, inputKeys[i], i);
  }
}

// Fails every taken job whose output is named as a folder that another taken job's
// output goes into, by the outputs' keys: a folder's key is its output's key cut at a
// separator, as the keys of one folder's names share it.
void RefuseOutputsNamedAsFolders(FileSystem& files, const std::vector<Keys>& outputKeys,
                                 std::vector<JobClaim>& result) {
  std::unordered_map<std::string, size_t> folders;  // each folder an output goes into, and its first job
  for (size_t i = 0; i < result.size(); ++i) {
    if (result[i].claim != RunClaim::Take || !outputKeys[i].any) continue;
    std::string folder = files.FolderOf(outputKeys[i].key.name);
    // Once a folder is known, so are the folders above it.
    while (folders.emplace(folder, i).second) {
      std::string above = files.FolderOf(folder);
      if (above == folder) break;
      folder = std::move(above);
    }
  }
  for (size_t i = 0; i < result.size(); ++i) {
    if (result[i].claim != RunClaim::Take || !outputKeys[i].any) continue;
    const auto folder = folders.find(outputKeys[i].key.name);
    if (folder != folders.end() && folder->second != i) result[i] = JobClaim{RunClaim::AnothersFolder, folder->second};
  }
}

}  // namespace

std::vector<FileSystem::PathKey> FileSystem::PathKeys(const std::vector<std::string>& paths, unsigned) {
  std::vector<PathKey> keys(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    keys[i].name = NameKey(paths[i]);
    SystemError error;
    keys[i].identified = Identify(paths[i], keys[i].identity, error) == Answer::Yes;
  }
  return keys;
}

std::vector<JobClaim> ClaimRun(FileSystem& files, const std::vector<RunJob>& jobs, SharedOutputs shared,
                               unsigned lookups) {
  std::vector<JobClaim> result(jobs.size());
  // Every input first: a later input is as much another input as an earlier one.
  std::vector<std::string> inputPaths;
  inputPaths.reserve(jobs.size());
  for (const RunJob& job : jobs) inputPaths.push_back(job.input);
  const std::vector<Keys> inputKeys = KeysOf(files, inputPaths, lookups);
  Claims inputs;
  inputs.names.reserve(jobs.size());
  inputs.files.reserve(jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (RepeatedInput(inputs, inputKeys, i, result[i].other))
      result[i].claim = RunClaim::Repeat;
    else
      ClaimAll(inputs, inputKeys[i], i);
  }
  // Each output's keys are looked up once, for both of their uses.
  const std::vector<Keys> outputKeys = OutputKeys(files, jobs, result, inputKeys, lookups);
  LeaveOutWalkedOutputs(jobs, inputKeys, outputKeys, inputs, result);
  Claims outputs;
  for (size_t i = 0; i < jobs.size(); ++i) {
    JobClaim& claim = result[i];
    if (claim.claim != RunClaim::Take || jobs[i].output.empty()) continue;
    const Keys& keys = outputKeys[i];
    if (HeldByAnother(inputs, keys, i, claim.other))
      claim.claim = RunClaim::AnotherInput;
    else if (shared == SharedOutputs::Allowed)
      continue;
    else if (HeldByAnother(outputs, keys, i, claim.other))
      claim.claim = RunClaim::SharedOutput;
    else
      ClaimAll(outputs, keys, i);
  }
  if (shared == SharedOutputs::Refused) RefuseOutputsNamedAsFolders(files, outputKeys, result);
  return result;
}

std::string DescribeClaim(const JobClaim& claim, const std::vector<RunJob>& jobs) {
  const std::string& other = jobs[claim.other].input;
  switch (claim.claim) {
    case RunClaim::SharedOutput:
      return "another input has the same output: " + other;
    case RunClaim::AnotherInput:
      return "the output is another input: " + other;
    case RunClaim::AnothersFolder:
      return "another input's folder has the same name: " + other;
    case RunClaim::Take:
    case RunClaim::Repeat:
    case RunClaim::OutputOfAnother:
      break;
  }
  return "";
}

}  // namespace romtrim
