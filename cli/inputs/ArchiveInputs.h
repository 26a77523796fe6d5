#pragma once
// The archives among the inputs turned into their entries, before the run's claims:
// each image entry (by the command line's name rule, KindOfName) becomes an input of
// its own, in the archive's order, where the archive stood. Folders, other files and
// archives inside the archive are passed over; an archive is never opened twice at once.
#include <string>
#include <vector>

#include "cli/inputs/Inputs.h"
#include "cli/options/Options.h"
#include "core/FileApi.h"

// Lists each archive of entries. One that cannot be read is one Failed input (the
// library's reason); an image entry whose name cannot be used, that is no plain file
// or declares no size is a Failed input of its own. A named archive that holds no
// image is Skipped; a walked one is left out, as a folder's other files are. Once
// cancel is set no other archive is listed (the list is then of no use).
void ListArchives(romtrim::FileSystem& files, std::vector<InputEntry>& entries,
                  const romtrim::CancelFlag* cancel = nullptr);

// -i with an archive among the inputs: the usage error's line (the archive is never
// changed); empty when there is none.
std::string RefuseArchivesInPlace(const CliOptions& options, const std::vector<InputEntry>& entries);
