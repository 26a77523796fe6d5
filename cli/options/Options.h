#pragma once
// The command line as users script against it: four subcommands and their options,
// parsed by CLI11 into one plain struct.
#include <cstdint>
#include <string>
#include <vector>

#include "core/FileApi.h"

enum class Command : uint8_t { Trim, Check, Restore, Verify };

// When the progress line is drawn: on a terminal (Auto), always (--progress), never.
enum class ProgressMode : uint8_t { Auto, Always, Never };

namespace romtrim {
class DatIndex;
class DigestMemory;
}  // namespace romtrim
struct DatHeader;
struct DatGame;

struct CliOptions {
  Command command = Command::Trim;
  std::vector<std::string> paths;
  bool recursive = false;
  std::vector<std::string> excludes;  // --exclude: patterns a walk leaves out (cli/inputs/Glob.h)
  std::string outputDir;              // empty: beside the input
  bool inPlace = false;
  bool toStdout = false;  // -c: the one image's output to stdout (trim, restore)
  bool force = false;
  bool dryRun = false;
  unsigned jobs = 0;  // 0 (the default): as many as the cores, at most MAX_DEFAULT_JOBS
  bool json = false;
  bool quiet = false;
  bool verbose = false;  // text: the images already up to date get a line too
  ProgressMode progress = ProgressMode::Auto;
  bool noVerify = false;
  uint8_t fill = 0xFF;
  bool fillGiven = false;  // --fill: the fill is the user's, not a guess
  uint64_t size = 0;       // GBA restore size; 0: the next power of two
  romtrim::CloneMode reflink = romtrim::CloneMode::Auto;
  std::vector<std::string> datFiles;            // --dat: verify's, and trim's and restore's guard
  const romtrim::DatIndex* dat = nullptr;       // datFiles, loaded before the run
  bool datNames = false;                        // --dat-names: outputs named after the DAT's roms
  std::string cacheFile;                        // --cache: the digest cache's file; empty: the default
  bool noCache = false;                         // --no-cache
  romtrim::DigestMemory* digests = nullptr;     // the digest cache, when one is used
  const romtrim::CancelFlag* cancel = nullptr;  // set: the run stops (Interrupt.h)
  // Of each DAT read, in order (DatFile.h).
  const std::vector<DatHeader>* datHeaders = nullptr;
  bool missing = false;  // verify --missing: the games no image verified
  std::string fixDat;    // verify --fixdat: those games written as a DAT
  // The games of the DATs, kept with --missing or --fixdat (DatFile.h).
  const std::vector<DatGame>* datGames = nullptr;
};

constexpr unsigned MAX_DEFAULT_JOBS = 16;

// Parses argv. Returns -1 when the command is to run; otherwise the exit status, once
// --help or --version was printed (0) or a usage error was told on stderr (2).
int ParseOptions(int argc, const char* const* argv, CliOptions& options);
