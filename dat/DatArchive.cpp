/*
 * Walks an archive once, in its own order, and hands the name and whole text of each .dat or .xml
 * entry to a callback. An entry's declared size must pass the per-entry limit and the caller's
 * budget before its bytes are read. The first fault, the callback's included, ends the walk; those
 * raised here name the archive, or archive:entry once a DAT entry is being handled.
 */
#include "dat/DatArchive.h"

#include <vector>

#include "archive/ArchiveReader.h"
#include "archive/EntryName.h"
#include "core/Ascii.h"
#include "files/system/SystemFiles.h"

using namespace romtrim;

namespace {

bool IsDatEntryName(const std::string& name) {
  std::string file;
  // The length test keeps the size() - 4 below from wrapping round on a shorter name.
  if (!EntryFileName(name, file) || file.size() < 4) return false;
  std::string tail = file.substr(file.size() - 4);
  for (char& c : tail) c = LowerAscii(c);
  return tail == ".dat" || tail == ".xml";
}

// The entry's bytes whole, bounded by what it declares (itself bounded).
Fault ReadEntry(ByteSource& source, const CancelFlag* cancel, std::string& text) {
  std::vector<char> piece(1u << 16);
  text.reserve(static_cast<size_t>(source.Length()));
  for (uint32_t got = 0;;) {
    if (Cancelled(cancel)) return ImageFault::Cancelled;
    const SystemError error = source.Read(piece.data(), static_cast<uint32_t>(piece.size()), got);
    if (error.Failed()) return Fault(ImageFault::DatUnreadable, error.text);
    if (got == 0) break;
    text.append(piece.data(), got);
  }
  // A read that ends early without an error is caught here, so a cut-off DAT never reaches the
  // parser.
  if (text.size() != source.Length())
    return Fault(ImageFault::DatUnreadable, "the entry is shorter than the size it declares");
  return Fault();
}

}  // namespace

std::string LargerThanDatText() { return "it is larger than " + std::to_string(MAX_DAT_ENTRY_BYTES >> 20) + " MiB"; }

DatFault ReadDatEntries(const std::string& path, const OnDatEntry& onDat, DatBudget& budget, const CancelFlag* cancel) {
  ArchiveReader reader;
  // The archive's fault (the system's or the library's reason) is why the DAT is unread.
  const auto unread = [&](const Fault& fault) {
    return DatFault(Fault(ImageFault::DatUnreadable, DescribeFault(fault)), path);
  };
  const Fault opened = reader.Open(SystemFiles(), path);
  if (opened.Failed()) return unread(opened);
  ArchiveEntryHeader header;
  size_t dats = 0;
  uint64_t met = 0;
  // The count rises for skipped entries too, which bounds the walk over an archive full of other
  // files. Exactly MAX_ARCHIVE_ENTRIES are let through; one more is the fault.
  for (EntryStep step; !(step = reader.Next(header)).atEnd; ++met) {
    if (Cancelled(cancel)) return DatFault(ImageFault::Cancelled, path);
    if (step.fault.Failed()) return unread(step.fault);
    if (met >= MAX_ARCHIVE_ENTRIES) return DatFault(Fault(ImageFault::DatTooLarge, TooManyEntriesText()), path);
    if (!header.regular || !IsDatEntryName(header.name)) continue;
    const std::string where = path + ":" + header.name;
    if (!header.sized || header.size > MAX_DAT_ENTRY_BYTES)
      return DatFault(Fault(ImageFault::DatUnreadable,
                            header.sized ? LargerThanDatText() : std::string("the entry declares no size")),
                      where);
    std::string why;
    // Charged by the declared size before ReadEntry reserves that much memory; the budget is the
    // caller's, so entries draw on it together.
    if (!budget.TakeBytes(header.size, why)) return DatFault(Fault(ImageFault::DatTooLarge, why), where);
    std::string text;
    const Fault read = ReadEntry(reader.Entry(), cancel, text);
    if (read.Failed()) return DatFault(read, where);
    ++dats;
    DatFault fault = onDat(header.name, text);
    if (fault.Failed()) return fault;
  }
  if (dats == 0) return DatFault(Fault(ImageFault::DatMissing, "the archive holds no .dat or .xml entry"), path);
  return DatFault();
}
