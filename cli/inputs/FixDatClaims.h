#pragma once
// verify --fixdat among the run's other files: a fixdat never written over a file the
// run reads (a DAT, an image, the archive it is in) or the digest cache.
#include <string>
#include <vector>

#include "cli/inputs/Inputs.h"
#include "dat/FixDat.h"

// The usage error's text when path names the digest cache (cache, empty for none) or
// its journal files, or a DAT read, by any spelling or link; empty when it names neither.
std::string FixDatOverReads(const std::string& path, const std::string& cache, const std::vector<DatHeader>& headers);
// The same for an image (or the archive it is read from) of the run.
std::string FixDatOverInputs(const std::string& path, const std::vector<InputEntry>& entries);
