/*
 * Keeps one process-wide set of the working paths in use: Take waits until its path is free,
 * Release removes it and wakes the waiters.
 */
#include "core/output/WorkingNames.h"

#include <condition_variable>
#include <mutex>
#include <set>

namespace romtrim {

namespace {

struct Claims {
  std::mutex lock;
  std::condition_variable released;
  std::set<std::string> paths;
};

Claims& AllClaims() {
  static Claims claims;
  return claims;
}

}  // namespace

void WorkingNameClaim::Take(const std::string& path) {
  Release();
  Claims& claims = AllClaims();
  std::unique_lock<std::mutex> hold(claims.lock);
  claims.released.wait(hold, [&] { return claims.paths.count(path) == 0; });
  claims.paths.insert(path);
  m_path = path;
}

void WorkingNameClaim::Release() {
  if (m_path.empty()) return;
  Claims& claims = AllClaims();
  {
    std::lock_guard<std::mutex> hold(claims.lock);
    claims.paths.erase(m_path);
  }
  m_path.clear();
  // All are woken because waiters may want different paths, and a single wake could reach the
  // wrong one.
  claims.released.notify_all();
}

}  // namespace romtrim
