#pragma once
// An image that can be read only once, front to back: an entry of an archive, whose
// bytes a library inflates in order. Its rules, its hashes and its outputs are the
// file's own, worked out as the bytes pass: only its head (the header and the DS
// secure area) is held, nothing is unpacked to disk but the output's working file.
// The output is always a new file (an archive is never changed).
#include <cstdint>
#include <memory>
#include <string>

#include "core/DatMatch.h"
#include "core/DatVerify.h"
#include "core/FileApi.h"
#include "core/ImageBuffer.h"
#include "core/ImageFault.h"
#include "core/ImageInfo.h"
#include "core/Restore.h"
#include "core/Trim.h"

namespace romtrim {

// The bytes of one image, in order, once.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The length the source declares; its bytes come to exactly this, or the stream is
  // damaged (a fault, never a short or a longer image).
  virtual uint64_t Length() const = 0;
  // The next bytes, up to count, into out; got is 0 at the end only. A failure carries
  // the source's own reason (a damaged archive: its library's text).
  virtual SystemError Read(void* out, uint32_t count, uint32_t& got) = 0;
  // The image's own file name, as a file's name would be (an archive entry's last
  // component; empty when it has none): what a DAT's name rule compares.
  virtual std::string Name() const = 0;
};

// What a pass over a stream found, beside what its command made of it.
struct StreamFound {
  ImageInfo info;  // the header's facts, as ReadImageInfo gives them of a file
  // What the rule and the tail check alone came to, as Trimmer::Measure tells it:
  // None or TailHoldsData with report.kept set, or the fault that stopped the rule.
  Fault measured;
};

// One per worker: owns its buffer, reads each stream once.
class StreamedImages {
 public:
  static constexpr uint32_t CHUNK = 1u << 20;

  // index: the DATs of a run that has them (nullptr: none; the DAT calls then fail).
  StreamedImages(FileSystem& files, HashLibrary& library, const DatIndex* index = nullptr);
  StreamedImages(const StreamedImages&) = delete;
  StreamedImages& operator=(const StreamedImages&) = delete;
  // The bytes each pass reads are told to progress (nullptr: to none).
  void ReportTo(ByteProgress* progress) { m_progress = progress; }
  // Every Verify after this stops between chunks once cancel is set (Cancelled); a
  // trim or a restore stops by its request's flag.
  void StopWhen(const CancelFlag* cancel) { m_cancel = cancel; }

  // Trimmer::Trim of the stream into request.output (request.inPlace is refused:
  // OutputIsInput): every output rule of a file's trim holds (the working file, an
  // existing output refused or kept up to date, the tail check; a clone asked for,
  // CloneMode::Always, is CannotClone: the bytes are in no file); with plan, the stream
  // is read whole and nothing is written. found, where given, is filled on the same
  // pass (check), and report.length and report.kept with it, whatever the output. guard,
  // where given (trim --dat), is DatVerifier::PlanTrim's verdict, made on the same pass
  // (the source's name is the image's to the name rule): the output is put in place
  // only when it is Cut or NothingToCut, as trim --dat trims a file; on another
  // verdict nothing is written and the fault is None.
  Fault Trim(ByteSource& source, const TrimRequest& request, TrimReport& report, bool plan = false,
             StreamFound* found = nullptr, DatTrimPlan* guard = nullptr);
  // Restorer::Restore of the stream into request.output; target, where given (restore
  // --dat), is RestoreTarget's rom, chosen on the same pass (the source's name is the
  // image's to the name rule): its size and fill are then the restore's, and nothing is
  // written (the fault None) when there is none or the roms conflict.
  Fault Restore(ByteSource& source, const RestoreRequest& request, RestoreReport& report, bool plan = false,
                DatMatch* target = nullptr);
  // DatVerifier::Verify of the stream; fileName is the entry's name (the name rule).
  Fault Verify(ByteSource& source, const std::string& fileName, DatMatch& match, uint32_t& length);

 private:
  Fault RunTrim(ByteSource& source, const TrimRequest& request, TrimReport& report, bool plan, StreamFound* found,
                DatTrimPlan* guard);
  Fault RunRestore(ByteSource& source, const RestoreRequest& request, RestoreReport& report, bool plan,
                   DatMatch* target);
  Fault RunVerify(ByteSource& source, const std::string& fileName, DatMatch& match, uint32_t& length);

  FileSystem& m_files;
  HashLibrary& m_library;
  const DatIndex* m_index;
  ImageBuffer m_buffer;   // reserved at the first pass
  ImageBuffer m_compare;  // an existing output's bytes, compared as the stream passes
  FillRunCrc m_runs;      // the fill runs' CRC-32s
  ByteProgress* m_progress = nullptr;
  const CancelFlag* m_cancel = nullptr;
};

}  // namespace romtrim
