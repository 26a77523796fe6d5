#pragma once
// The claims of one run, made before any work: each input is taken once, each output
// is written for one input alone, and no input is ever another job's output. Both
// faces call this with every job of the run; the keys come from the file interface,
// asked for all the run's paths at once (PathKeys: a path's NameKey, an existing
// file's identity).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/FileApi.h"

namespace romtrim {

struct RunJob {
  std::string input;
  std::string output;   // empty: the job writes nothing (a check, an output that can go nowhere)
  bool walked = false;  // met in a folder walk, not named by the user
};

enum class RunClaim : uint8_t {
  Take,             // the job runs
  Repeat,           // its input is an earlier job's input (another spelling, a link): left out
  SharedOutput,     // its output is an earlier job's output
  AnotherInput,     // its output is another job's input, by name or by identity
  OutputOfAnother,  // met in a walk, it is what a taken job writes: that job's output, left out
  AnothersFolder,   // its output is named as a folder that another job's output goes into
};

struct JobClaim {
  RunClaim claim = RunClaim::Take;
  size_t other = 0;  // the job whose input or output it met
};

// Whether two jobs of one output fail the later (the command line) or both run in
// order (the dialog's batch, whose table is the user's own).
enum class SharedOutputs : uint8_t { Refused, Allowed };

// One claim per job, in the jobs' order. A job whose output is its own input (in
// place) is no claim on another: the output checks tell that one. A file met in a walk
// that a taken job writes (x_Trim.nds beside x.nds) is that job's output, not an input
// of its own; one the user named stays an input, and then the job writing it fails.
// Where shared outputs are refused, a file output named as a folder of another taken
// job's output (out/g.nds beside out/g.nds/s.nds) fails: the run makes that folder, so
// the file could never be written, nor the folder made once the file is there.
// lookups: how many of the paths' look-ups the back end may make at once (PathKeys).
std::vector<JobClaim> ClaimRun(FileSystem& files, const std::vector<RunJob>& jobs, SharedOutputs shared,
                               unsigned lookups = 1);

// Why a job that is neither taken nor a repeat fails, naming the other job's input:
// "another input has the same output: PATH", "the output is another input: PATH",
// "another input's folder has the same name: PATH".
std::string DescribeClaim(const JobClaim& claim, const std::vector<RunJob>& jobs);

}  // namespace romtrim
