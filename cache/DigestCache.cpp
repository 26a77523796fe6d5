#include "cache/DigestCache.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cache/CacheFile.h"
#include "files/system/ConsoleText.h"
#include "files/system/PathText.h"
#include "files/system/SystemFiles.h"

using romtrim::Answer;
using romtrim::DigestFact;
using romtrim::FileError;
using romtrim::FileStamp;
using romtrim::FileSystem;
using romtrim::KnownDigest;
using romtrim::SystemError;

namespace {

// How long a call waits for another run that is writing: well past any one write.
const int kBusyMilliseconds = 5000;
const int kLongLogPages = 64;
// What a run learns is written this many files at a time, in one step: a step per file
// made a first run of small images several times slower, and kept the lock from
// another run's workers most of the time.
const size_t kFilesPerWrite = 256;
// A file changed within this much of now may change again with the same times (a
// clock's tick, a file system that keeps coarse times): what is read of it is not kept.
const int64_t kSettledNanoseconds = 2000000000;

std::string NotOurCacheText(const std::string& path) { return path + " is not a romtrim cache"; }

// Those two times, unless ROMTRIM_CACHE_TIMES=SETTLE_MS,BUSY_MS says others (not
// documented for users: the tests make them small instead of sleeping them away).
void CacheTimes(int64_t& settleNanoseconds, int& busyMilliseconds) {
  settleNanoseconds = kSettledNanoseconds;
  busyMilliseconds = kBusyMilliseconds;
  const char* times = std::getenv("ROMTRIM_CACHE_TIMES");
  long long settle = 0;
  int busy = 0;
  if (times && std::sscanf(times, "%lld,%d", &settle, &busy) == 2 && settle >= 0 && busy >= 0) {
    settleNanoseconds = static_cast<int64_t>(settle) * 1000000;
    busyMilliseconds = busy;
  }
}

enum Query { kFindFile, kDigestsOf, kCountHit, kForget, kPutFile, kPutDigest };

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool Damaged(int rc) { return (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB; }

// Resets a statement for the next use whatever happened to it (unless a failure
// finalized it meanwhile).
class Use {
 public:
  explicit Use(sqlite3_stmt*& slot) : m_slot(slot) {}
  ~Use() {
    if (m_slot) {
      sqlite3_reset(m_slot);
      sqlite3_clear_bindings(m_slot);
    }
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

 private:
  sqlite3_stmt*& m_slot;
};

// A file's key: its device, its file system's own identity, its number there.
void BindFile(sqlite3_stmt* statement, const FileStamp& stamp) {
  sqlite3_bind_int64(statement, 1, static_cast<sqlite3_int64>(stamp.identity.volume));
  sqlite3_bind_int64(statement, 2, static_cast<sqlite3_int64>(stamp.fileSystem));
  sqlite3_bind_int64(statement, 3, static_cast<sqlite3_int64>(stamp.identity.file));
}

}  // namespace

DigestCache::~DigestCache() {
  WriteLearned();
  WriteHits();
  EmptyLog();
  Close();
}

// A run's first connection reads the whole log back (the index of it does not outlive
// the last connection), and the log only grows while no run empties it: once it is
// long, it is put into the database and cut to nothing (a flush, every few dozen runs),
// unless another connection is using it (then a later run does it).
void DigestCache::EmptyLog() {
  if (!m_db || m_logPages < kLongLogPages) return;
  sqlite3_busy_timeout(m_db, 0);
  sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

void DigestCache::WriteHits() {
  if (!m_db || m_hits.empty()) return;
  int rc = SQLITE_OK;
  Exec("BEGIN IMMEDIATE", rc);
  const int64_t now = Now() / 1000000000;
  for (const FileStamp& stamp : m_hits) {
    if (rc != SQLITE_OK) break;
    Use use(m_statements[kCountHit]);
    BindFile(m_statements[kCountHit], stamp);
    sqlite3_bind_int64(m_statements[kCountHit], 4, now);
    if (sqlite3_step(m_statements[kCountHit]) != SQLITE_DONE) rc = sqlite3_extended_errcode(m_db);
  }
  Exec("COMMIT", rc);
  if (rc != SQLITE_OK) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
  m_hits.clear();  // a count that could not be written is only a count
}

std::string DigestCache::DefaultPath() {
  std::filesystem::path folder;
#ifdef _WIN32
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  if (!local || !*local) return "";
  folder = std::filesystem::path(local);
#else
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  if (cache && cache[0] == '/')  // a relative one is to be ignored
    folder = cache;
  else if (home && *home)
    folder = std::filesystem::path(home) / ".cache";
  else
    return "";
#endif
  return PathText(folder / "romtrim" / "digests.sqlite");
}

void DigestCache::Close() {
  for (sqlite3_stmt*& statement : m_statements) {
    sqlite3_finalize(statement);
    statement = nullptr;
  }
  if (m_db) sqlite3_close(m_db);
  m_db = nullptr;
}

SystemError DigestCache::Failed(int rc, const char* what) {
  const std::string text = what                                  ? what
                           : m_db && sqlite3_errcode(m_db) == rc ? sqlite3_errmsg(m_db)
                                                                 : sqlite3_errstr(rc);
  if (m_reason.empty()) m_reason = m_path + ": " + text;
  if (!m_failure.Failed())
    m_failure = SystemError((rc & 0xFF) == SQLITE_FULL ? FileError::DiskFull : FileError::Other, rc, text);
  Close();
  // Ours alone is set aside: the next run makes it anew.
  if (m_ours && Damaged(rc)) m_reason += DescribeSetAside(m_path, SetAsideCacheFile(m_path));
  m_ours = false;
  return m_failure;
}

void DigestCache::Exec(const char* sql, int& rc) {
  if (rc == SQLITE_OK) rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

bool DigestCache::Schema(bool earlier) {
  int application = 0;
  int version = 0;
  const auto read = [&] {
    sqlite3_stmt* statement = nullptr;
    int rc =
        sqlite3_prepare_v2(m_db, "SELECT * FROM pragma_application_id, pragma_user_version", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(statement);
      if (rc == SQLITE_ROW) {
        application = sqlite3_column_int(statement, 0);
        version = sqlite3_column_int(statement, 1);
        rc = SQLITE_OK;
      }
    }
    sqlite3_finalize(statement);
    return rc;
  };
  int rc = read();
  if (rc != SQLITE_OK) {
    Failed(rc);
    return false;
  }
  // Its header said so as the file was looked at; it says so still.
  if (application != CACHE_APPLICATION_ID && !(earlier && application == 0 && version == 1)) {
    m_ours = false;
    if (m_reason.empty()) m_reason = NotOurCacheText(m_path);
    if (!m_failure.Failed()) m_failure = FileError::NotOurs;
    Failed(SQLITE_ERROR);
    return false;
  }
  if (version == CACHE_SCHEMA_VERSION) return true;
  if (version > CACHE_SCHEMA_VERSION) {
    Failed(SQLITE_ERROR, "made by a later romtrim");
    return false;
  }
  // Of an earlier layout: made anew, in one step that another run waits for.
  rc = SQLITE_OK;
  Exec("BEGIN IMMEDIATE", rc);
  if (rc == SQLITE_OK) rc = read();
  if (rc == SQLITE_OK && version != CACHE_SCHEMA_VERSION) {  // else another run made it meanwhile
    Exec("DROP TABLE IF EXISTS digests; DROP TABLE IF EXISTS files", rc);
    Exec(CACHE_SCHEMA, rc);
    const std::string mark = "PRAGMA application_id = " + std::to_string(CACHE_APPLICATION_ID) +
                             "; PRAGMA user_version = " + std::to_string(CACHE_SCHEMA_VERSION);
    Exec(mark.c_str(), rc);
  }
  Exec("COMMIT", rc);
  if (rc != SQLITE_OK) {
    const int failed = sqlite3_extended_errcode(m_db);
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    Failed(failed == SQLITE_OK ? rc : failed);
    return false;
  }
  return true;
}

bool DigestCache::Writable() {
  int rc = SQLITE_OK;
  Exec("BEGIN IMMEDIATE", rc);
  if (rc != SQLITE_OK) {
    const int failed = sqlite3_extended_errcode(m_db);
    Failed(failed == SQLITE_OK ? rc : failed);
    return false;
  }
  Exec("ROLLBACK", rc);
  return true;
}

SystemError DigestCache::Open(const std::string& path, bool isDefault) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const SystemError opened = OpenFile(path, isDefault);
  // Every failure is told by Tell: one of the system's or SQLite's that left no line.
  if (opened.Failed() && m_reason.empty())
    m_reason = path + ": " + (opened.text.empty() ? "the system would not say" : opened.text);
  return opened;
}

SystemError DigestCache::OpenFile(const std::string& path, bool isDefault) {
  m_path = path;
  CacheTimes(m_settleNanoseconds, m_busyMilliseconds);
  if (path.empty()) {
    m_reason = "the system names no folder for it";
    return SystemError(FileError::Other, 0, m_reason);
  }
  FileSystem& files = SystemFiles();
  const std::string folder = files.FolderOf(path);
  SystemError error;
  if (files.IsFolder(folder, error) != Answer::Yes) {
    error = files.MakeFolder(folder);
    if (error.Failed()) {
      m_reason = folder + ": " + error.text;
      return error;
    }
  }
  // Known as ours before SQLite opens it; a new one is made whole beside it and moved
  // into place, so that no run ever meets one half made (nor two make one at once).
  CacheOwner owner = LookAtCacheFile(path, isDefault, error);
  if (owner == CacheOwner::Missing) {
    error = MakeCacheFile(path);
    if (error.Failed()) return error;
    owner = LookAtCacheFile(path, isDefault, error);
  }
  if (owner != CacheOwner::Ours) {
    if (error.Failed()) return error;
    m_reason = NotOurCacheText(path);
    return FileError::NotOurs;
  }
  m_ours = true;
  int rc = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) return Failed(rc);
  sqlite3_extended_result_codes(m_db, 1);
  // The log is put into the database by a later write once it is long, not by every
  // run's close (a flush to the disk each time).
  sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(m_db, m_busyMilliseconds);
  // Replaces SQLite's own checkpoint after a commit (EmptyLog does it, once a run).
  sqlite3_wal_hook(
      m_db,
      [](void* cache, sqlite3*, const char*, int pages) {
        static_cast<DigestCache*>(cache)->m_logPages = pages;
        return SQLITE_OK;
      },
      this);
  if (sqlite3_db_readonly(m_db, "main") == 1) return Failed(SQLITE_READONLY);
  if (!Schema(isDefault) || !Writable()) return m_failure;
  // One writer at a time, readers beside it; a commit is not flushed on its own (a
  // cache lost to a power cut is made again, never wrong).
  sqlite3_stmt* statement = nullptr;
  rc = sqlite3_prepare_v2(m_db, "PRAGMA journal_mode = WAL", -1, &statement, nullptr);
  std::string mode;
  if (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
    mode = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    rc = SQLITE_OK;
  }
  sqlite3_finalize(statement);
  if (rc != SQLITE_OK) return Failed(rc);
  if (mode != "wal") return Failed(SQLITE_ERROR, "it cannot keep a write-ahead log beside it");
  Exec("PRAGMA synchronous = NORMAL", rc);
  if (rc != SQLITE_OK) return Failed(rc);
  return Prepare() ? SystemError() : m_failure;
}

bool DigestCache::Prepare() {
  const char* const sql[] = {
      "SELECT length, written, changed FROM files WHERE volume = ?1 AND system = ?2 AND file = ?3",
      "SELECT fact, prefix, fill, size, value FROM digests WHERE volume = ?1 AND system = ?2 AND file = ?3",
      "UPDATE files SET hits = hits + 1, used = ?4 WHERE volume = ?1 AND system = ?2 AND file = ?3",
      "DELETE FROM digests WHERE volume = ?1 AND system = ?2 AND file = ?3",
      "INSERT OR REPLACE INTO files(volume, system, file, length, written, changed, hits, used)"
      " VALUES(?1, ?2, ?3, ?4, ?5, ?6, 0, ?7)",
      "INSERT OR REPLACE INTO digests(volume, system, file, fact, prefix, fill, size, value)"
      " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
  };
  for (size_t i = 0; i < sizeof sql / sizeof sql[0]; ++i) {
    const int rc = sqlite3_prepare_v2(m_db, sql[i], -1, &m_statements[i], nullptr);
    if (rc != SQLITE_OK) {
      Failed(rc);
      return false;
    }
  }
  return true;
}

void DigestCache::Tell() {
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    lines.swap(m_notes);
    if (!m_reason.empty() && !m_told) {
      m_told = true;
      lines.push_back(": " + m_reason);
    }
  }
  if (lines.empty()) return;
  // Outside the lock: a reader that does not take stdout stops this thread alone.
  FlushText(stdout);
  for (const std::string& line : lines)
    PrintText(stderr, "romtrim: the digest cache is not used%s\n", PrintablePath(line).c_str());
}

void DigestCache::Recall(const std::string& path, const FileStamp& stamp, std::vector<KnownDigest>& known,
                         bool& settled) {
  known.clear();
  const int64_t now = Now();
  const int64_t latest = stamp.written > stamp.changed ? stamp.written : stamp.changed;
  settled = stamp.unkeyedOn.empty() && now - latest >= m_settleNanoseconds;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_db) return;
  if (!stamp.unkeyedOn.empty()) {
    if (m_unkeyed.insert(stamp.unkeyedOn).second) m_notes.push_back(" on " + stamp.unkeyedOn + ": " + path);
    return;
  }
  sqlite3_stmt* find = m_statements[kFindFile];
  bool same = false;
  {
    Use use(m_statements[kFindFile]);
    BindFile(find, stamp);
    const int rc = sqlite3_step(find);
    if (rc == SQLITE_ROW)
      same = static_cast<uint64_t>(sqlite3_column_int64(find, 0)) == stamp.length &&
             sqlite3_column_int64(find, 1) == stamp.written && sqlite3_column_int64(find, 2) == stamp.changed;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      Failed(rc);
      return;
    }
  }
  if (!same) return;
  sqlite3_stmt* digests = m_statements[kDigestsOf];
  {
    Use use(m_statements[kDigestsOf]);
    BindFile(digests, stamp);
    int rc;
    while ((rc = sqlite3_step(digests)) == SQLITE_ROW) {
      KnownDigest digest;
      const int fact = sqlite3_column_int(digests, 0);
      if (fact < 0 || fact > static_cast<int>(DigestFact::RestAllFill)) continue;
      digest.fact = static_cast<DigestFact>(fact);
      digest.prefix = static_cast<uint64_t>(sqlite3_column_int64(digests, 1));
      digest.fill = static_cast<uint8_t>(sqlite3_column_int(digests, 2));
      digest.size = static_cast<uint64_t>(sqlite3_column_int64(digests, 3));
      const unsigned char* value = sqlite3_column_text(digests, 4);
      digest.value = value ? reinterpret_cast<const char*>(value) : "";
      known.push_back(std::move(digest));
    }
    if (rc != SQLITE_DONE) {
      known.clear();
      Failed(rc);
      return;
    }
  }
  m_hits.push_back(stamp);
}

void DigestCache::Remember(const FileStamp& stamp, const std::vector<KnownDigest>& learned) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_db) return;
  m_learned.push_back({stamp, learned});
  if (m_learned.size() >= kFilesPerWrite) WriteLearned();
}

void DigestCache::Flush() {
  std::lock_guard<std::mutex> lock(m_mutex);
  WriteLearned();
}

void DigestCache::WriteLearned() {
  if (!m_db || m_learned.empty()) return;
  int rc = SQLITE_OK;
  Exec("BEGIN IMMEDIATE", rc);
  if (rc != SQLITE_OK) {
    m_learned.clear();
    Failed(sqlite3_extended_errcode(m_db));
    return;
  }
  rc = SQLITE_DONE;
  for (const Learned& file : m_learned) {
    if (rc != SQLITE_DONE) break;
    rc = Put(file.stamp, file.digests);
  }
  m_learned.clear();
  if (rc == SQLITE_DONE) {
    rc = SQLITE_OK;
    Exec("COMMIT", rc);
  }
  if (rc != SQLITE_OK) {
    const int failed = sqlite3_extended_errcode(m_db);
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    Failed(failed == SQLITE_OK ? rc : failed);
  }
}

int DigestCache::Put(const FileStamp& stamp, const std::vector<KnownDigest>& learned) {
  int rc;
  bool same = false;
  {
    sqlite3_stmt* find = m_statements[kFindFile];
    Use use(m_statements[kFindFile]);
    BindFile(find, stamp);
    rc = sqlite3_step(find);
    if (rc == SQLITE_ROW) {
      same = static_cast<uint64_t>(sqlite3_column_int64(find, 0)) == stamp.length &&
             sqlite3_column_int64(find, 1) == stamp.written && sqlite3_column_int64(find, 2) == stamp.changed;
      rc = SQLITE_DONE;
    }
  }
  if (rc == SQLITE_DONE && !same) {
    // Another file, or this one changed: what was known of it goes.
    sqlite3_stmt* forget = m_statements[kForget];
    Use forgetting(m_statements[kForget]);
    BindFile(forget, stamp);
    rc = sqlite3_step(forget);
    if (rc == SQLITE_DONE) {
      sqlite3_stmt* put = m_statements[kPutFile];
      Use putting(m_statements[kPutFile]);
      BindFile(put, stamp);
      sqlite3_bind_int64(put, 4, static_cast<sqlite3_int64>(stamp.length));
      sqlite3_bind_int64(put, 5, stamp.written);
      sqlite3_bind_int64(put, 6, stamp.changed);
      sqlite3_bind_int64(put, 7, Now() / 1000000000);
      rc = sqlite3_step(put);
    }
  }
  for (const KnownDigest& digest : learned) {
    if (rc != SQLITE_DONE) break;
    sqlite3_stmt* put = m_statements[kPutDigest];
    Use use(m_statements[kPutDigest]);
    BindFile(put, stamp);
    sqlite3_bind_int(put, 4, static_cast<int>(digest.fact));
    sqlite3_bind_int64(put, 5, static_cast<sqlite3_int64>(digest.prefix));
    sqlite3_bind_int(put, 6, digest.fill);
    sqlite3_bind_int64(put, 7, static_cast<sqlite3_int64>(digest.size));
    sqlite3_bind_text(put, 8, digest.value.c_str(), static_cast<int>(digest.value.size()), SQLITE_TRANSIENT);
    rc = sqlite3_step(put);
  }
  return rc;
}
