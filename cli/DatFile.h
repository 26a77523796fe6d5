#pragma once
// Logiqx XML DATs read into the index the DAT rules look up: every <rom> of every
// <game> (or <machine>) with its size and CRC-32; elements and attributes the reader
// does not know are passed over (DATs carry extensions).
#include <string>
#include <vector>

#include "core/DatIndex.h"

// Reads each DAT in turn into index and seals it. False at the first that cannot be
// read or parsed, with error naming the file and, for a fault in it, LINE:COLUMN.
bool LoadDats(const std::vector<std::string>& paths, romtrim::DatIndex& index, std::string& error);
