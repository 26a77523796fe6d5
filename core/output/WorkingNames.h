#pragma once
// The working files this program has open, by path, so that two outputs of one run
// whose names hash alike take turns on their one working name instead of failing.
// Across programs the working file's lock keeps them apart.
#include <string>

namespace romtrim {

// Holds one working path for as long as it lives; a second claim of the same path
// waits until the first is let go. One thread holds at most one claim at a time.
class WorkingNameClaim {
 public:
  WorkingNameClaim() = default;
  ~WorkingNameClaim() { Release(); }
  WorkingNameClaim(const WorkingNameClaim&) = delete;
  WorkingNameClaim& operator=(const WorkingNameClaim&) = delete;

  void Take(const std::string& path);
  void Release();

 private:
  std::string m_path;  // empty: nothing held
};

}  // namespace romtrim
