#include "cli/inputs/OutputClaims.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "cli/inputs/OutputPath.h"
#include "core/RunClaims.h"

using namespace romtrim;

namespace {

// What the claims make of the entries, without changing them: those left out (an input
// named twice, a walked file another input writes) and those that fail, with why.
// For check (asTrim), the outputs are trim's, and only an input named twice is left
// out: a walked file that trim would write is still checked.
void Decide(FileSystem& files, const CliOptions& options, const std::vector<InputEntry>& entries,
            std::vector<bool>& repeat, std::vector<std::pair<size_t, std::string>>& failed, bool asTrim = false) {
  // check and verify write nothing; an output that cannot go anywhere is told by the
  // worker, in its place.
  const bool writes = asTrim || options.command == Command::Trim || options.command == Command::Restore;
  std::vector<RunJob> jobs;
  std::vector<size_t> entryOf;
  std::vector<bool> archiveJob;   // the archive itself: claimed once, as any input is
  std::vector<size_t> archiveOf;  // an entry's job: its archive's job (itself for any other)
  jobs.reserve(entries.size());
  entryOf.reserve(entries.size());
  archiveJob.reserve(entries.size());
  archiveOf.reserve(entries.size());
  size_t lastGroup = SIZE_MAX;
  size_t archiveAt = 0;  // the job of the archive last met
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].type != InputEntry::Type::Image) continue;
    const bool inArchive = !entries[i].archive.empty();
    if (inArchive && entries[i].group != lastGroup) {
      lastGroup = entries[i].group;
      RunJob archive;
      archive.input = entries[i].archive;
      archive.walked = entries[i].walked;
      archiveAt = jobs.size();
      archiveOf.push_back(archiveAt);
      jobs.push_back(archive);
      entryOf.push_back(i);
      archiveJob.push_back(true);
    }
    archiveOf.push_back(inArchive ? archiveAt : jobs.size());
    RunJob job;
    // An entry's own key is below its archive's name, where no file can be.
    job.input =
        inArchive ? files.Join(entries[i].archive, "entry " + std::to_string(entries[i].ordinal)) : entries[i].path;
    job.walked = entries[i].walked && !inArchive;
    std::string reason;
    if (writes && !OutputOf(files, options, entries[i], job.output, reason)) job.output.clear();
    jobs.push_back(std::move(job));
    entryOf.push_back(i);
    archiveJob.push_back(false);
  }
  const std::vector<JobClaim> claims = ClaimRun(files, jobs, SharedOutputs::Refused, options.jobs);
  repeat.assign(entries.size(), false);
  // The other job is named as the reports name it (an entry as ARCHIVE:ENTRY); the
  // names are copied only for a run where some job fails by its claim.
  std::vector<RunJob> shown;
  for (size_t j = 0; j < jobs.size(); ++j) {
    const InputEntry& entry = entries[entryOf[j]];
    const bool left = claims[j].claim == RunClaim::Repeat || (claims[j].claim == RunClaim::OutputOfAnother && !asTrim);
    if (left && archiveJob[j]) {
      // An archive named twice: all of its entries go with it.
      for (size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].archive.empty() && entries[i].group == entry.group) repeat[i] = true;
    } else if (left) {
      repeat[entryOf[j]] = true;
    } else if (claims[j].claim != RunClaim::Take && claims[j].claim != RunClaim::OutputOfAnother && !archiveJob[j]) {
      if (shown.empty()) {
        shown = jobs;
        for (size_t k = 0; k < jobs.size(); ++k)
          shown[k].input = archiveJob[k] ? jobs[k].input : entries[entryOf[k]].path;
      }
      // The folder of an archive's entries is the archive's: it is named.
      JobClaim claim = claims[j];
      if (claim.claim == RunClaim::AnothersFolder) claim.other = archiveOf[claim.other];
      failed.emplace_back(entryOf[j], DescribeClaim(claim, shown));
    }
  }
}

}  // namespace

void ClaimOutputs(FileSystem& files, const CliOptions& options, std::vector<InputEntry>& entries) {
  std::vector<bool> repeat;
  std::vector<std::pair<size_t, std::string>> failed;
  Decide(files, options, entries, repeat, failed);
  for (auto& failure : failed) {
    entries[failure.first].type = InputEntry::Type::Failed;
    entries[failure.first].reason = std::move(failure.second);
  }
  if (std::find(repeat.begin(), repeat.end(), true) == repeat.end()) return;
  std::vector<InputEntry> kept;
  kept.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    if (!repeat[i]) kept.push_back(std::move(entries[i]));
  entries = std::move(kept);
}

CheckClaims ClaimForCheck(FileSystem& files, const CliOptions& options, const std::vector<InputEntry>& entries) {
  CheckClaims claims;
  std::vector<std::pair<size_t, std::string>> failed;
  Decide(files, options, entries, claims.leftOut, failed, true);
  claims.refused.resize(entries.size());
  for (auto& failure : failed) claims.refused[failure.first] = std::move(failure.second);
  return claims;
}

std::vector<std::string> FoldersToMake(FileSystem& files, const CliOptions& options,
                                       const std::vector<InputEntry>& entries) {
  std::vector<std::string> folders;
  if (options.outputDir.empty() || options.inPlace) return folders;
  if (options.command != Command::Trim && options.command != Command::Restore) return folders;
  std::unordered_set<std::string> known;  // folders told, or found there already
  std::vector<std::string> chain;
  for (const InputEntry& entry : entries) {
    std::string output, reason;
    if (entry.type != InputEntry::Type::Image || !OutputOf(files, options, entry, output, reason)) continue;
    // The output's folder and each missing one above it, made from the top down.
    chain.clear();
    SystemError error;
    for (std::string folder = files.FolderOf(output); known.insert(folder).second;) {
      if (files.Exists(folder, error) != Answer::No) break;
      chain.push_back(folder);
      std::string above = files.FolderOf(folder);
      if (above == folder) break;
      folder = std::move(above);
    }
    folders.insert(folders.end(), chain.rbegin(), chain.rend());
  }
  return folders;
}
