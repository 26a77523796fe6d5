#pragma once
// verify --fixdat: the games no image verified, written as a Logiqx XML DAT that this
// program and other ROM managers load: each game with its roms' fields as the DAT read
// had them. It is an output as an image's is (core/OutputTarget.h, WriteWholeFile): an
// existing file replaced only with -f, never a link, folder, FIFO or device, never a
// file the run reads or the digest cache.
#include <string>
#include <vector>

#include "cli/DatFile.h"
#include "cli/Inputs.h"
#include "core/ImageFault.h"
#include "core/OutputTarget.h"

// The usage error's text when path names the digest cache (cache, empty for none) or
// its journal files, or a DAT read, by any spelling or link; empty when it names neither.
std::string FixDatOverReads(const std::string& path, const std::string& cache, const std::vector<DatHeader>& headers);
// The same for an image (or the archive it is read from) of the run.
std::string FixDatOverInputs(const std::string& path, const std::vector<InputEntry>& entries);

// Before the run: whether the fixdat may be written at path, as the write will check it.
romtrim::Fault CheckFixDat(const std::string& path, bool force);
// Writes the games not had to path.
romtrim::Fault WriteFixDat(const std::string& path, bool force, const std::vector<DatHeader>& headers,
                           const DatCatalog& games, const std::vector<bool>& had, romtrim::OutputDone& done);
// A fault of the fixdat as the line tells it after "PATH: ", with the system's reason.
std::string DescribeFixDatFault(const romtrim::Fault& fault, const std::string& path);
