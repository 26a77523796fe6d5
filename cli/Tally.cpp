#include "cli/Tally.h"

void Tally::Add(const ImageResult& result) {
  ++m_images;
  ++m_counts[static_cast<size_t>(result.action)];
  // What check says trim would refuse saves nothing.
  if (result.action == Action::Failed || result.action == Action::Skipped || result.action == Action::WouldFail) return;
  ++m_sized;
  m_size += result.size.value_or(0);
  m_after += result.after.value_or(0);
}
