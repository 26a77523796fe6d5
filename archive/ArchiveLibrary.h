#pragma once
// The libarchive calls the archive reader makes, as one table. Where romtrim uses the
// system's libarchive the library is loaded when a run meets its first archive: binding
// libarchive.so.13 and what it links (libxml2, ICU, nettle, ...) took 3 ms of each start
// of the program, half of a run that opens no archive. Where it links its own static
// build (ROMTRIM_ARCHIVE_LINKED: the Windows build, and natively where the system's
// lacks zstd) the table holds the linked calls: that build links only libraries the
// program's start binds anyway or that cost little (zlib, liblzma, libbz2).
#include <archive.h>
#include <archive_entry.h>

#include <string>

#define ROMTRIM_ARCHIVE_CALLS(X)      \
  X(archive_read_new)                 \
  X(archive_read_free)                \
  X(archive_read_support_format_zip)  \
  X(archive_read_support_format_7zip) \
  X(archive_read_set_format_option)   \
  X(archive_read_set_callback_data)   \
  X(archive_read_set_read_callback)   \
  X(archive_read_set_skip_callback)   \
  X(archive_read_set_seek_callback)   \
  X(archive_read_open1)               \
  X(archive_read_next_header)         \
  X(archive_read_data)                \
  X(archive_error_string)             \
  X(archive_errno)                    \
  X(archive_set_error)                \
  X(archive_entry_pathname)           \
  X(archive_entry_pathname_utf8)      \
  X(archive_entry_pathname_w)         \
  X(archive_entry_filetype)           \
  X(archive_entry_size_is_set)        \
  X(archive_entry_size)               \
  X(archive_entry_is_encrypted)

struct ArchiveCalls {
#define ROMTRIM_ARCHIVE_FIELD(name) decltype(&::name) name = nullptr;
  ROMTRIM_ARCHIVE_CALLS(ROMTRIM_ARCHIVE_FIELD)
#undef ROMTRIM_ARCHIVE_FIELD
};

// The calls, loaded once for the process; nullptr when the library cannot be had,
// reason then the loader's text.
const ArchiveCalls* ArchiveLibrary(std::string& reason);
