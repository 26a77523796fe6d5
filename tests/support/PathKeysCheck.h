#pragma once
// The claims' keys of many paths asked at once (FileSystem::PathKeys) against each
// path asked alone (NameKey, Identify): the same name key, and the same identity
// wherever the path identifies a file.
#include <string>
#include <vector>

#include "core/FileApi.h"

void ExpectKeysOfEachPath(romtrim::FileSystem& files, const std::vector<std::string>& paths,
                          const std::vector<romtrim::FileSystem::PathKey>& keys);
