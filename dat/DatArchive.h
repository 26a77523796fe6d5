#pragma once
// DATs packed in a .zip or .7z (No-Intro's packs), read as if unpacked: each .dat or
// .xml entry in the archive's order, its text whole in memory, as a DAT file's is.
#include <cstdint>
#include <functional>
#include <string>

#include "core/Cancel.h"
#include "dat/DatBudget.h"
#include "dat/DatFault.h"

// No DAT of real dumps is larger (No-Intro's largest are tens of MiB): an entry that
// declares more, or inflates past it, is refused before it costs the memory.
constexpr uint64_t MAX_DAT_ENTRY_BYTES = 256u << 20;
// Why a DAT (a file or an entry) larger than MAX_DAT_ENTRY_BYTES is not read.
std::string LargerThanDatText();

// Calls onDat(ENTRY, text) for each DAT entry of the archive at path; fails naming the
// archive (or ARCHIVE:ENTRY), with the library's reason, when it cannot be read, when
// it holds no DAT entry, when an entry's declared size does not fit in budget (refused
// before it is inflated), when onDat fails (its fault then), or once cancel is set
// (looked at between pieces of an entry and between entries).
using OnDatEntry = std::function<DatFault(const std::string& entry, const std::string& text)>;
DatFault ReadDatEntries(const std::string& path, const OnDatEntry& onDat, DatBudget& budget,
                        const romtrim::CancelFlag* cancel);
