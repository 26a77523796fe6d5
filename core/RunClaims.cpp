#include "core/RunClaims.h"

#include <map>

namespace romtrim {

namespace {

using Claims = std::map<std::string, size_t>;

// The keys of every path the claims ask about, each asked of the system once: an in-place
// job's output is its input, and a walked output is met again as an input.
class PathKeys {
 public:
  explicit PathKeys(FileSystem& files) : m_files(files) {}
  // The keys one path answers to: its name and, when a file is there, its identity.
  const std::vector<std::string>& Of(const std::string& path) {
    const auto known = m_keys.find(path);
    if (known != m_keys.end()) return known->second;
    std::vector<std::string> keys{"name " + m_files.NameKey(path)};
    FileIdentity identity;
    SystemError error;  // a file whose identity cannot be read is claimed by its name alone
    if (m_files.Identify(path, identity, error) == Answer::Yes)
      keys.push_back("file " + std::to_string(identity.volume) + ":" + std::to_string(identity.file));
    return m_keys.emplace(path, std::move(keys)).first->second;
  }

 private:
  FileSystem& m_files;
  std::map<std::string, std::vector<std::string>> m_keys;
};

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

// Whether job i, met in a walk, is the output of a job that is itself taken: x_Trim.nds
// is x.nds's output, but x_Trim_Trim.nds is no output when x_Trim.nds is left out. depth
// bounds a chain of outputs (no real run has one longer than its jobs).
bool IsWrittenByATakenJob(const std::vector<size_t>& owner, size_t i, size_t depth) {
  if (owner[i] == i || depth == 0) return false;
  return !IsWrittenByATakenJob(owner, owner[i], depth - 1);
}

// Leaves out every walked file that a taken job writes, and frees its input keys so that
// its writer's output is no longer another input.
void LeaveOutWalkedOutputs(PathKeys& keysOf, const std::vector<RunJob>& jobs, Claims& inputs,
                           std::vector<JobClaim>& result) {
  Claims outputs;
  for (size_t i = 0; i < jobs.size(); ++i)
    if (result[i].claim == RunClaim::Take && !jobs[i].output.empty()) ClaimAll(outputs, keysOf.Of(jobs[i].output), i);
  // A file the user named counts as named also where a walk met it first.
  std::vector<bool> walked(jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) walked[i] = jobs[i].walked;
  for (size_t i = 0; i < jobs.size(); ++i)
    if (result[i].claim == RunClaim::Repeat && !jobs[i].walked) walked[result[i].other] = false;
  std::vector<size_t> owner(jobs.size());
  std::vector<std::vector<std::string>> keys(jobs.size());  // of the walked inputs
  for (size_t i = 0; i < jobs.size(); ++i) {
    owner[i] = i;
    if (!walked[i] || result[i].claim != RunClaim::Take) continue;
    keys[i] = keysOf.Of(jobs[i].input);
    HeldByAnother(outputs, keys[i], i, owner[i]);
  }
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (!IsWrittenByATakenJob(owner, i, jobs.size())) continue;
    result[i] = JobClaim{RunClaim::OutputOfAnother, owner[i]};
    for (const std::string& key : keys[i]) {
      const auto found = inputs.find(key);
      if (found != inputs.end() && found->second == i) inputs.erase(found);
    }
  }
}

}  // namespace

std::vector<JobClaim> ClaimRun(FileSystem& files, const std::vector<RunJob>& jobs, SharedOutputs shared) {
  std::vector<JobClaim> result(jobs.size());
  // Every input first: a later input is as much another input as an earlier one.
  PathKeys keysOf(files);
  Claims inputs;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const std::vector<std::string>& keys = keysOf.Of(jobs[i].input);
    if (HeldByAnother(inputs, keys, i, result[i].other))
      result[i].claim = RunClaim::Repeat;
    else
      ClaimAll(inputs, keys, i);
  }
  LeaveOutWalkedOutputs(keysOf, jobs, inputs, result);
  Claims outputs;
  for (size_t i = 0; i < jobs.size(); ++i) {
    JobClaim& claim = result[i];
    if (claim.claim != RunClaim::Take || jobs[i].output.empty()) continue;
    const std::vector<std::string>& keys = keysOf.Of(jobs[i].output);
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
    case RunClaim::OutputOfAnother:
      break;
  }
  return "";
}

}  // namespace romtrim
