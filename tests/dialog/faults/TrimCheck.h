#pragma once
// One image trimmed by the program's rule on real files, and every file checked
// against the plain model of the rules: the output's bytes, the input, and that the
// folder holds nothing else (no temporary file left behind).
#include <string>

#include "batch/JobTable.h"
#include "support/TestFiles.h"

enum class TrimMode { NewFile, OverWrite };

// True when everything matched; each mismatch is a test failure that names label.
bool TrimMatchesModel(const TempDir& dir, RomKind kind, TrimMode mode, const Bytes& image, const std::string& label);

// Runs check over a sweep and stops after a few failing cases, so one broken rule
// does not flood the log.
class FailureBudget {
 public:
  bool Spend(bool ok) { return ok || ++m_failures < 5; }

 private:
  int m_failures = 0;
};

// A GBA image of length bytes: data, then fill from dataLength on.
Bytes FilledGbaImage(size_t dataLength, size_t length, uint8_t fill, uint32_t seed = 1);
// What the rules keep of the image (the model's answer); the image itself when refused.
Bytes KeptBytes(RomKind kind, const Bytes& image);
// True when the file exists and holds exactly bytes.
bool FileHolds(const std::string& path, const Bytes& bytes);
// Names of the files and folders in folder, sorted ("." and ".." left out).
std::vector<std::string> FilesIn(const std::string& folder);
