/*
 * Pads an image with a fill byte up to a larger size, in a new file or past the input's own end.
 * Run checks the target, opens the input and has Plan choose the size: one asked for, a DS
 * header's chip capacity, or the next power of two. PaddedBytes then supplies the bytes, and
 * PutOutput decides whether they are compared, written anew or added in place. One buffer, had at
 * the first real write, serves later restores as well.
 */
#include "core/Restore.h"

#include <cstring>

#include "core/ImageInfo.h"
#include "core/ImageInput.h"
#include "core/NdsLayout.h"
#include "core/OutputProcedure.h"
#include "core/SafeOutput.h"

namespace {

// A power of two is its own answer: 5 gives 8, 8 gives 8, 0 gives 1. value must not pass 2^63, or
// power would shift to 0 and the loop never end; the 32-bit length passed here gives at most 2^32.
uint64_t NextPowerOfTwo(uint64_t value) {
  uint64_t power = 1;
  while (power < value) power <<= 1;
  return power;
}

// The DS size: the chip capacity of a header a DS would boot.
RestoreFault DsSize(ImageInput& input, uint64_t& size) {
  if (input.Length() < NDS_MIN_LENGTH) return {ImageFault::NotDsImage, PadProblem::None};
  uint8_t header[NDS_MIN_LENGTH];
  const ImageFault fault = input.ReadAt(0, header, NDS_MIN_LENGTH);
  if (fault != ImageFault::None) return {fault, PadProblem::None, input.Reason()};
  if (!IsDsHeader(header)) return {ImageFault::NotDsImage, PadProblem::None};
  // size is compared only once DsChipCapacity has set it. With the limit at 1 GiB, code 13 is the
  // last to pass: 128 KiB << 13 is 1 GiB.
  if (!DsChipCapacity(header[NDS_CAPACITY_OFFSET], size) || size > RESTORE_LIMIT)
    return {ImageFault::None, PadProblem::CapacityOverLimit};
  if (size < input.Length()) return {ImageFault::None, PadProblem::CapacityBelowImage};
  return {};
}

// An asked size of 0 means guess: 5,000,000 bytes are padded to 8,388,608. An empty file gives
// nothing to guess from, but can still be padded to a size asked for.
RestoreFault GbaSize(uint32_t length, uint64_t asked, uint64_t& size, bool& guessed) {
  guessed = asked == 0;
  if (guessed && length == 0) return {ImageFault::None, PadProblem::Empty};
  size = guessed ? NextPowerOfTwo(length) : asked;
  if (size > RESTORE_LIMIT) return {ImageFault::None, PadProblem::SizeOverLimit};
  if (size < length) return {ImageFault::None, PadProblem::SizeBelowImage};
  return {};
}

RestoreFault FileFault(const Fault& fault) { return {fault.kind, PadProblem::None, fault.reason}; }

// A restore's bytes: the whole image, then the fill up to the padded size, written
// into a new file or past the input's end where it stands. The buffer is had only
// once there is something to write (buffer, of Restorer::CHUNK bytes).
class PaddedBytes : public OutputContent {
 public:
  PaddedBytes(ImageInput& input, ImageBuffer& buffer, uint8_t fill, uint32_t padded, CloneMode clone,
              const CancelFlag* cancel)
      : m_input(input), m_buffer(buffer), m_fill(fill), m_padded(padded), m_clone(clone), m_cancel(cancel) {}

  Fault WriteNew(SafeOutput& output) override {
    Fault fault = output.CopyFrom(m_input, m_input.Length(), m_clone, m_buffer, Restorer::CHUNK, m_cancel);
    // The fill goes in only after CopyFrom, which works through the same buffer and would
    // overwrite it.
    if (!fault.Failed()) std::memset(m_buffer.data(), m_fill, Restorer::CHUNK);
    for (uint32_t at = m_input.Length(); !fault.Failed() && at < m_padded;) {
      const uint32_t count = m_padded - at < Restorer::CHUNK ? m_padded - at : Restorer::CHUNK;
      fault = Cancelled(m_cancel) ? Fault(ImageFault::Cancelled) : output.WriteAt(at, m_buffer.data(), count);
      at += count;
    }
    return fault;
  }

  uint64_t NewLength() override { return m_padded; }
  // A block may straddle the image's end: with 100 bytes of image, 20 asked for at offset 90 are
  // 10 read and 10 of fill. From the end on, own stays 0 and the block is all fill. Nothing here
  // stops at m_padded, so the caller keeps within NewLength.
  ImageFault ReadNew(uint64_t offset, void* out, uint32_t count) override {
    const uint32_t length = m_input.Length();
    uint32_t own = 0;
    if (offset < length) {
      own = length - offset < count ? static_cast<uint32_t>(length - offset) : count;
      const ImageFault read = m_input.ReadAt(static_cast<uint32_t>(offset), out, own);
      if (read != ImageFault::None) return read;
    }
    std::memset(static_cast<uint8_t*>(out) + own, m_fill, count - own);
    return ImageFault::None;
  }

  // The fill is written past the file's end; on any failure, and on a stop, the file is
  // cut back to its own length, so that it loses nothing and gains nothing.
  Fault ChangeInPlace(FileSystem& files, const std::string& path) override {
    std::memset(m_buffer.data(), m_fill, Restorer::CHUNK);
    // Still known though the input is closed by now: Close drops the file, not the length.
    const uint32_t length = m_input.Length();
    SystemError error;
    const std::unique_ptr<File> file = files.Open(path, OpenMode::ReadWrite, error);
    if (!file) return Fault(ImageFault::OutputOpen, error.text);
    uint64_t now = 0;
    if (!file->GetLength(now)) return Fault(ImageFault::ReadError, file->LastError().text);
    // The file was opened anew by its path, so a length other than the measured one means it
    // changed since; it is left before a byte is written.
    if (now != length) return ImageFault::Changed;
    bool ok = true;
    bool cancelled = false;
    for (uint32_t at = length; ok && at < m_padded;) {
      const uint32_t count = m_padded - at < Restorer::CHUNK ? m_padded - at : Restorer::CHUNK;
      cancelled = Cancelled(m_cancel);
      ok = !cancelled && file->WriteAt(at, m_buffer.data(), count);
      at += count;
    }
    ok = ok && file->Flush();
    // A stop during the flush still finds the file as it was: nothing has said "restored" yet.
    cancelled = cancelled || (ok && Cancelled(m_cancel));
    if (ok && !cancelled) return file->Close() ? Fault() : WriteFault(file->LastError());
    // The reason is taken before the cut below, whose own calls could replace the last error.
    const Fault fault = cancelled ? Fault(ImageFault::Cancelled) : WriteFault(file->LastError());
    file->SetLength(length);
    file->Flush();
    return fault;
  }

 private:
  ImageInput& m_input;
  ImageBuffer& m_buffer;
  uint8_t m_fill;
  uint32_t m_padded;
  CloneMode m_clone;
  const CancelFlag* m_cancel;
};

}  // namespace

const char* DescribeRestoreFault(const RestoreFault& fault) {
  // A size problem speaks first; the file's fault is told only when there is none, and "restored"
  // needs both to be None.
  switch (fault.pad) {
    case PadProblem::None:
      return fault.file == ImageFault::None ? "restored" : DescribeImageFault(fault.file);
    case PadProblem::CapacityBelowImage:
      return "the chip capacity (byte 0x14) is less than the image";
    case PadProblem::CapacityOverLimit:
      return "the chip capacity (byte 0x14) is more than 1 GiB";
    case PadProblem::SizeBelowImage:
      return "the size asked for is less than the image";
    case PadProblem::SizeOverLimit:
      return "the size is more than 1 GiB";
    case PadProblem::Empty:
      return "the file is empty";
  }
  return "unknown fault";
}

RestoreFault Restorer::Restore(const RestoreRequest& request, RestoreReport& report, bool plan) {
  try {
    return Run(request, report, plan);
  } catch (...) {  // only a failed allocation can throw below
    return FileFault(ImageFault::OutOfMemory);
  }
}

bool Restorer::Buffer() {
  // A failed allocation leaves the flag false, so the next restore tries again.
  if (!m_haveBuffer) m_haveBuffer = m_buffer.Allocate(CHUNK);
  return m_haveBuffer;
}

// Opens the input and works out the size it is padded to; touches no file.
RestoreFault Restorer::Plan(const RestoreRequest& request, ImageInput& input, RestoreReport& report) {
  const ImageFault opened = input.Open(m_files, request.input);
  // Set before the fault is looked at; an input that failed to open reports 0.
  report.length = input.Length();
  if (opened != ImageFault::None) return FileFault(input.WithItsReason(opened));
  uint64_t size = 0;
  // request.size goes before the kind: a DS image given one is padded to it without its header
  // being read. Otherwise a DS image takes its capacity, and a GBA image takes gbaSize, where 0
  // asks for the guess.
  const RestoreFault fault = request.size != 0 ? GbaSize(report.length, request.size, size, report.guessed)
                             : request.kind == ImageKind::Nds
                                 ? DsSize(input, size)
                                 : GbaSize(report.length, request.gbaSize, size, report.guessed);
  if (fault.Failed()) return fault;
  report.padded = size;
  return {};
}

RestoreFault Restorer::Run(const RestoreRequest& request, RestoreReport& report, bool plan) {
  report = RestoreReport{};
  report.inPlace = request.inPlace;
  // Filled by position, so the values must keep the order of OutputTarget's fields.
  const OutputTarget target{request.input,           request.output, request.inPlace, ProtectedOutput::Refuse,
                            request.replaceExisting, request.clone,  request.cancel,  request.keepSameOutput};
  const Fault same = CheckOutputTarget(m_files, target);
  if (same.Failed()) return FileFault(same);
  ImageInput input;
  input.StopWhen(request.cancel);
  input.ReportTo(m_progress);
  RestoreFault fault = Plan(request, input, report);
  // An image already at its padded size ends here with no fault and written false, unless the
  // request wants the output made anyway.
  const bool full = !fault.Failed() && report.padded == report.length && !request.writeWhenFull;
  if (fault.Failed() || full) {
    const Fault closed = input.WithItsReason(input.Close());
    // The fault that stopped the plan goes before one from the close.
    return fault.Failed() ? fault : FileFault(closed);
  }
  // A plan goes without the buffer: ReadNew, all that a comparison needs, reads straight into the
  // caller's memory.
  if (!plan && !Buffer()) return FileFault(FirstFault(ImageFault::OutOfMemory, input.WithItsReason(input.Close())));
  PaddedBytes content(input, m_buffer, request.fill, static_cast<uint32_t>(report.padded), request.clone,
                      request.cancel);  // at most RESTORE_LIMIT
  OutputDone done;
  const Fault put = PutOutput(m_files, target, input, content, plan, done);
  // Copied whether or not put failed, so the report tells what was done beside the fault.
  report.written = done.written;
  report.upToDate = done.upToDate;
  report.folderNotFlushed = done.folderNotFlushed;
  report.folderReason = done.folderReason;
  report.cloned = done.cloned;
  return FileFault(put);
}
