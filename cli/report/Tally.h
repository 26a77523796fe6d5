#pragma once
// The totals of a run: how many images ended in each action, the bytes before and
// after over the images that succeeded, and the exit status they make.
#include <array>
#include <cstdint>

#include "cli/run/ImageResult.h"

class Tally {
 public:
  void Add(const ImageResult& result);
  unsigned Count(Action action) const { return m_counts[static_cast<size_t>(action)]; }
  unsigned Images() const { return m_images; }
  // The images whose bytes Size and After count: this run's work, not what was up to date.
  unsigned Measured() const { return m_measured; }
  uint64_t Size() const { return m_size; }
  uint64_t After() const { return m_after; }
  // The images whose cut took data (--cut-data), and its bytes.
  unsigned DataCutImages() const { return m_dataCutImages; }
  uint64_t DataCut() const { return m_dataCut; }
  // 0 when every image succeeded or needed nothing, 1 when any failed, was skipped
  // or is in no DAT; a run that was stopped, the status of its stop (130, 143).
  int ExitStatus() const {
    if (m_stopStatus != 0) return m_stopStatus;
    return Count(Action::Failed) + Count(Action::Skipped) + Count(Action::Unknown) > 0 ? 1 : 0;
  }
  void Stopped(int status) { m_stopStatus = status; }
  bool WasStopped() const { return m_stopStatus != 0; }

 private:
  std::array<unsigned, static_cast<size_t>(Action::Failed) + 1> m_counts{};
  unsigned m_images = 0;
  unsigned m_measured = 0;
  uint64_t m_size = 0;
  uint64_t m_after = 0;
  unsigned m_dataCutImages = 0;
  uint64_t m_dataCut = 0;
  int m_stopStatus = 0;
};
