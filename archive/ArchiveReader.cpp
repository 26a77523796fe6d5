#include "archive/ArchiveReader.h"

#include <cstdio>
#include <cstring>

#include "archive/ArchiveLibrary.h"
#include "archive/EntryName.h"
#include "core/Ascii.h"

#ifdef _WIN32
#include "files/win32/WidePath.h"
#else
#include <locale.h>
#endif

using namespace romtrim;

namespace {

// The pieces the library is handed: large enough that a read costs no more than its
// bytes, small enough to be nothing beside a worker's own buffer.
constexpr uint32_t kPiece = 256u << 10;

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i)
    if (LowerAscii(text[text.size() - end.size() + i]) != end[i]) return false;
  return true;
}

// The library's text on one line (some of its texts end in a line break); empty where
// it gave none.
std::string LibraryReason(const ArchiveCalls& lib, struct archive* a) {
  const char* given = a ? lib.archive_error_string(a) : nullptr;
  std::string text = given ? given : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

uint64_t Little64(const uint8_t* bytes) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// libarchive's 7-Zip reader fails a file cut short before the end of its index with no
// text. The signature header (its first 32 bytes) says where that index ends.
const char* const kCutShort = "it is cut short: its index ends past the file's end";

bool SevenZipCutShort(File& file, uint64_t length) {
  static const uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
  uint8_t head[32];
  const uint32_t count = length < sizeof head ? static_cast<uint32_t>(length) : sizeof head;
  if (count < sizeof kSignature || file.ReadAt(0, head, count).Failed()) return false;
  if (std::memcmp(head, kSignature, sizeof kSignature) != 0) return false;
  if (count < sizeof head) return true;
  const uint64_t offset = Little64(head + 12), size = Little64(head + 20);
  return offset > length || size > length || sizeof head + offset + size > length;
}

#ifdef _WIN32
// Paths on Windows are UTF-8. libarchive keeps a name it read as UTF-8 in UTF-16 there
// (its UTF-8 form goes through the ANSI code page and is lost past it): the UTF-16 name
// is the whole one. A name that cannot be had so is no name.
std::string EntryName(const ArchiveCalls& lib, struct archive_entry* entry) {
  const wchar_t* wide = lib.archive_entry_pathname_w(entry);
  if (wide) return Utf8Text(wide);
  const char* utf8 = lib.archive_entry_pathname_utf8(entry);
  return utf8 ? utf8 : "";
}
#else
// The name as UTF-8 where the library can make it so, else its bytes as the archive
// holds them (POSIX paths are bytes).
std::string EntryName(const ArchiveCalls& lib, struct archive_entry* entry) {
  const char* utf8 = lib.archive_entry_pathname_utf8(entry);
  const char* name = utf8 ? utf8 : lib.archive_entry_pathname(entry);
  return name ? name : "";
}
#endif

}  // namespace

bool IsArchiveName(const std::string& name) { return EndsWithNoCase(name, ".zip") || EndsWithNoCase(name, ".7z"); }

struct ArchiveCallbacks {
  static la_ssize_t Read(struct archive* a, void* data, const void** bytes) {
    auto* self = static_cast<ArchiveReader*>(data);
    *bytes = self->m_buffer.data();
    if (self->m_position >= self->m_length) return 0;
    const uint64_t left = self->m_length - self->m_position;
    const uint32_t count = left < kPiece ? static_cast<uint32_t>(left) : kPiece;
    const SystemError error = self->m_file->ReadAt(self->m_position, self->m_buffer.data(), count);
    if (error.Failed()) {
      self->m_lib->archive_set_error(
          a, error.code != 0 ? error.code : -1, "%s",
          error.text.empty() ? DescribeImageFault(ImageFault::ArchiveUnreadable) : error.text.c_str());
      return ARCHIVE_FATAL;
    }
    self->m_position += count;
    return static_cast<la_ssize_t>(count);
  }

  // A skip past the end stops at it: the library then finds the archive truncated.
  static la_int64_t Skip(struct archive*, void* data, la_int64_t request) {
    auto* self = static_cast<ArchiveReader*>(data);
    if (request <= 0) return 0;
    const uint64_t left = self->m_length - self->m_position;
    const uint64_t step = static_cast<uint64_t>(request) < left ? static_cast<uint64_t>(request) : left;
    self->m_position += step;
    return static_cast<la_int64_t>(step);
  }

  static la_int64_t Seek(struct archive*, void* data, la_int64_t offset, int whence) {
    auto* self = static_cast<ArchiveReader*>(data);
    const int64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<int64_t>(self->m_position)
                                              : static_cast<int64_t>(self->m_length);
    const int64_t to = base + offset;
    if (to < 0 || to > static_cast<int64_t>(self->m_length)) return ARCHIVE_FATAL;
    self->m_position = static_cast<uint64_t>(to);
    return to;
  }
};

#ifndef _WIN32
namespace {

// Made once, kept for the process: C with UTF-8 text (glibc has it built in).
locale_t Utf8CType() {
  static const locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return made;
}

}  // namespace

ArchiveReader::Utf8Locale::Utf8Locale() {
  if (Utf8CType() != static_cast<locale_t>(0)) m_before = uselocale(Utf8CType());
}

ArchiveReader::Utf8Locale::~Utf8Locale() {
  if (m_before) uselocale(static_cast<locale_t>(m_before));
}
#endif

ArchiveReader::~ArchiveReader() {
  if (m_archive) m_lib->archive_read_free(m_archive);
}

Fault ArchiveReader::Open(FileSystem& files, const std::string& path) {
  const SystemError opened = files.Open(path, OpenMode::Read, m_file);
  if (opened == FileError::NotRegular) return ImageFault::NotRegularFile;
  if (opened.Failed()) return Fault(ImageFault::InputOpen, opened.text);
  const SystemError measured = m_file->GetLength(m_length);
  if (measured.Failed()) return Fault(ImageFault::ReadError, measured.text);
  std::string why;
  m_lib = ArchiveLibrary(why);
  if (!m_lib) return Fault(ImageFault::ArchiveUnreadable, why);
  m_buffer.resize(kPiece);
  m_archive = m_lib->archive_read_new();
  if (!m_archive) return ImageFault::OutOfMemory;
  // Only the two formats: no other reader (tar, cpio, an ISO) is ever given the bytes.
  m_lib->archive_read_support_format_zip(m_archive);
  m_lib->archive_read_support_format_7zip(m_archive);
  // A zip entry's name without the UTF-8 flag is CP437, as the zip format says: taken
  // as it stands, its bytes past ASCII became control characters (Windows) or a name
  // in no encoding (POSIX).
  if (m_lib->archive_read_set_format_option(m_archive, "zip", "hdrcharset", "CP437") != ARCHIVE_OK)
    return Fault(ImageFault::ArchiveUnreadable, LibraryReason(*m_lib, m_archive));
  // A 7z whose signature header puts its index past the file's end is refused before the
  // library reads it: it would ask for a buffer of the index's declared size, gigabytes.
  if (SevenZipCutShort(*m_file, m_length)) return Fault(ImageFault::ArchiveUnreadable, kCutShort);
  m_lib->archive_read_set_callback_data(m_archive, this);
  m_lib->archive_read_set_read_callback(m_archive, ArchiveCallbacks::Read);
  m_lib->archive_read_set_skip_callback(m_archive, ArchiveCallbacks::Skip);
  m_lib->archive_read_set_seek_callback(m_archive, ArchiveCallbacks::Seek);
  if (m_lib->archive_read_open1(m_archive) != ARCHIVE_OK) return Fault(ImageFault::ArchiveUnreadable, LastReason());
  return Fault();
}

std::string ArchiveReader::LastReason() const {
  const std::string given = LibraryReason(*m_lib, m_archive);
  if (!given.empty()) return given;
  if (m_file && SevenZipCutShort(*m_file, m_length)) return kCutShort;
  return "the archive library gave no reason";
}

EntryStep ArchiveReader::Next(ArchiveEntryHeader& header) {
  EntryStep step;
  struct archive_entry* entry = nullptr;
  const int status = m_lib->archive_read_next_header(m_archive, &entry);
  if (status == ARCHIVE_EOF) {
    step.atEnd = true;
    return step;
  }
  if (status < ARCHIVE_WARN || !entry) {
    step.fault = Fault(ImageFault::ArchiveUnreadable, LastReason());
    return step;
  }
  header.name = EntryName(*m_lib, entry);
  // A type the archive does not tell (a .7z whose mode holds permission bits alone) is
  // a plain file's: only a folder, a link or a device is none. Its bytes tell the rest
  // (a method the library cannot read fails with the library's reason).
  const unsigned type = m_lib->archive_entry_filetype(entry);
  header.regular = type == AE_IFREG || type == 0;
  header.sized = m_lib->archive_entry_size_is_set(entry) != 0;
  header.size = header.sized && m_lib->archive_entry_size(entry) > 0
                    ? static_cast<uint64_t>(m_lib->archive_entry_size(entry))
                    : 0;
  header.encrypted = m_lib->archive_entry_is_encrypted(entry) != 0;
  std::string file;
  if (!EntryFileName(header.name, file)) file.clear();  // such an entry fails unread
  m_source.Start(header.size, file);
  return step;
}

SystemError ArchiveReader::EntrySource::Read(void* out, uint32_t count, uint32_t& got) {
  got = 0;
  // One byte past the declared length is asked for too: an entry that inflates past
  // what it declares is damaged, not cut short.
  const ArchiveCalls& lib = *m_owner.m_lib;
  const la_ssize_t read = lib.archive_read_data(m_owner.m_archive, out, count);
  if (read < 0) return SystemError(FileError::Other, lib.archive_errno(m_owner.m_archive), m_owner.LastReason());
  m_read += static_cast<uint64_t>(read);
  if (m_read > m_length) return SystemError(FileError::Other, 0, "the entry inflates past the size it declares");
  got = static_cast<uint32_t>(read);
  return SystemError();
}
