#pragma once
// The bytes of a run as its workers pass them: the images done, and of each image in
// hand how far its reads and copies got. Workers write it; the runner's thread reads it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/inputs/Inputs.h"
#include "core/ByteProgress.h"
#include "core/FileApi.h"

// What the progress line shows.
struct ProgressState {
  uint64_t done = 0;   // bytes
  uint64_t total = 0;  // of all images, as long as they were when the run began
  size_t imagesDone = 0;
  size_t images = 0;
  std::string inHand;  // the first image in hand; empty when none is
};

class RunMeter {
 public:
  // sized: each image's size is looked up in files before the run, for the total a
  // progress line shows; without it (or where the system cannot tell) a size counts as 0.
  RunMeter(romtrim::FileSystem& files, const std::vector<InputEntry>& entries, unsigned workers, bool sized = true);
  RunMeter(const RunMeter&) = delete;
  RunMeter& operator=(const RunMeter&) = delete;

  // What worker's core loops tell as they pass the bytes of its image.
  romtrim::ByteProgress& Of(unsigned worker);
  void Start(unsigned worker, size_t entry);
  // The worker's image is done: all of it counts, whatever was read of it.
  void Finish(unsigned worker);
  ProgressState State() const;

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  struct Slot : romtrim::ByteProgress {
    std::atomic<uint64_t> passed{0};
    size_t entry = kNone;  // under m_lock
    void Passed(uint64_t bytes) override { passed.fetch_add(bytes, std::memory_order_relaxed); }
  };

  const std::vector<InputEntry>& m_entries;
  std::vector<uint64_t> m_sizes;
  uint64_t m_total = 0;
  std::unique_ptr<Slot[]> m_slots;
  unsigned m_workers;
  mutable std::mutex m_lock;
  uint64_t m_done = 0;
  size_t m_imagesDone = 0;
};
