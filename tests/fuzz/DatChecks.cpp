/*
 * Writes fuzz input to real files in a temporary folder, loads each through LoadDats and aborts at
 * the first broken rule. PutTempFile makes the file and hands back its path, which CheckLoadDats
 * takes. A failed load has only its message checked, while a successful one goes to CheckIndex,
 * which compares index, headers and catalog. The folder and the file list last for the whole
 * process, and an abort skips their removal, since it runs no exit handlers.
 */
#include "DatChecks.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "archive/ArchiveReader.h"
#include "dat/DatFile.h"

using namespace romtrim;

namespace {

std::string g_folder;
std::vector<std::string> g_files;

// Files go first, because rmdir removes only an empty folder.
void RemoveTemp() {
  for (const std::string& file : g_files) std::remove(file.c_str());
  if (!g_folder.empty()) rmdir(g_folder.c_str());
}

const std::string& TempFolder() {
  if (!g_folder.empty()) return g_folder;
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp; mkdtemp then overwrites the X's in place, so the
  // string must be writable.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/romtrim-fuzz-XXXXXX";
  Require(mkdtemp(&pattern[0]) != nullptr, "a folder of its own can be made");
  g_folder = pattern;
  std::atexit(RemoveTemp);
  return g_folder;
}

// An empty text passes, so a rom may lack a hash; uppercase digits fail.
bool IsLowerHex(const std::string& text, size_t digits) {
  if (text.empty()) return true;
  if (text.size() != digits) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

void CheckIndex(const DatIndex& index, const std::vector<DatHeader>& headers, const DatCatalog& catalog) {
  Require(!headers.empty(), "a DAT read has its header");
  size_t catalogRoms = 0;
  for (const DatGame& game : catalog) {
    Require(game.dat < headers.size(), "a game belongs to a DAT read");
    Require(!game.roms.empty(), "a game in the catalog lists a dump");
    catalogRoms += game.roms.size();
  }
  Require(catalogRoms == index.Count(), "the catalog lists the roms the index holds");
  std::vector<size_t> games(headers.size(), 0);
  for (const DatGame& game : catalog) ++games[game.dat];
  // At most, not equal: a header may count more games than the catalog holds.
  for (size_t i = 0; i < headers.size(); ++i) Require(games[i] <= headers[i].games, "a header counts its games");

  const std::vector<DatRom>& roms = index.Roms();
  std::vector<uint64_t> sizes;
  for (size_t i = 0; i < roms.size(); ++i) {
    const DatRom& rom = roms[i];
    if (i > 0) {
      const DatRom& before = roms[i - 1];
      Require(before.size < rom.size || (before.size == rom.size && before.crc32 < rom.crc32) ||
                  (before.size == rom.size && before.crc32 == rom.crc32 && before.order < rom.order),
              "the sealed index is in the order of size, CRC-32 and addition");
    }
    // Equal sizes are neighbours in the checked order, so comparing with the last one is enough:
    // 5, 5, 8 gives 5, 8.
    if (sizes.empty() || sizes.back() != rom.size) sizes.push_back(rom.size);
    Require(rom.dat < headers.size(), "a rom belongs to a DAT read");
    Require(IsLowerHex(rom.md5, 32) && IsLowerHex(rom.sha1, 40) && IsLowerHex(rom.sha256, 64),
            "a rom's hashes are lowercase hex of their lengths");
    Require(rom.gameId < catalog.size(), "a rom's game is in the catalog");
    const DatGame& game = catalog[rom.gameId];
    Require(game.dat == rom.dat && game.name == rom.game, "a rom's game is its own");
    const DatIndex::Range found = index.Find(rom.size, rom.crc32);
    // Compares addresses, so Find must return a half-open range within the array Roms() refers to;
    // an equal copy elsewhere would not do.
    Require(found.first <= &rom && &rom < found.second, "a rom is found by its size and CRC-32");
  }
  Require(sizes == index.Sizes(), "the index's sizes are its roms'");
}

}  // namespace

void Require(bool rule, const char* what) {
  if (rule) return;
  std::fprintf(stderr, "rule broken: %s\n", what);
  std::abort();
}

std::string PutTempFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = TempFolder() + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  Require(file != nullptr, "a file of its own can be made");
  // Empty input skips fwrite, so data may then be null.
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  // The close comes first in the condition, so it happens even after a short write, and it can
  // report a failed flush.
  Require(std::fclose(file) == 0 && written, "a file of its own can be written");
  // A reused name is overwritten and listed once, so the list does not grow with every input.
  if (std::find(g_files.begin(), g_files.end(), path) == g_files.end()) g_files.push_back(path);
  return path;
}

void CheckLoadDats(const std::string& path) {
  DatIndex index;
  std::vector<DatHeader> headers;
  DatCatalog catalog;
  DatLoadOptions options;
  options.catalog = &catalog;
  const DatFault fault = LoadDats({path}, index, headers, options);
  if (fault.Failed()) {
    const std::string error = DescribeDatFault(fault);
    Require(error.compare(0, path.size(), path) == 0, "a failure names the DAT");
    Require(error.size() > path.size() + 2, "a failure says why");
    // An archive's entry is named as the archive has it, line breaks too (the command
    // line shows the words escaped): only a DAT file's failure is held to one line.
    if (!IsArchiveName(path))
      Require(error.find_first_of("\r\n") == std::string::npos, "a failure is told on one line");
    return;
  }
  CheckIndex(index, headers, catalog);
}
