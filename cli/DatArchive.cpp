/*
 * Finds the DATs inside an archive and hands each one's text to the caller's callback, in the
 * order the archive gives them. ReadDatEntries walks the entries once, passes over names
 * IsDatEntryName does not take, and checks the declared size before ReadEntry loads the bytes into
 * memory. The first failure ends the walk, and texts already handed over are not taken back.
 */
#include "cli/DatArchive.h"

#include <vector>

#include "cli/ArchiveInputs.h"
#include "cli/ArchiveReader.h"
#include "cli/EntryName.h"
#include "cli/SystemFiles.h"
#include "core/Ascii.h"

using namespace romtrim;

namespace {

bool IsDatEntryName(const std::string& name) {
  std::string file;
  // Four characters are the least that can hold the ending, so the substr below cannot start
  // before the name.
  if (!EntryFileName(name, file) || file.size() < 4) return false;
  std::string tail = file.substr(file.size() - 4);
  for (char& c : tail) c = LowerAscii(c);
  return tail == ".dat" || tail == ".xml";
}

// The entry's bytes whole, bounded by what it declares (itself bounded).
bool ReadEntry(ByteSource& source, const CancelFlag* cancel, std::string& text, std::string& reason) {
  std::vector<char> piece(1u << 16);
  text.reserve(static_cast<size_t>(source.Length()));
  for (uint32_t got = 0;;) {
    if (Cancelled(cancel)) {
      reason = "interrupted";
      return false;
    }
    const SystemError error = source.Read(piece.data(), static_cast<uint32_t>(piece.size()), got);
    if (error.Failed()) {
      reason = error.text;
      return false;
    }
    if (got == 0) break;
    text.append(piece.data(), got);
  }
  if (text.size() != source.Length()) {
    reason = "the entry is shorter than the size it declares";
    return false;
  }
  return true;
}

}  // namespace

bool ReadDatEntries(const std::string& path, const OnDatEntry& onDat, DatBudget& budget, const CancelFlag* cancel,
                    std::string& error) {
  ArchiveReader reader;
  std::string reason;
  if (!reader.Open(SystemFiles(), path, reason)) {
    error = path + ": the DAT could not be read: " + reason;
    return false;
  }
  ArchiveEntryHeader header;
  size_t dats = 0;
  uint64_t met = 0;
  // Zero ends the walk and a negative status is a failure; met also counts the entries passed over
  // below.
  for (int status; (status = reader.Next(header, reason)) != 0; ++met) {
    if (Cancelled(cancel)) {
      error = path + ": interrupted";
      return false;
    }
    if (status < 0) {
      error = path + ": the DAT could not be read: " + reason;
      return false;
    }
    if (met >= MAX_ARCHIVE_ENTRIES) {
      error = path + ": the archive holds more than " + std::to_string(MAX_ARCHIVE_ENTRIES) + " entries";
      return false;
    }
    if (!header.regular || !IsDatEntryName(header.name)) continue;
    const std::string where = path + ":" + header.name;
    // Refused before ReadEntry, which reserves room for the whole declared length at once.
    if (!header.sized || header.size > MAX_DAT_ENTRY_BYTES) {
      error = where + ": the DAT could not be read: " +
              (header.sized ? "it is larger than " + std::to_string(MAX_DAT_ENTRY_BYTES >> 20) + " MiB"
                            : std::string("the entry declares no size"));
      return false;
    }
    // Charged by the declared size, before a byte is read; a DAT that fails later has still used
    // its share.
    if (!budget.TakeBytes(header.size, reason)) {
      error = where + ": " + reason;
      return false;
    }
    std::string text;
    if (!ReadEntry(reader.Entry(), cancel, text, reason)) {
      error = where + ": the DAT could not be read: " + reason;
      return false;
    }
    ++dats;
    // The callback words its own error, so no path is put before it here.
    if (!onDat(header.name, text, error)) return false;
  }
  if (dats == 0) {
    error = path + ": the archive holds no .dat or .xml entry";
    return false;
  }
  return true;
}
