/*
 * Replaces the archives in the run's input list by their image entries. ListArchives rebuilds the
 * list in order: other inputs are moved across, while ListOne walks an archive once from front to
 * back and appends what it found, or the one failure that stopped it. Later passes find an entry
 * again by its ordinal and group. RefuseArchivesInPlace looks for the archives themselves, so it
 * has to see the list before they are replaced.
 */
#include "cli/inputs/ArchiveInputs.h"

#include <algorithm>

#include "archive/ArchiveReader.h"
#include "archive/EntryName.h"

using namespace romtrim;

namespace {

InputEntry Failed(const InputEntry& archive, const std::string& reason) {
  InputEntry entry = archive;
  entry.isArchive = false;
  entry.type = InputEntry::Type::Failed;
  entry.reason = reason;
  return entry;
}

// The entry as the reports name it: ARCHIVE:ENTRY.
InputEntry EntryOf(const InputEntry& archive, const ArchiveEntryHeader& header, uint64_t ordinal, size_t group) {
  InputEntry entry;
  entry.path = archive.path + ":" + header.name;
  entry.walked = archive.walked;
  entry.below = archive.below;
  entry.archive = archive.path;
  entry.entryName = header.name;
  entry.ordinal = ordinal;
  entry.entrySize = header.size;
  entry.group = group;
  return entry;
}

// Why an image entry cannot be worked on before its bytes are read; empty when it can.
std::string RefusedEntry(const ArchiveEntryHeader& header) {
  std::string file;
  if (!EntryFileName(header.name, file)) return ENTRY_NAME_UNUSABLE;
  if (!header.regular) return "the archive entry is no plain file";
  if (!header.sized) return "the archive entry declares no size";
  return "";
}

// The image entries of one archive, or the one failure that stops it.
void ListOne(FileSystem& files, const InputEntry& archive, size_t group, std::vector<InputEntry>& out) {
  ArchiveReader reader;
  const Fault opened = reader.Open(files, archive.path);
  if (opened.Failed()) {
    out.push_back(Failed(archive, DescribeFault(opened)));
    return;
  }
  // Held back until the walk reaches the end: a fault or too many entries drops them all and
  // leaves the one Failed input.
  std::vector<InputEntry> found;
  ArchiveEntryHeader header;
  uint64_t ordinal = 0;
  // ordinal counts the passed-over entries too, because NameArchive steps its own reader forward
  // by that count: with a folder, a.nds, notes.txt and b.gba the images get 1 and 3.
  for (EntryStep step; !(step = reader.Next(header)).atEnd; ++ordinal) {
    if (step.fault.Failed()) {
      out.push_back(Failed(archive, DescribeFault(step.fault)));
      return;
    }
    if (ordinal >= MAX_ARCHIVE_ENTRIES) {
      out.push_back(Failed(archive, TooManyEntriesText()));
      return;
    }
    ImageKind kind = ImageKind::Nds;
    // A folder, another file, an archive inside the archive: passed over. A name that
    // is empty is no folder's: told.
    if (IsFolderEntryName(header.name) || (!header.name.empty() && !KindOfName(header.name, kind))) continue;
    InputEntry entry = EntryOf(archive, header, ordinal, group);
    entry.kind = kind;
    // A refused entry still goes into found, so an archive holding only such entries is not
    // reported as holding no image.
    const std::string refused = RefusedEntry(header);
    if (!refused.empty()) {
      entry.type = InputEntry::Type::Failed;
      entry.reason = refused;
    }
    found.push_back(entry);
  }
  if (found.empty() && !archive.walked) {
    InputEntry skipped = Failed(archive, "the archive holds no .nds, .dsi, .srl or .gba entry");
    skipped.type = InputEntry::Type::Skipped;
    out.push_back(skipped);
  }
  for (InputEntry& entry : found) out.push_back(std::move(entry));
}

}  // namespace

void ListArchives(FileSystem& files, std::vector<InputEntry>& entries, const CancelFlag* cancel) {
  const bool any = std::any_of(entries.begin(), entries.end(), [](const InputEntry& entry) {
    return entry.isArchive && entry.type == InputEntry::Type::Image;
  });
  if (!any) return;
  std::vector<InputEntry> listed;
  listed.reserve(entries.size());
  size_t group = 0;
  for (InputEntry& entry : entries) {
    // entries keeps its old length here, but the plain inputs already passed have been moved from.
    if (Cancelled(cancel)) return;
    // group goes up with each archive, so one named twice in a row gives two groups and UnitEnd
    // keeps their entries apart.
    if (entry.isArchive && entry.type == InputEntry::Type::Image)
      ListOne(files, entry, group++, listed);
    else
      listed.push_back(std::move(entry));
  }
  entries = std::move(listed);
}

std::string RefuseArchivesInPlace(const CliOptions& options, const std::vector<InputEntry>& entries) {
  if (!options.inPlace) return "";
  for (const InputEntry& entry : entries)
    if (entry.isArchive && entry.type == InputEntry::Type::Image)
      return entry.path + ": -i cannot change an archive (its images are written as new files: leave out -i)";
  return "";
}
