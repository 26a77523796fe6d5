// SQLite as the digest cache links it: a database file in WAL mode, written by one
// connection and read back by another while the first is still open, as workers share it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "support/Scratch.h"

namespace {

// One statement run to its end; false (with SQLite's reason in *error) when it fails.
bool Exec(sqlite3* db, const char* sql, std::string* error) {
  char* message = nullptr;
  int status = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (status != SQLITE_OK) *error = message ? message : sqlite3_errstr(status);
  sqlite3_free(message);
  return status == SQLITE_OK;
}

TEST(SqliteLib, WalDatabaseFileReadsBackARowFromAnotherConnection) {
  EXPECT_NE(sqlite3_threadsafe(), 0);
  ScratchFolder folder;
  const std::string path = folder / "digests.sqlite";
  std::string error;

  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &writer, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
  sqlite3_stmt* mode = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(writer, "PRAGMA journal_mode=WAL", -1, &mode, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
  sqlite3_finalize(mode);
  ASSERT_TRUE(Exec(writer,
                   "CREATE TABLE digests(size INTEGER, mtime_ns INTEGER, sha1 BLOB);"
                   "INSERT INTO digests VALUES(33554432, 1718000000123456789, x'00ff10ee');",
                   &error))
      << error;
  EXPECT_TRUE(PathExists(path + "-wal"));

  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* row = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT size, mtime_ns, sha1 FROM digests", -1, &row, nullptr), SQLITE_OK)
      << sqlite3_errmsg(reader);
  ASSERT_EQ(sqlite3_step(row), SQLITE_ROW) << sqlite3_errmsg(reader);
  EXPECT_EQ(sqlite3_column_int64(row, 0), 33554432);
  EXPECT_EQ(sqlite3_column_int64(row, 1), INT64_C(1718000000123456789));
  const std::string sha1(static_cast<const char*>(sqlite3_column_blob(row, 2)), sqlite3_column_bytes(row, 2));
  EXPECT_EQ(sha1, std::string("\x00\xff\x10\xee", 4));
  EXPECT_EQ(sqlite3_step(row), SQLITE_DONE);
  sqlite3_finalize(row);

  EXPECT_EQ(sqlite3_close(reader), SQLITE_OK);
  EXPECT_EQ(sqlite3_close(writer), SQLITE_OK);
}

}  // namespace
