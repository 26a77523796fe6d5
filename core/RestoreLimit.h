#pragma once
// The size limit of a restore, apart from the restore itself: the faults' texts tell it.
#include <cstdint>

namespace romtrim {

// No restored image is larger than this: a capacity byte beyond it is taken for a
// broken header (CapacityOverLimit), any larger size is refused (SizeOverLimit, whose
// text every face tells a size over it with).
constexpr uint64_t RESTORE_LIMIT = 1ull << 30;
// The limit in words, the one text of it: the faults' texts and the help are made with
// it (a macro, as a literal joined to theirs).
#define ROMTRIM_RESTORE_LIMIT_TEXT "1 GiB"
static_assert(RESTORE_LIMIT == 1ull << 30, "ROMTRIM_RESTORE_LIMIT_TEXT tells the limit");

}  // namespace romtrim
