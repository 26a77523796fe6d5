// libarchive as the archive reader links it: an entry of a .zip (deflate) and of a .7z
// (LZMA2) streamed through read callbacks, in small pieces, to the very bytes written.
// A .7z's header is at its end: its reader needs a seek callback besides the read one.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/Scratch.h"

namespace {

std::string ArchiveFolder() {
  const char* folder = std::getenv("ROMTRIM_ARCHIVES");
  return folder ? folder : "";
}

// The reader is handed bytes by a callback, as it will be from the file interface.
struct Source {
  std::FILE* file = nullptr;
  char buffer[16384];
};

la_ssize_t ReadSource(struct archive*, void* data, const void** bytes) {
  auto* source = static_cast<Source*>(data);
  *bytes = source->buffer;
  size_t got = std::fread(source->buffer, 1, sizeof source->buffer, source->file);
  return std::ferror(source->file) ? -1 : static_cast<la_ssize_t>(got);
}

la_int64_t SeekSource(struct archive*, void* data, la_int64_t offset, int whence) {
  auto* source = static_cast<Source*>(data);
  if (fseeko(source->file, offset, whence) != 0) return ARCHIVE_FATAL;
  return ftello(source->file);
}

struct Case {
  const char* archive;
  int format;
  const char* formatName;  // what libarchive names the entry's method
};

class ArchiveLib : public ::testing::TestWithParam<Case> {};

TEST_P(ArchiveLib, StreamsTheEntryToTheBytesWritten) {
  const Case& c = GetParam();
  const std::string folder = ArchiveFolder();
  ASSERT_FALSE(folder.empty()) << "ROMTRIM_ARCHIVES names no folder";
  Bytes expected;
  ASSERT_TRUE(ReadFileBytes(folder + "/Game.nds", expected));

  Source source;
  source.file = std::fopen((folder + "/" + c.archive).c_str(), "rb");
  ASSERT_NE(source.file, nullptr);
  struct archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  archive_read_support_format_7zip(a);
  archive_read_set_callback_data(a, &source);
  archive_read_set_read_callback(a, ReadSource);
  archive_read_set_seek_callback(a, SeekSource);
  ASSERT_EQ(archive_read_open1(a), ARCHIVE_OK) << archive_error_string(a);

  bool found = false;
  struct archive_entry* entry;
  int status;
  while ((status = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
    if (std::strcmp(archive_entry_pathname(entry), "Game.nds") != 0) {
      EXPECT_EQ(archive_read_data_skip(a), ARCHIVE_OK) << archive_error_string(a);
      continue;
    }
    found = true;
    EXPECT_EQ(archive_format(a), c.format);
    EXPECT_STREQ(archive_format_name(a), c.formatName);
    size_t offset = 0;
    bool same = true;
    char piece[65536];
    la_ssize_t got;
    while ((got = archive_read_data(a, piece, sizeof piece)) > 0) {
      size_t n = static_cast<size_t>(got);
      same = same && offset + n <= expected.size() && std::memcmp(piece, expected.data() + offset, n) == 0;
      offset += n;
    }
    EXPECT_EQ(got, 0) << archive_error_string(a);
    EXPECT_EQ(offset, expected.size());
    EXPECT_TRUE(same) << "the entry's bytes differ from those written";
  }
  EXPECT_EQ(status, ARCHIVE_EOF) << archive_error_string(a);
  EXPECT_TRUE(found) << "no Game.nds in " << c.archive;
  archive_read_free(a);
  std::fclose(source.file);
}

INSTANTIATE_TEST_SUITE_P(Formats, ArchiveLib,
                         ::testing::Values(Case{"set.zip", ARCHIVE_FORMAT_ZIP, "ZIP 2.0 (deflation)"},
                                           Case{"set.7z", ARCHIVE_FORMAT_7ZIP, "7-Zip"}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.archive).substr(4);
                         });

}  // namespace
