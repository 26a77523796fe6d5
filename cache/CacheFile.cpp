#include "cache/CacheFile.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "core/ImageFault.h"
#include "core/OutputTarget.h"
#include "files/system/SystemFiles.h"

using romtrim::Answer;
using romtrim::FileError;
using romtrim::ReadStream;
using romtrim::StreamFrom;
using romtrim::SystemError;

const char* const CACHE_SCHEMA =
    "CREATE TABLE files(volume INTEGER NOT NULL, system INTEGER NOT NULL, file INTEGER NOT NULL,"
    " length INTEGER NOT NULL, written INTEGER NOT NULL, changed INTEGER NOT NULL, hits INTEGER NOT NULL DEFAULT 0,"
    " used INTEGER, PRIMARY KEY(volume, system, file));"
    "CREATE TABLE digests(volume INTEGER NOT NULL, system INTEGER NOT NULL, file INTEGER NOT NULL,"
    " fact INTEGER NOT NULL, prefix INTEGER NOT NULL, fill INTEGER NOT NULL, size INTEGER NOT NULL,"
    " value TEXT NOT NULL, PRIMARY KEY(volume, system, file, fact, prefix, fill, size)) WITHOUT ROWID;";

namespace {

uint32_t BigEndian(const unsigned char* bytes) {
  return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

std::string Reason(const SystemError& error) { return error.text.empty() ? "the system would not say" : error.text; }

// The first bytes of the file at path, up to sizeof header: got says how many.
SystemError ReadHead(const std::string& path, unsigned char (&header)[100], size_t& got) {
  got = 0;
  // A stream shares the file with readers and writers: SQLite's connections of other
  // runs hold it.
  std::unique_ptr<ReadStream> stream;
  SystemError error = SystemFiles().OpenStream(path, StreamFrom::File, nullptr, stream);
  for (uint32_t piece = 1; !error.Failed() && piece != 0 && got < sizeof header; got += piece)
    error = stream->Read(header + got, static_cast<uint32_t>(sizeof header - got), piece);
  return error;
}

}  // namespace

CacheOwner LookAtCacheFile(const std::string& path, bool earlier, SystemError& error) {
  error = SystemError();
  const Answer there = SystemFiles().Exists(path, error);
  if (there == Answer::No) return CacheOwner::Missing;
  if (there == Answer::CouldNotTell) return CacheOwner::NotOurs;
  // A FIFO or a device is never opened (an open would wait, or read another's bytes).
  SystemError unknown;
  if (SystemFiles().IsSpecial(path, unknown) != Answer::No || SystemFiles().IsFolder(path, unknown) != Answer::No)
    return CacheOwner::NotOurs;
  unsigned char header[100] = {};
  size_t got = 0;
  error = ReadHead(path, header, got);
  if (error.Failed()) return CacheOwner::NotOurs;
  const bool sqlite = got == sizeof header && std::memcmp(header, "SQLite format 3", 16) == 0;
  const uint32_t application = sqlite ? BigEndian(header + 68) : 0;
  const uint32_t version = sqlite ? BigEndian(header + 60) : 0;
  if (application == static_cast<uint32_t>(CACHE_APPLICATION_ID) ||
      (earlier && sqlite && application == 0 && version == 1))
    return CacheOwner::Ours;
  return CacheOwner::NotOurs;
}

SystemError MakeCacheFile(const std::string& path) {
  std::random_device device;
  std::mt19937_64 random(device() ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%016llx.new", static_cast<unsigned long long>(random()));
  const std::string made = path + suffix;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(made.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  const std::string sql = std::string("BEGIN;PRAGMA application_id = ") + std::to_string(CACHE_APPLICATION_ID) +
                          ";PRAGMA user_version = " + std::to_string(CACHE_SCHEMA_VERSION) + ";" + CACHE_SCHEMA +
                          "COMMIT;PRAGMA journal_mode = WAL;";
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  SystemError error;
  if (rc != SQLITE_OK) error = SystemError(FileError::Other, rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  // The last connection's close puts the log into the file and removes it: the file
  // moved holds all, in the log's mode.
  if (sqlite3_close(db) != SQLITE_OK && rc == SQLITE_OK) {
    rc = SQLITE_ERROR;
    error = SystemError(FileError::Other, rc, "it could not be closed");
  }
  if (rc == SQLITE_OK) {
    error = SystemFiles().Replace(made, path, false);
    if (error.Failed() && error.kind != FileError::Exists) {
      rc = SQLITE_ERROR;
      error.text = Reason(error);
    }
  }
  if (rc != SQLITE_OK || error.kind == FileError::Exists)
    for (const char* part : {"", "-journal", "-wal", "-shm"}) SystemFiles().Remove(made + part);
  return rc == SQLITE_OK ? SystemError() : error;
}

std::string SetAsideName(const std::string& path) { return path + ".damaged"; }

SystemError SetAsideCacheFile(const std::string& path) {
  const std::string aside = SetAsideName(path);
  bool exists = false;
  const romtrim::Fault checked = romtrim::CheckWholeFile(SystemFiles(), aside, false, exists);
  if (checked == romtrim::ImageFault::OutputUnchecked || checked == romtrim::ImageFault::OutputOpen)
    return SystemError(FileError::Other, 0, romtrim::DescribeFault(checked));
  // A file, a folder or a link there (to anything, or to nothing) is in the way.
  if (checked.Failed()) return FileError::Exists;
  // The move itself replaces nothing either: a name taken since the checks stays.
  const SystemError error = SystemFiles().Replace(path, aside, false);
  if (error.Failed()) return error;  // a move made but not flushed is made
  for (const char* part : {"-wal", "-shm"}) SystemFiles().Remove(path + part);
  return SystemError();
}

std::string DescribeSetAside(const std::string& path, const SystemError& error) {
  if (error.kind == FileError::Exists) return " (it could not be set aside: " + SetAsideName(path) + " is in the way)";
  if (error.Failed()) return " (it could not be set aside: " + Reason(error) + ")";
  return " (set aside as " + SetAsideName(path) + ")";
}
