#include "cli/Romtrim.h"

#include <cstdio>

#include "cli/DatFile.h"
#include "cli/Inputs.h"
#include "cli/Progress.h"
#include "cli/Report.h"
#include "cli/Runner.h"
#include "cli/SystemFiles.h"
#include "cli/Tally.h"

int RunRomtrim(int argc, const char* const* argv) {
  CliOptions options;
  const int parsed = ParseOptions(argc, argv, options);
  if (parsed >= 0) return parsed;
  // The DATs are read whole before any image: a DAT that cannot be is a usage error.
  DatIndex dats;
  if (!options.datFiles.empty()) {
    std::string error;
    if (!LoadDats(options.datFiles, dats, error)) {
      std::fprintf(stderr, "romtrim: %s\n", error.c_str());
      return 2;
    }
    options.dat = &dats;
  }
  const std::vector<InputEntry> entries = ExpandPaths(options.paths, options.recursive);
  Report report(options);
  Tally tally;
  Progress progress(!options.quiet, entries.size());
  RunInOrder(
      SystemFiles(), options, entries,
      [&](const ImageResult& result) {
        progress.Clear();
        report.Image(result);
        tally.Add(result);
        std::fflush(stdout);
      },
      [&](size_t done) { progress.Show(done); });
  progress.Clear();
  report.Summary(tally);
  return tally.ExitStatus();
}
