#include "cli/Romtrim.h"

#include "cli/Inputs.h"
#include "cli/OutputClaims.h"
#include "cli/Progress.h"
#include "cli/Report.h"
#include "cli/Runner.h"
#include "cli/SystemFiles.h"
#include "cli/Tally.h"

int RunRomtrim(int argc, const char* const* argv) {
  CliOptions options;
  const int parsed = ParseOptions(argc, argv, options);
  if (parsed >= 0) return parsed;
  std::vector<InputEntry> entries = ExpandPaths(options.paths, options.recursive);
  ClaimOutputs(SystemFiles(), options, entries);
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
