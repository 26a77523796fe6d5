#include "cli/Romtrim.h"

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "archive/ArchiveReader.h"
#include "cache/DigestCache.h"
#include "cli/Interrupt.h"
#include "cli/inputs/ArchiveInputs.h"
#include "cli/inputs/CacheClaims.h"
#include "cli/inputs/DatNames.h"
#include "cli/inputs/FixDatClaims.h"
#include "cli/inputs/Inputs.h"
#include "cli/inputs/OutputClaims.h"
#include "cli/report/Progress.h"
#include "cli/report/Report.h"
#include "cli/report/Tally.h"
#include "cli/run/CheckWarnings.h"
#include "cli/run/FaultText.h"
#include "cli/run/Runner.h"
#include "cli/run/StdoutOutput.h"
#include "dat/DatFile.h"
#include "dat/FixDat.h"
#include "files/system/ConsoleText.h"
#include "files/system/PathText.h"
#include "files/system/SystemFiles.h"

using namespace romtrim;

namespace {

// A report that did not reach stdout is no success: one line says why, and a reader
// that went away early (| head) ends the run quietly.
int ReportStatus(int status) {
  const SystemError error = FlushText(stdout);
  if (!error.Failed()) return status;
  if (error != FileError::ReaderGone)
    std::fprintf(stderr, "romtrim: writing the report failed: %s\n", error.text.c_str());
  return 1;
}

// A stop asked for before the first image: nothing was started or written, and no
// summary is told of images never looked at.
int StoppedBeforeImages() {
  std::fprintf(stderr, "romtrim: interrupted: no image was started\n");
  return InterruptStatus();
}

// check's claims made before any work: an input named twice goes, as ClaimOutputs
// leaves it out; the rest keep their places, with why trim would refuse each, if it would.
std::vector<std::string> ClaimCheckedInputs(std::vector<InputEntry>& entries, const CliOptions& options) {
  CheckClaims claims = ClaimForCheck(SystemFiles(), options, entries);
  std::vector<InputEntry> kept;
  std::vector<std::string> refused;
  kept.reserve(entries.size());
  refused.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    if (claims.leftOut[i]) continue;
    kept.push_back(std::move(entries[i]));
    refused.push_back(std::move(claims.refused[i]));
  }
  entries = std::move(kept);
  return refused;
}

// An image whose output was made (or found made already).
bool Succeeded(Action action) {
  return action == Action::Trimmed || action == Action::AlreadyTrimmed || action == Action::Restored ||
         action == Action::AlreadyFull || action == Action::UpToDate;
}

// -c takes one image: a file, or an archive that holds one. Empty when path is that,
// else the usage error's text.
std::string OneImageOnly(const std::string& path, const std::vector<InputEntry>& entries) {
  PathFacts facts;
  SystemError error;
  if (SystemFiles().Look(path, facts, error) == Answer::Yes && facts.isFolder)
    return "--stdout takes one image, not a folder: " + path;
  // An archive that holds no image is skipped by a run; a damaged one fails, with its reason.
  const bool none = entries.size() == 1 && entries.front().type == InputEntry::Type::Skipped && IsArchiveName(path);
  if (entries.size() != 1 || none)
    return "--stdout takes one image: " + path + " holds " + std::to_string(none ? 0 : entries.size()) + " images";
  return std::string();
}

int Run(int argc, const char* const* argv) {
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a failed write, told by its status
#endif
  CatchInterrupts();
  CliOptions options;
  options.cancel = InterruptFlag();
  const int parsed = ParseOptions(argc, argv, options);
  if (parsed >= 0) return parsed;
  // As gzip: an image's bytes on a screen are of use to no one.
  if (options.toStdout && StdoutIsTerminal()) {
    std::fprintf(stderr, "romtrim: --stdout: stdout is a terminal (send it to a file or a pipe)\n");
    return 2;
  }
  // The DATs are read whole before any image: a DAT that cannot be is a usage error.
  DatIndex dats;
  std::vector<DatHeader> headers;
  DatCatalog games;
  const bool keepGames = options.missing || !options.fixDat.empty();
  // Each step before the run's loop is followed by a look at the stop; the long ones
  // (the DATs, the walk, the archives' listings) look at it as they go too.
  const auto stopped = [] { return InterruptStatus() != 0; };
  if (!options.datFiles.empty()) {
    std::vector<std::string> skipped;
    DatLoadOptions load;
    load.catalog = keepGames ? &games : nullptr;
    load.cancel = options.cancel;
    load.skipped = &skipped;
    const DatFault fault = LoadDats(options.datFiles, dats, headers, load);
    if (stopped()) return StoppedBeforeImages();
    if (fault.Failed()) {
      // The words may hold what a DAT or an archive's entry names holds: shown escaped.
      PrintText(stderr, "romtrim: %s\n", PrintablePath(DescribeDatFault(fault)).c_str());
      return 2;
    }
    if (!options.quiet)
      for (const std::string& line : skipped) PrintText(stderr, "romtrim: %s\n", PrintablePath(line).c_str());
    if (keepGames) options.datGames = &games;
    for (const DatHeader& header : headers)
      if (header.games == 0 && !options.quiet)
        PrintText(stderr, "romtrim: %s: the DAT lists no games\n", PrintablePath(header.path).c_str());
    options.dat = &dats;
    options.datHeaders = &headers;
  }
  // The digest cache's file: the fixdat never writes over it (nor over a DAT).
  const std::string cachePath = !options.dat || options.noCache ? ""
                                : options.cacheFile.empty()     ? DigestCache::DefaultPath()
                                                                : options.cacheFile;
  // --fixdat DIR: one fixdat per DAT; a FILE holds one DAT's.
  std::vector<FixDatFile> fixDats;
  if (!options.fixDat.empty()) {
    SystemError error;
    const bool folder = SystemFiles().IsFolder(options.fixDat, error) == Answer::Yes;
    fixDats = FixDatFiles(options.fixDat, folder, headers);
    // Before the cache is opened: a cache found damaged is set aside.
    for (const FixDatFile& file : fixDats) {
      const std::string clash = FixDatOverReads(file.path, cachePath, headers);
      if (!clash.empty()) {
        PrintText(stderr, "romtrim: %s\n", PrintablePath(clash).c_str());
        return 2;
      }
    }
    if (!folder && headers.size() > 1) {
      PrintText(stderr, "romtrim: --fixdat %s: %u DATs are read: name a folder (--fixdat DIR) for a fixdat of each\n",
                PrintablePath(options.fixDat).c_str(), static_cast<unsigned>(headers.size()));
      return 2;
    }
  }
  std::vector<std::string> unsearched;
  const Excludes excludes(options.excludes);
  // Into a folder of its own the run gives the whole set: what it leaves out is counted.
  unsigned notImages = 0;
  const bool set =
      !options.outputDir.empty() && (options.command == Command::Trim || options.command == Command::Restore);
  std::vector<InputEntry> entries = ExpandPaths(SystemFiles(), options.paths, options.recursive, &unsearched,
                                                options.jobs, options.cancel, &excludes, set ? &notImages : nullptr);
  if (stopped()) return StoppedBeforeImages();
  const std::string archiveInPlace = RefuseArchivesInPlace(options, entries);
  if (!archiveInPlace.empty()) {
    PrintText(stderr, "romtrim: %s\n", PrintablePath(archiveInPlace).c_str());
    return 2;
  }
  ListArchives(SystemFiles(), entries, options.cancel);
  if (stopped()) return StoppedBeforeImages();
  StdoutOutput toStdout;
  if (options.toStdout) {
    const std::string one = OneImageOnly(options.paths.front(), entries);
    if (!one.empty()) {
      PrintText(stderr, "romtrim: %s\n", PrintablePath(one).c_str());
      return 2;
    }
    std::string reason;
    if (!toStdout.Make(SystemFiles(), reason)) {
      PrintText(stderr, "romtrim: --stdout: %s\n", PrintablePath(reason).c_str());
      return 1;
    }
    options.outputDir = toStdout.Folder();
  }
  if (!options.quiet)
    for (const std::string& line : unsearched) PrintText(stderr, "romtrim: %s\n", PrintablePath(line).c_str());
  // Told before any image is read: the run's whole work would be lost at its end.
  for (const FixDatFile& file : fixDats) {
    std::string refused = FixDatOverInputs(file.path, entries);
    const Fault unfit = refused.empty() ? CheckFixDat(file.path, options.force) : Fault();
    if (unfit.Failed())
      refused = file.path + ": the fixdat cannot be written: " + DescribeFixDatFault(unfit, file.path);
    if (!refused.empty()) {
      PrintText(stderr, "romtrim: %s\n", PrintablePath(refused).c_str());
      return 2;
    }
  }
  // --dat-names: the outputs' names are the DATs', known only once each image is looked
  // up, and the claims need them: the cache is opened first, the look-ups kept in it.
  DigestCache cache;
  bool cacheOpened = false;
  const auto openCache = [&] {
    cacheOpened = true;
    if (cachePath.empty()) return std::string();
    const std::string clash =
        options.cacheFile.empty() ? "" : CacheClash(SystemFiles(), options, entries, headers, options.cacheFile);
    if (!clash.empty()) return clash;
    if (!cache.Open(cachePath, options.cacheFile.empty()).Failed()) options.digests = &cache;
    return std::string();
  };
  if (options.datNames) {
    const std::string clash = openCache();
    if (!clash.empty()) {
      PrintText(stderr, "romtrim: %s\n", PrintablePath(clash).c_str());
      return 2;
    }
    cache.Tell();
    NameByDat(SystemFiles(), options, entries);
    if (stopped()) return StoppedBeforeImages();
    // An output named after a rom may be the cache's file: nothing is written yet.
    const std::string named =
        options.cacheFile.empty() ? "" : CacheClash(SystemFiles(), options, entries, headers, options.cacheFile);
    if (!named.empty()) {
      PrintText(stderr, "romtrim: %s\n", PrintablePath(named).c_str());
      return 2;
    }
  }
  // check writes nothing, and its claims only leave out an input named twice: they are
  // made while its workers start on the images, and no image is told before they are.
  // Where a progress line counts the images, they are claimed first, as for the rest.
  const bool claimWhileWorking =
      options.command == Command::Check && !Progress::Draws(options.progress, options.quiet, entries.size());
  // check tells trim's claims as trim's plan: why trim would refuse entry i, if it would.
  std::vector<std::string> trimRefused;
  if (options.command == Command::Check && !claimWhileWorking)
    trimRefused = ClaimCheckedInputs(entries, options);
  else if (!claimWhileWorking)
    ClaimOutputs(SystemFiles(), options, entries);
  if (stopped()) return StoppedBeforeImages();
  // The DAT look-ups keep their digests for the next run, in a file of the run's own.
  if (!cacheOpened) {
    const std::string clash = openCache();
    if (!clash.empty()) {
      PrintText(stderr, "romtrim: %s\n", PrintablePath(clash).c_str());
      return 2;
    }
  }
  cache.Tell();
  if (stopped()) return StoppedBeforeImages();
  if (options.dryRun && !options.quiet)
    for (const std::string& folder : FoldersToMake(SystemFiles(), options, entries))
      PrintText(stderr, "romtrim: would make the folder %s\n", PrintablePath(folder).c_str());
  Report report(options);
  report.NotImages(notImages);
  Tally tally;
  Progress progress(options.progress, options.quiet, entries.size());
  RunMeter meter(SystemFiles(), entries, options.jobs, progress.On());
  unsigned leftOut = 0;  // by the claims made while working
  const auto emit = [&](size_t i, const ImageResult& done) {
    progress.Clear();
    cache.Tell();  // a cache given up during the run
    ImageResult sent;
    const bool send = options.toStdout && !done.output.empty() && Succeeded(done.action);
    if (send) {
      sent = done;
      std::string reason;
      if (!toStdout.Send(SystemFiles(), sent.output, options.cancel, reason)) {
        Fail(sent, reason);
        sent.lines = ReportLines();  // made again, with the failure
      }
    }
    const ImageResult& result = send ? sent : done;
    if (i >= trimRefused.size() || trimRefused[i].empty()) {
      report.Image(result);
      tally.Add(result);
      return;
    }
    ImageResult refused = result;
    RefuseByClaims(refused, trimRefused[i]);
    refused.lines = ReportLines();  // made again, with the refusal
    report.Image(refused);
    tally.Add(refused);
  };
  try {
    RunInOrder(
        SystemFiles(), options, entries, meter,
        // Many workers make their images' lines themselves, or the run's own thread, which
        // prints every image in order, would be the run's limit; one worker leaves them to
        // that thread, which would wait for it otherwise.
        [&](ImageResult& result) {
          if (options.jobs > 1) report.MakeLines(result, result.lines);
        },
        emit,
        // A reader that went away wants no more: no image is started after.
        [&] { return FlushText(stdout) != FileError::ReaderGone; },
        [&] {
          if (progress.On()) progress.Show(meter.State());
        },
        [&] {
          std::vector<bool> left;
          if (claimWhileWorking) {
            CheckClaims claims = ClaimForCheck(SystemFiles(), options, entries);
            left = std::move(claims.leftOut);
            trimRefused = std::move(claims.refused);
          }
          leftOut = static_cast<unsigned>(std::count(left.begin(), left.end(), true));
          return left;
        });
  } catch (...) {
    progress.Clear();  // the line that tells what stopped the run starts a line of its own
    throw;
  }
  progress.Finish(meter.State());
  progress.Clear();
  cache.Flush();
  cache.Tell();
  if (InterruptStatus() != 0 && tally.Images() == 0) return StoppedBeforeImages();
  tally.Stopped(InterruptStatus());
  report.Summary(tally);
  int status = tally.ExitStatus();
  const unsigned notStarted = static_cast<unsigned>(entries.size()) - leftOut - tally.Images();
  if (!options.fixDat.empty()) {
    // A run that did not see every image does not know its missing games: a stop, or a
    // reader gone (the run stops at once, or would have, had no image been left).
    const bool sawAll = notStarted == 0 && !tally.WasStopped() && FlushText(stdout) != FileError::ReaderGone;
    if (!sawAll)
      PrintText(stderr, "romtrim: %s: no fixdat written: the run did not finish\n",
                PrintablePath(options.fixDat).c_str());
    for (const FixDatFile& file : fixDats) {
      // In a folder, a DAT that misses nothing gets no file.
      if (!sawAll || (file.dat != ALL_DATS && !FixDatMisses(file, games, report.GamesHad()))) continue;
      const std::string& path = file.path;
      OutputDone done;
      const Fault fault = WriteFixDat(file, options.force, headers, games, report.GamesHad(), done);
      if (fault.Failed()) {
        PrintText(stderr, "romtrim: %s: the fixdat could not be written: %s\n", PrintablePath(path).c_str(),
                  PrintablePath(DescribeFixDatFault(fault, path)).c_str());
        if (status == 0) status = 1;
      } else if (done.folderNotFlushed) {
        PrintText(stderr, "romtrim: %s: %s\n", PrintablePath(path).c_str(),
                  WithReason(FOLDER_NOT_FLUSHED_NOTE, done.folderReason).c_str());
      }
    }
  }
  if (tally.WasStopped() && notStarted > 0)
    PrintText(stderr, "romtrim: interrupted: %u image%s not started\n", notStarted, notStarted == 1 ? "" : "s");
  // With -c stdout holds the image, and a failed write of it was told with that image.
  return options.toStdout ? status : ReportStatus(status);
}

}  // namespace

int RunRomtrim(int argc, const char* const* argv) {
  // What throws on the run's own thread ends the run, never the process by terminate:
  // the workers have ended the images they held, their working files settled.
  try {
    return Run(argc, argv);
  } catch (const std::exception& thrown) {
    std::fprintf(stderr, "romtrim: the run stopped: %s\n", DescribeThrown(thrown).c_str());
  } catch (...) {
    std::fprintf(stderr, "romtrim: the run stopped on an unexpected failure\n");
  }
  return 1;
}
