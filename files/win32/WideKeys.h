#pragma once
// The claims' keys of a whole run (FileSystem::PathKeys) on Windows. Under Wine every
// ask of a name that is not there reads its whole folder (a name not found as spelled
// is looked for in every case), and a run's outputs are mostly not there yet: the
// names of a folder are read once instead, and a name that is not among them has the
// key and the no-identity its own ask would give.
#include <string>
#include <vector>

#include "core/FileApi.h"

namespace romtrim {

// keys[i] for paths[i]: a path whose name its folder's one listing shows missing is
// keyed from that folder's key; every other path by files.NameKey and files.Identify.
std::vector<FileSystem::PathKey> WidePathKeys(FileSystem& files, const std::vector<std::string>& paths);

}  // namespace romtrim
