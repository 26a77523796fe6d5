#pragma once
// One worker of a run: its own trimmer and restorer (each with its copy buffer), and
// the four commands, each turning an image into calls of the core (its request from
// Requests.h) and its report into an ImageResult (CommandResult.h).
#include <functional>
#include <memory>
#include <vector>

#include "cli/inputs/Inputs.h"
#include "cli/options/Options.h"
#include "cli/run/ImageResult.h"
#include "core/DatVerify.h"
#include "core/FileApi.h"
#include "core/ImageStream.h"
#include "core/Restore.h"
#include "core/Trim.h"

class Worker {
 public:
  // progress is told the bytes each image's reads and copies pass (nullptr: none is).
  Worker(romtrim::FileSystem& files, const CliOptions& options, romtrim::ByteProgress* progress = nullptr)
      : m_files(files), m_options(options), m_progress(progress), m_trimmer(files), m_restorer(files) {
    m_trimmer.ReportTo(progress);
    m_restorer.ReportTo(progress);
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Never throws: a failure of any kind is a Failed result.
  ImageResult Run(const InputEntry& entry);
  // The entries first..last of one archive (WorkerArchive.cpp), in their order, from one
  // reading of it: start(i) before each (false: the run stops, no entry is started
  // after), done(i, result) once it is over. Never throws.
  void RunArchive(const std::vector<InputEntry>& entries, size_t first, size_t last,
                  const std::function<bool(size_t)>& start, const std::function<void(size_t, ImageResult)>& done);

 private:
  ImageResult Trim(const InputEntry& entry);
  ImageResult Check(const InputEntry& entry);
  ImageResult Restore(const InputEntry& entry);
  // The DAT commands (WorkerDat.cpp): verify, and the guards of trim and restore --dat;
  // a guard returns false with result skipped or failed.
  ImageResult Verify(const InputEntry& entry);
  bool DatAllowsTrim(const InputEntry& entry, ImageResult& result);
  bool DatRestore(const InputEntry& entry, romtrim::RestoreRequest& request, ImageResult& result);
  romtrim::DatVerifier& Verifier();
  // An archive's entry, its bytes read once from source (WorkerArchive.cpp).
  ImageResult EntryWork(const InputEntry& entry, romtrim::ByteSource& source);
  ImageResult EntryTrim(const InputEntry& entry, romtrim::ByteSource& source);
  ImageResult EntryCheck(const InputEntry& entry, romtrim::ByteSource& source);
  ImageResult EntryRestore(const InputEntry& entry, romtrim::ByteSource& source);
  ImageResult EntryVerify(const InputEntry& entry, romtrim::ByteSource& source);
  romtrim::StreamedImages& Streamed();
  // Where the output of entry goes; false with result failed when it cannot go there.
  bool TrimRequestFor(const InputEntry& entry, romtrim::TrimRequest& request, ImageResult& result);
  bool RestoreRequestFor(const InputEntry& entry, romtrim::RestoreRequest& request, ImageResult& result);
  // With -o, a real run makes the output's folder (and those above it) where missing;
  // false with result failed when it cannot be made.
  bool MakeOutputFolder(const std::string& output, ImageResult& result);

  romtrim::FileSystem& m_files;
  const CliOptions& m_options;
  romtrim::ByteProgress* m_progress;
  romtrim::Trimmer m_trimmer;
  romtrim::Restorer m_restorer;
  std::unique_ptr<romtrim::DatVerifier> m_verifier;     // made at the first DAT look-up
  std::unique_ptr<romtrim::StreamedImages> m_streamed;  // made at the first archive's entry
};
