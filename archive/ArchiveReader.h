#pragma once
// A .zip or .7z read through the file interface: libarchive is handed the bytes by
// callbacks over File::ReadAt (a regular file only, never a FIFO, no link rule passed
// by), and its entries are read once, in order, each as a ByteSource.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/FileApi.h"
#include "core/ImageStream.h"

// No real set holds more entries in one archive; a hostile one costs no more than this.
constexpr uint64_t MAX_ARCHIVE_ENTRIES = 1u << 16;
// Why an archive of more entries is refused.
inline std::string TooManyEntriesText() {
  return "the archive holds more than " + std::to_string(MAX_ARCHIVE_ENTRIES) + " entries";
}

struct archive;
struct archive_entry;
struct ArchiveCalls;

// One entry's header, as the archive declares it.
struct ArchiveEntryHeader {
  std::string name;     // its path in the archive, UTF-8 where the library can give it
  bool regular = true;  // a plain file (not a folder or a link)
  bool sized = false;   // the archive declares its size
  uint64_t size = 0;
  bool encrypted = false;
};

// What Next came to: an entry (its header), the end of the archive, or a fault that
// ends the reading (ArchiveUnreadable with the library's reason).
struct EntryStep {
  bool atEnd = false;
  romtrim::Fault fault;
  bool HasEntry() const { return !atEnd && !fault.Failed(); }
};

// The names an archive goes by: .zip and .7z, in any case.
bool IsArchiveName(const std::string& name);

// Owns the open file and the library's reader.
class ArchiveReader {
 public:
  ArchiveReader() = default;
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // The archive opened, or why not: NotRegularFile, InputOpen or ReadError with the
  // system's reason, ArchiveUnreadable with the library's, OutOfMemory.
  romtrim::Fault Open(romtrim::FileSystem& files, const std::string& path);
  // The next entry's header, the end, or why the archive cannot be read further. The
  // data of the entry before, where not read whole, is passed over.
  EntryStep Next(ArchiveEntryHeader& header);
  // The library's text of its last failure.
  std::string LastReason() const;
  // The entry just met, read in order; valid until the next call of Next.
  romtrim::ByteSource& Entry() { return m_source; }

 private:
  class EntrySource : public romtrim::ByteSource {
   public:
    explicit EntrySource(ArchiveReader& owner) : m_owner(owner) {}
    void Start(uint64_t length, std::string name) {
      m_length = length;
      m_name = std::move(name);
      m_read = 0;
    }
    uint64_t Length() const override { return m_length; }
    romtrim::SystemError Read(void* out, uint32_t count, uint32_t& got) override;
    std::string Name() const override { return m_name; }

   private:
    ArchiveReader& m_owner;
    uint64_t m_length = 0;
    std::string m_name;
    uint64_t m_read = 0;
  };

  friend struct ArchiveCallbacks;  // the library's read, skip and seek (ArchiveReader.cpp)

#ifndef _WIN32
  // This thread's locale while the reader lives: libarchive turns a UTF-8 name into
  // the current locale's text, and "C" (the program's) holds no character past ASCII.
  class Utf8Locale {
   public:
    Utf8Locale();
    ~Utf8Locale();
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

   private:
    void* m_before = nullptr;  // the thread's locale_t before, put back
  };
  Utf8Locale m_locale;
#endif
  std::unique_ptr<romtrim::File> m_file;
  uint64_t m_length = 0;
  uint64_t m_position = 0;
  std::vector<unsigned char> m_buffer;
  const ArchiveCalls* m_lib = nullptr;  // loaded by Open
  struct archive* m_archive = nullptr;
  EntrySource m_source{*this};
};
