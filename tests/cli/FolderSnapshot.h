#pragma once
// What a folder holds, name by name, to tell that a run left it as it was.
#include <map>
#include <string>

#include "support/Scratch.h"

// A link by where it points; a file by its length, a hash of its bytes (a table of
// cases prints it whole on a failure) and its link count; anything else by its type.
using FolderSnapshot = std::map<std::string, std::string>;

FolderSnapshot TakeSnapshot(const ScratchFolder& dir);
