#include "cli/Tally.h"

void Tally::Add(const ImageResult& result) {
  ++m_images;
  ++m_counts[static_cast<size_t>(result.action)];
  if (result.action == Action::Failed || result.action == Action::Skipped) return;
  m_size += result.size.value_or(0);
  m_after += result.after.value_or(0);
}
