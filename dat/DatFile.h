#pragma once
// DATs read into the index the DAT rules look up: Logiqx XML and clrmamepro's text
// form, told apart by their content. Every rom of every game (or machine) with its
// size and CRC-32; what the reader does not know is passed over (DATs carry extensions).
#include <cstddef>
#include <string>
#include <vector>

#include "core/Cancel.h"
#include "core/DatIndex.h"
#include "dat/ClrmameproDat.h"
#include "dat/DatFault.h"

// What verify's summary says of a DAT.
struct DatHeader {
  std::string path, name, version;  // name and version empty when the DAT gives none
  std::string file;                 // the archive a packed DAT was read from (path: ARCHIVE:ENTRY)
  size_t games = 0;
};

// A game that lists a dump, as its DAT writes it: what verify --missing tells and
// --fixdat writes again. DatRom::gameId is its place in the catalog.
struct DatGame {
  size_t dat = 0;  // its DAT's place among the headers
  std::string name, description;
  // Those with a dump (a size and a CRC-32), fields as written; their game and
  // description are the game's own above, left empty here.
  std::vector<RomFields> roms;
};
using DatCatalog = std::vector<DatGame>;

// How a run's DATs are read, beside the paths.
struct DatLoadOptions {
  DatCatalog* catalog = nullptr;  // with one, the games are kept there too
  // Looked at between blocks of the reads, between roms and between DATs: once set,
  // LoadDats ends at once with Cancelled.
  const romtrim::CancelFlag* cancel = nullptr;
  // A file by a DAT's name met in a folder that is no regular file (a FIFO, a device)
  // is not read; its line goes here: "dats/x.dat: skipped: not a regular file".
  std::vector<std::string>* skipped = nullptr;
};

// Reads each DAT in turn (a folder: every regular .dat and .xml file below it, by
// name; one named itself may be a pipe, as a shell's <(...) is, never a device) into
// index and seals it; headers gets one per DAT read. Fails at the first that cannot
// be read or parsed, naming the file and, for a fault in it, LINE:COLUMN; fails too
// once the DATs together pass the run's bound (DatBudget.h), or a DAT its own
// (MAX_DAT_ENTRY_BYTES).
DatFault LoadDats(const std::vector<std::string>& paths, romtrim::DatIndex& index, std::vector<DatHeader>& headers,
                  const DatLoadOptions& options = {});
