#pragma once
#include <cstdint>
#include <string>

// Times, one by one, the Win32 file operations that trimming one image costs under
// each mode (and flushed copies through two buffer sizes, for comparison), on
// folder\name with kept bytes kept.
// Prints phase_<name>=seconds lines; leaves the folder as it found it.
int RunPhaseProbe(const std::string& folder, const std::string& name, uint32_t kept);

// The file operations an in-place trim of a small image makes, each timed on its own
// (average over a few hundred calls). Prints op_<name>_ms=... lines.
int RunSmallFileOps(const std::string& folder);
