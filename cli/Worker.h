#pragma once
// One worker of a run: its own trimmer and restorer (each with its copy buffer), and
// the four commands, each turning an image into calls of the core and its report
// into an ImageResult.
#include <functional>
#include <memory>
#include <vector>

#include "cli/ImageResult.h"
#include "cli/Inputs.h"
#include "cli/Options.h"
#include "core/DatVerify.h"
#include "core/FileApi.h"
#include "core/ImageStream.h"
#include "core/Restore.h"
#include "core/Trim.h"

// result, with the note of entry's --dat-names name where it is written (DatNames.h).
ImageResult Noted(ImageResult result, const InputEntry& entry);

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
  // A result of entry that says nothing yet but its path and kind.
  static ImageResult ResultFor(const InputEntry& entry);
  // check's verdict from what the rule measured (tailChecked: the tail was read), for a
  // file and an entry alike; false, the header taken for none, when the measure failed.
  static bool Measured(const InputEntry& entry, bool tailChecked, const romtrim::Fault& measured,
                       const romtrim::TrimReport& report, ImageResult& result);
  // The size of an input that was opened; a file that could not be has none, and one
  // of 4 GiB or more is told by the system.
  void SetSize(ImageResult& result, romtrim::ImageFault fault, uint32_t length);
  // Where the output of entry goes; false with result failed when it cannot go there.
  bool OutputFor(const InputEntry& entry, ImageResult& result, std::string& output);
  // With -o, a real run makes the output's folder (and those above it) where missing;
  // false with result failed when it cannot be made.
  bool MakeOutputFolder(const std::string& output, ImageResult& result);
  // result failed by a write's fault; an existing output is named as the file in the way.
  ImageResult& FailWrite(ImageResult& result, const romtrim::Fault& fault, const std::string& output, bool inPlace);
  // result told by what a trim (or its plan) did at request's target.
  ImageResult& TrimDone(ImageResult& result, const romtrim::TrimRequest& request,
                        const romtrim::TrimReport& report) const;
  // result told by what a restore (or its plan) did at request's target: the size, the
  // note of a guessed GBA size, and the action.
  ImageResult& RestoreDone(ImageResult& result, const romtrim::RestoreRequest& request,
                           const romtrim::RestoreReport& report) const;
  // The trim the options ask for; false with result failed when its output cannot be.
  bool TrimRequestFor(const InputEntry& entry, ImageResult& result, romtrim::TrimRequest& request);
  // What trim with these options would do with the image, from its own plan (request,
  // its fault and report: every check of the real run included); failure is set to the
  // reason when trim would fail. Without a request (its output could go nowhere),
  // failure says why already.
  std::string WhatTrimWouldDo(const InputEntry& entry, const romtrim::TrimRequest* request, const romtrim::Fault& fault,
                              const romtrim::TrimReport& report, std::string& failure);

  romtrim::FileSystem& m_files;
  const CliOptions& m_options;
  romtrim::ByteProgress* m_progress;
  romtrim::Trimmer m_trimmer;
  romtrim::Restorer m_restorer;
  std::unique_ptr<romtrim::DatVerifier> m_verifier;     // made at the first DAT look-up
  std::unique_ptr<romtrim::StreamedImages> m_streamed;  // made at the first archive's entry
};
