#pragma once
// Before any work: the run's claims (core/RunClaims) over the images given, so that
// one input is worked on once, two inputs never write one output, and no input is
// ever another's output.
#include <string>
#include <vector>

#include "cli/inputs/Inputs.h"
#include "cli/options/Options.h"
#include "core/FileApi.h"

// An input named twice (by any spelling or link, or reached twice through folders) is
// kept once, where it first comes. A later input whose output is an earlier input's
// output is Failed: "another input has the same output: FIRST INPUT"; an input whose
// output is another input is Failed: "the output is another input: THAT INPUT". A file
// met in a folder that another input of the run writes is left out: it is that output.
void ClaimOutputs(romtrim::FileSystem& files, const CliOptions& options, std::vector<InputEntry>& entries);

// check's claims: trim's own, made over the entries as they are. leftOut marks an
// input named twice; refused[i], where not empty, is why trim would refuse entry i
// ("another input has the same output: FIRST INPUT"), which check tells as its plan.
struct CheckClaims {
  std::vector<bool> leftOut;
  std::vector<std::string> refused;
};
CheckClaims ClaimForCheck(romtrim::FileSystem& files, const CliOptions& options,
                          const std::vector<InputEntry>& entries);

// The folders a real run would make for its outputs (-o), each once, in the order of
// the images, each missing folder above an output's told before the one below it.
std::vector<std::string> FoldersToMake(romtrim::FileSystem& files, const CliOptions& options,
                                       const std::vector<InputEntry>& entries);
