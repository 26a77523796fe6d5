#include "cli/report/Tally.h"

void Tally::Add(const ImageResult& result) {
  ++m_images;
  ++m_counts[static_cast<size_t>(result.action)];
  // What check says trim would refuse saves nothing.
  if (result.action == Action::Failed || result.action == Action::Skipped || result.action == Action::WouldFail) return;
  // The bytes are this run's: an output already up to date was neither written nor saved now.
  if (result.action == Action::UpToDate) return;
  ++m_measured;
  m_size += result.size.value_or(0);
  m_after += result.after.value_or(0);
  if (result.dataCut == 0) return;
  ++m_dataCutImages;
  m_dataCut += result.dataCut;
}
