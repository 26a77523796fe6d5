// libFuzzer over the archive reader (archive/ArchiveReader, libarchive's zip and 7-Zip
// readers) and the entry-name rule (archive/EntryName): any bytes are an archive, read
// three ways a run reads one. Each entry in order, its bytes to the end (a bounded
// amount of them): a name the rule passes is one plain name, the last component of the
// entry's own, and no entry gives more bytes than it declares. The listing of its image
// entries (cli/inputs/ArchiveInputs): each one the archive's, usable by its name, in order.
// And as an archive of DATs (dat/DatArchive), checked as the DAT fuzzer checks a DAT.
#include <string>
#include <vector>

#include "DatChecks.h"
#include "MemoryFiles.h"
#include "archive/ArchiveReader.h"
#include "archive/EntryName.h"
#include "cli/inputs/ArchiveInputs.h"
#include "core/ImageNames.h"

using namespace romtrim;

namespace {

const uint64_t kMostRead = 8u << 20;  // of an input's entries together: keeps a run fast
const char* const kArchive = "fuzz.zip";

bool OneLine(const std::string& text) {
  return text.find('\n') == std::string::npos && text.find('\r') == std::string::npos;
}

// The plain rule, apart from the code's: one name that no system takes as more.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive
  for (const char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

void CheckName(const std::string& entryName, const std::string& given) {
  std::string file;
  const bool usable = EntryFileName(entryName, file);
  if (!usable) {
    Require(given.empty(), "an entry of no usable name is given no file name");
    return;
  }
  Require(IsPlainName(file), "a usable name is one plain name");
  Require(IsUsableName(file), "the last component passes the rule it was held to");
  Require(given == file, "the entry is given the name the rule passed");
  Require(entryName.size() >= file.size() && entryName.compare(entryName.size() - file.size(), file.size(), file) == 0,
          "the name is the entry's last component");
  const size_t before = entryName.size() - file.size();
  Require(before == 0 || entryName[before - 1] == '/' || entryName[before - 1] == '\\',
          "the name starts after a separator");
}

void ReadEntries(const std::vector<uint8_t>& bytes) {
  MemoryFiles files;
  files.Put(kArchive, bytes);
  ArchiveReader reader;
  const Fault opened = reader.Open(files, kArchive);
  if (opened.Failed()) {
    Require(OneLine(DescribeFault(opened)), "a failure to open says why, on one line");
    return;
  }
  ArchiveEntryHeader header;
  uint64_t read = 0;
  std::vector<uint8_t> piece(1u << 16);
  for (uint64_t met = 0; met < MAX_ARCHIVE_ENTRIES; ++met) {
    const EntryStep step = reader.Next(header);
    Require(!(step.atEnd && step.fault.Failed()), "the end, or a failure, not both");
    if (step.atEnd) return;
    if (step.fault.Failed()) {
      Require(!step.fault.reason.empty() && OneLine(DescribeFault(step.fault)),
              "a failure to read on says why, on one line");
      return;
    }
    ByteSource& source = reader.Entry();
    CheckName(header.name, source.Name());
    Require(source.Length() == header.size, "the entry's length is the size it declares");
    Require(header.sized || header.size == 0, "an entry of no declared size has none");
    uint64_t got = 0;
    for (uint32_t count = 0; read < kMostRead; read += count) {
      const SystemError error = source.Read(piece.data(), static_cast<uint32_t>(piece.size()), count);
      if (error.Failed()) {
        Require(OneLine(error.text), "a failure to read an entry is told on one line");
        break;
      }
      if (count == 0) break;
      got += count;
      Require(got <= header.size, "no entry gives more than it declares");
    }
  }
}

void ListEntries(const std::vector<uint8_t>& bytes) {
  MemoryFiles files;
  files.Put(kArchive, bytes);
  InputEntry archive;
  archive.path = kArchive;
  archive.isArchive = true;
  std::vector<InputEntry> entries{archive};
  ListArchives(files, entries);
  Require(!entries.empty(), "a named archive is listed as something");
  for (size_t i = 0; i < entries.size(); ++i) {
    const InputEntry& entry = entries[i];
    Require(!entry.isArchive, "an archive listed is an archive no more");
    if (entry.type != InputEntry::Type::Image) {
      Require(!entry.reason.empty() && OneLine(entry.reason), "a failed or skipped input says why, on one line");
      if (entry.archive.empty()) {
        Require(entries.size() == 1 && entry.path == kArchive, "the archive's own failure stands alone");
        continue;
      }
    }
    Require(entry.archive == kArchive && entry.path == std::string(kArchive) + ":" + entry.entryName,
            "an entry is named ARCHIVE:ENTRY");
    Require(i == 0 || entries[i - 1].ordinal < entry.ordinal, "the entries keep the archive's order");
    ImageKind kind = ImageKind::Nds;
    Require(entry.entryName.empty() || (KindOfName(entry.entryName, kind) && kind == entry.kind),
            "an entry listed is an image by its name");
    if (entry.type != InputEntry::Type::Image) continue;
    std::string file;
    Require(EntryFileName(entry.entryName, file) && IsPlainName(file), "an image entry worked on has a usable name");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  ReadEntries(bytes);
  ListEntries(bytes);
  CheckLoadDats(PutTempFile(kArchive, data, size));
  return 0;
}
