#pragma once
// The DAT commands' runs that both builds of the command line must answer alike, to the
// byte: romtrim natively and romtrim-cli.exe under Wine, on the same images and DATs
// (their hashes worked out apart from the program, by Python's zlib and hashlib).
#include <string>
#include <vector>

#include "support/Scratch.h"

struct DatRun {
  const char* name;
  std::vector<std::string> args;  // in the fixture folder; every path a bare file name
  int status;
  std::string out;
  std::string err;  // each line starts "romtrim: "
};

// Writes the images and DATs the runs read into folder.
bool WriteDatFixtures(const ScratchFolder& folder);
// In order: a run may read what an earlier one wrote.
const std::vector<DatRun>& DatRuns();
// The files the runs leave, by name, with the bytes each must hold.
std::vector<std::pair<std::string, Bytes>> DatRunOutputs();
// A DAT that cannot be read, and what `verify --dat all.dat --dat bad.dat ds.nds`
// says of it as bad.dat (exit status 2, nothing on stdout).
struct BrokenDat {
  std::string text;
  const char* err;
};
const std::vector<BrokenDat>& BrokenDats();
