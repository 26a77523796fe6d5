#pragma once
// verify --fixdat: the games no image of the run verified, written as a Logiqx XML DAT
// that this program and other ROM managers load: each game with its roms' fields as
// the DAT read had them.
#include <string>
#include <vector>

#include "cli/DatFile.h"

// Whether path may take the fixdat: it is none of the DATs read. error names it.
bool FixDatPathFree(const std::string& path, const std::vector<DatHeader>& headers, std::string& error);

// Writes the games not had to path through a working file beside it, moved over it
// once whole; error says why it could not be, with the system's reason.
bool WriteFixDat(const std::string& path, const std::vector<DatHeader>& headers, const DatCatalog& games,
                 const std::vector<bool>& had, std::string& error);
