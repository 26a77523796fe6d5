#pragma once
// verify --fixdat: the games no image verified, written as a Logiqx XML DAT that this
// program and other ROM managers load: each game with its roms' fields as the DAT read
// had them. It is an output as an image's is (core/OutputTarget.h, WriteWholeFile): an
// existing file replaced only with -f, never a link, folder, FIFO or device, never a
// file the run reads or the digest cache.
#include <string>
#include <vector>

#include "core/ImageFault.h"
#include "core/OutputTarget.h"
#include "dat/DatFile.h"

// One fixdat of a run: the missing games of one DAT (dat: its place among the headers),
// or of every DAT read (ALL_DATS: a FILE named with one DAT).
constexpr size_t ALL_DATS = static_cast<size_t>(-1);
struct FixDatFile {
  std::string path;
  size_t dat = ALL_DATS;
};
// --fixdat FILE: that file; --fixdat DIR (a folder): "NAME (missing).dat" in it for each
// DAT, NAME its header's name (its file's when it has none), each character a FAT or
// NTFS folder cannot hold as "_"; a name two DATs share gets " (2)", " (3)" after the first.
std::vector<FixDatFile> FixDatFiles(const std::string& path, bool folder, const std::vector<DatHeader>& headers);

// Before the run: whether the fixdat may be written at path, as the write will check it.
romtrim::Fault CheckFixDat(const std::string& path, bool force);
// Whether file's DAT (any, for ALL_DATS) misses a game: a DIR's files are written only then.
bool FixDatMisses(const FixDatFile& file, const DatCatalog& games, const std::vector<bool>& had);
// Writes the games of file's DAT not had to file.path, under that DAT's name and version.
romtrim::Fault WriteFixDat(const FixDatFile& file, bool force, const std::vector<DatHeader>& headers,
                           const DatCatalog& games, const std::vector<bool>& had, romtrim::OutputDone& done);
