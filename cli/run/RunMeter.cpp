/*
 * Weighs a run's progress by image size: the constructor fixes the sizes and their total, Start
 * and Finish bracket each image on its worker, and State adds the sizes finished to the bytes
 * passed of the images in hand.
 */
#include "cli/run/RunMeter.h"

using namespace romtrim;

// entries is held by reference and matched to m_sizes by index, so it must outlive the meter
// unchanged.
RunMeter::RunMeter(FileSystem& files, const std::vector<InputEntry>& entries, unsigned workers, bool sized)
    : m_entries(entries), m_sizes(entries.size(), 0), m_slots(new Slot[workers]), m_workers(workers) {
  for (size_t i = 0; sized && i < entries.size(); ++i) {
    if (entries[i].type != InputEntry::Type::Image) continue;
    if (!entries[i].archive.empty()) {
      m_sizes[i] = entries[i].entrySize;  // as its archive declares it
    } else {
      PathFacts facts;
      SystemError error;
      if (files.Look(entries[i].path, facts, error) == Answer::Yes && !facts.isFolder) m_sizes[i] = facts.size;
    }
    m_total += m_sizes[i];
  }
}

ByteProgress& RunMeter::Of(unsigned worker) { return m_slots[worker]; }

void RunMeter::Start(unsigned worker, size_t entry) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_slots[worker].passed = 0;
  m_slots[worker].entry = entry;
}

void RunMeter::Finish(unsigned worker) {
  std::lock_guard<std::mutex> hold(m_lock);
  Slot& slot = m_slots[worker];
  // With no image in hand nothing is counted, so a repeated call does not add an image twice.
  if (slot.entry == kNone) return;
  m_done += m_sizes[slot.entry];
  ++m_imagesDone;
  slot.entry = kNone;
}

ProgressState RunMeter::State() const {
  ProgressState state;
  state.total = m_total;
  state.images = m_entries.size();
  size_t first = kNone;
  std::lock_guard<std::mutex> hold(m_lock);
  state.done = m_done;
  state.imagesDone = m_imagesDone;
  for (unsigned w = 0; w < m_workers; ++w) {
    const Slot& slot = m_slots[w];
    if (slot.entry == kNone) continue;
    // An image's loops may read some bytes twice (a check, then trim's own plan).
    const uint64_t passed = slot.passed.load(std::memory_order_relaxed);
    // Capped at the size: 150 bytes passed of a 100 byte image count as 100, and an image of
    // unknown size counts as 0.
    state.done += passed < m_sizes[slot.entry] ? passed : m_sizes[slot.entry];
    if (slot.entry < first) first = slot.entry;
  }
  if (first != kNone) state.inHand = m_entries[first].path;
  return state;
}
