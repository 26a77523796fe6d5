#pragma once
// Checks of the files a faulted batch leaves.
#include <string>

#include "batch/JobTable.h"
#include "support/RuleModel.h"
#include "support/TestFiles.h"

// True when the file exists and holds exactly bytes.
bool FileHolds(const std::string& path, const Bytes& bytes);
// Names of the files and folders in folder, sorted ("." and ".." left out).
std::vector<std::string> FilesIn(const std::string& folder);
