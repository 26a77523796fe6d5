#pragma once
// The digest cache: what verify, trim --dat and restore --dat worked out of each file,
// kept in SQLite by the file's stamp, so that a collection verified again is not read
// again. It never gives a wrong answer: a cache that cannot be used (damaged, locked,
// unwritable) is told once and the run goes on without it; a damaged one is set aside
// (NAME.damaged) and the next run makes it anew. The workers of a run share one
// connection, one call at a time (its calls are short beside the reads they save);
// what they learn is written a few hundred files at a time, and the hits are counted
// in one write at the end.
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/DigestMemory.h"
#include "core/FileApi.h"

struct sqlite3;
struct sqlite3_stmt;

class DigestCache : public romtrim::DigestMemory {
 public:
  DigestCache() = default;
  ~DigestCache() override;
  DigestCache(const DigestCache&) = delete;
  DigestCache& operator=(const DigestCache&) = delete;

  // The cache's file when --cache names none: $XDG_CACHE_HOME/romtrim/digests.sqlite
  // (~/.cache when unset), %LOCALAPPDATA%\romtrim\digests.sqlite on Windows; empty
  // when the system names no such folder.
  static std::string DefaultPath();
  // Opens (or makes, its folder too) the cache at path; when it is not used, why: NotOurs
  // (another's file, or a later romtrim's cache), else the system's or SQLite's code
  // and text (DiskFull for a full disk); its line then waits for Tell. isDefault: path
  // is DefaultPath(), where an earlier romtrim's cache is taken as ours.
  romtrim::SystemError Open(const std::string& path, bool isDefault = false);
  // Writes what the run learned and has not written yet (a failure waits for Tell).
  void Flush();
  // Prints the reason the cache is not used, once per run, and once per file system the
  // cache is not used on (on the thread that prints), after what stdout was given
  // before: stdout is flushed first when there is one, the workers not held meanwhile.
  void Tell();

  void Recall(const std::string& path, const romtrim::FileStamp& stamp, std::vector<romtrim::KnownDigest>& known,
              bool& settled) override;
  void Remember(const romtrim::FileStamp& stamp, const std::vector<romtrim::KnownDigest>& learned) override;

 private:
  romtrim::SystemError OpenFile(const std::string& path, bool isDefault);
  bool Prepare();
  bool Schema(bool earlier);
  // Takes the write lock and gives it back: a cache another program holds is told at
  // once, not at the run's first write.
  bool Writable();
  // A call failed with rc: the cache is given up for the run, and set aside when damaged.
  // The first failure's SQLite code and text.
  romtrim::SystemError Failed(int rc, const char* what = nullptr);
  // Writes the hits counted so far, in one step.
  void WriteHits();
  // Writes what was learned and not yet written, in one step.
  void WriteLearned();
  // One file's row and digests, within a step; SQLITE_DONE when written.
  int Put(const romtrim::FileStamp& stamp, const std::vector<romtrim::KnownDigest>& learned);
  // Puts a long log into the database and empties it.
  void EmptyLog();
  void Close();
  void Exec(const char* sql, int& rc);

  std::mutex m_mutex;
  std::string m_path;
  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_statements[6] = {};
  struct Learned {
    romtrim::FileStamp stamp;
    std::vector<romtrim::KnownDigest> digests;
  };
  std::vector<Learned> m_learned;          // not yet written
  std::vector<romtrim::FileStamp> m_hits;  // files answered from the cache, not yet counted in it
  std::string m_reason;                    // why it is not used, as Tell tells it
  romtrim::SystemError m_failure;          // the first failure that gave it up
  bool m_told = false;
  bool m_ours = false;               // known as ours: set aside when damaged
  std::set<std::string> m_unkeyed;   // file systems it was found not used on
  std::vector<std::string> m_notes;  // of those, not told yet
  int64_t m_settleNanoseconds = 0;
  int m_busyMilliseconds = 0;
  int m_logPages = 0;  // in the log after this run's last commit
};
