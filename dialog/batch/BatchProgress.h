#pragma once
#include <cstdint>

// The progress bar position after `done` of `count` jobs: the double quotient
// done / count, times 100, cut toward zero (so 29 of 100 gives 28). count > 0.
int TrimProgressPosition(uint32_t done, uint32_t count);
