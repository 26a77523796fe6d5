#include "cli/inputs/DatNames.h"

#include <atomic>
#include <cstring>
#include <thread>

#include "archive/ArchiveReader.h"
#include "archive/EntryName.h"
#include "core/DatVerify.h"
#include "core/ImageStream.h"
#include "hash/SystemHashes.h"

using namespace romtrim;

namespace {

const char* const kNotProved = "no DAT entry proves it: it keeps its own name";

// The name of the rom match proves, told on entry; or, when there is none, why not.
void Name(InputEntry& entry, const DatRom* rom) {
  if (!rom) {
    entry.datNote = kNotProved;
    return;
  }
  std::string file;
  if (!DatFileName(rom->name, file)) {
    entry.datNote = "the DAT's name " + rom->name + " is no file name: it keeps its own name";
    return;
  }
  entry.datName = file;
  const size_t cut = rom->name.find_last_of("/\\");
  const std::string last = cut == std::string::npos ? rom->name : rom->name.substr(cut + 1);
  if (file != last) entry.datNote = "named " + file + ": the DAT's name " + last + " holds what no file name may";
}

// One file: the plan its command's --dat makes.
void NameFile(DatVerifier& verifier, const CliOptions& options, InputEntry& entry) {
  if (options.command == Command::Restore) {
    DatMatch match;
    uint32_t length = 0;
    const Fault fault = verifier.PlanRestore(entry.path, match, length);
    // A failure to read is the worker's to tell; a rom refused is no proof.
    if (fault.Failed()) return;
    Name(entry, match.form != DatForm::None && match.conflicting.empty() ? match.rom : nullptr);
    return;
  }
  DatTrimPlan plan;
  if (verifier.PlanTrim(entry.path, entry.kind, plan).Failed()) return;
  const bool proved = plan.verdict == DatTrimVerdict::Cut || plan.verdict == DatTrimVerdict::NothingToCut;
  Name(entry, proved ? plan.match.rom : nullptr);
}

// One archive's entries, first..last, from one reading of it.
void NameArchive(FileSystem& files, StreamedImages& streamed, const CliOptions& options,
                 std::vector<InputEntry>& entries, size_t first, size_t last) {
  ArchiveReader reader;
  if (reader.Open(files, entries[first].archive).Failed()) return;  // told by the worker
  uint64_t met = 0;
  ArchiveEntryHeader header;
  for (size_t k = first; k < last && !Cancelled(options.cancel); ++k) {
    InputEntry& entry = entries[k];
    if (entry.type != InputEntry::Type::Image || entry.entrySize > UINT32_MAX) continue;
    while (met <= entry.ordinal) {
      ++met;
      if (!reader.Next(header).HasEntry()) return;
    }
    // The archive changed since it was listed: the worker tells it.
    if (header.name != entry.entryName || header.size != entry.entrySize) return;
    std::string file;
    EntryFileName(entry.entryName, file);
    DatMatch match;
    uint32_t length = 0;
    if (streamed.Verify(reader.Entry(), file, match, length).Failed()) continue;
    Name(entry, match.form != DatForm::None ? match.rom : nullptr);
  }
}

// Where each unit of work ends: an archive's entries together, any other entry alone.
size_t UnitEnd(const std::vector<InputEntry>& entries, size_t i) {
  size_t end = i + 1;
  if (entries[i].archive.empty()) return end;
  while (end < entries.size() && entries[end].archive == entries[i].archive && entries[end].group == entries[i].group)
    ++end;
  return end;
}

}  // namespace

bool DatFileName(const std::string& romName, std::string& file) {
  const size_t cut = romName.find_last_of("/\\");
  file = cut == std::string::npos ? romName : romName.substr(cut + 1);
  if (file.empty() || file == "." || file == "..") return false;
  for (char& c : file) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || std::strchr(":*?\"<>|", c)) c = '_';
  }
  // Windows drops a trailing dot or space: "a." would be "a".
  if (file.back() == '.' || file.back() == ' ') file.back() = '_';
  if (!IsUsableName(file)) file = "_" + file;  // CON.nds opens the device
  return IsUsableName(file);
}

void NameByDat(FileSystem& files, const CliOptions& options, std::vector<InputEntry>& entries) {
  if (!options.dat || !options.datNames) return;
  std::vector<size_t> units;  // the first entry of each
  for (size_t i = 0; i < entries.size(); i = UnitEnd(entries, i))
    if (!entries[i].archive.empty() || entries[i].type == InputEntry::Type::Image) units.push_back(i);
  std::atomic<size_t> next{0};
  const auto work = [&] {
    DatVerifier verifier(files, SystemHashes(), *options.dat);
    verifier.RememberIn(options.digests);
    StreamedImages streamed(files, SystemHashes(), options.dat);
    streamed.StopWhen(options.cancel);
    for (size_t u; !Cancelled(options.cancel) && (u = next++) < units.size();) {
      const size_t i = units[u];
      // What throws here (an allocation) leaves the unit's images their own names.
      try {
        if (entries[i].archive.empty())
          NameFile(verifier, options, entries[i]);
        else
          NameArchive(files, streamed, options, entries, i, UnitEnd(entries, i));
      } catch (const std::exception&) {
      }
    }
  };
  const size_t count = options.jobs < units.size() ? options.jobs : units.size();
  std::vector<std::thread> threads;
  for (size_t t = 1; t < count; ++t) {
    try {
      threads.emplace_back(work);
    } catch (const std::exception&) {
      break;  // fewer threads do the same work
    }
  }
  try {
    work();
  } catch (...) {
    next = units.size();  // the others stop after the unit they hold
    for (std::thread& thread : threads) thread.join();
    throw;
  }
  for (std::thread& thread : threads) thread.join();
}
