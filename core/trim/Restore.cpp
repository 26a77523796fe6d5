#include "core/Restore.h"

#include <cstring>

#include "core/ImageInfo.h"
#include "core/image/ImageInput.h"
#include "core/image/KeptLength.h"
#include "core/image/NdsLayout.h"
#include "core/image/NoThrow.h"
#include "core/output/OutputProcedure.h"
#include "core/output/SafeOutput.h"
#include "core/trim/RestoreSize.h"

namespace romtrim {

namespace {

uint64_t NextPowerOfTwo(uint64_t value) {
  uint64_t power = 1;
  while (power < value) power <<= 1;
  return power;
}

// The DS size: the chip capacity of a header a DS would boot.
Fault DsSize(const uint8_t* header, uint32_t length, uint64_t& size) {
  if (length < NDS_MIN_LENGTH || !IsDsHeader(header)) return ImageFault::NotDsImage;
  if (!DsChipCapacity(header[NDS_CAPACITY_OFFSET], size) || size > RESTORE_LIMIT) return ImageFault::CapacityOverLimit;
  if (size < length) return ImageFault::CapacityBelowImage;
  return {};
}

// The size asked for (a GBA size, or a DAT rom's of either kind), or a GBA image's
// guessed one: the next power of two.
Fault AskedOrGuessedSize(uint32_t length, uint64_t asked, uint64_t& size, bool& guessed) {
  guessed = asked == 0;
  if (guessed && length == 0) return ImageFault::EmptyImage;
  size = guessed ? NextPowerOfTwo(length) : asked;
  if (size > RESTORE_LIMIT) return ImageFault::SizeOverLimit;
  if (size < length) return ImageFault::SizeBelowImage;
  return {};
}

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
    if (!fault.Failed()) std::memset(m_buffer.data(), m_fill, Restorer::CHUNK);
    for (uint32_t at = m_input.Length(); !fault.Failed() && at < m_padded;) {
      const uint32_t count = m_padded - at < Restorer::CHUNK ? m_padded - at : Restorer::CHUNK;
      fault = Cancelled(m_cancel) ? Fault(ImageFault::Cancelled) : output.WriteAt(at, m_buffer.data(), count);
      at += count;
    }
    return fault;
  }

  uint64_t NewLength() override { return m_padded; }
  Fault ReadNew(uint64_t offset, void* out, uint32_t count) override {
    const uint32_t length = m_input.Length();
    uint32_t own = 0;
    if (offset < length) {
      own = length - offset < count ? static_cast<uint32_t>(length - offset) : count;
      const Fault read = m_input.ReadAt(static_cast<uint32_t>(offset), out, own);
      if (read.Failed()) return read;
    }
    std::memset(static_cast<uint8_t*>(out) + own, m_fill, count - own);
    return Fault();
  }

  // The fill is written past the file's end; on any failure, and on a stop, the file is
  // cut back to its own length, so that it loses nothing and gains nothing.
  Fault ChangeInPlace(FileSystem& files, const std::string& path) override {
    std::memset(m_buffer.data(), m_fill, Restorer::CHUNK);
    const uint32_t length = m_input.Length();
    std::unique_ptr<File> file;
    SystemError error = files.Open(path, OpenMode::ReadWrite, file);
    if (!file) return Fault(ImageFault::OutputOpen, error.text);
    uint64_t now = 0;
    error = file->GetLength(now);
    if (error.Failed()) return Fault(ImageFault::ReadError, error.text);
    if (now != length) return ImageFault::Changed;
    bool cancelled = false;
    for (uint32_t at = length; !error.Failed() && at < m_padded;) {
      const uint32_t count = m_padded - at < Restorer::CHUNK ? m_padded - at : Restorer::CHUNK;
      cancelled = Cancelled(m_cancel);
      if (cancelled) break;
      error = file->WriteAt(at, m_buffer.data(), count);
      at += count;
    }
    if (!error.Failed() && !cancelled) error = file->Flush();
    // A stop during the flush still finds the file as it was: nothing has said "restored" yet.
    cancelled = cancelled || (!error.Failed() && Cancelled(m_cancel));
    if (!error.Failed() && !cancelled) {
      error = file->Close();
      return error.Failed() ? WriteFault(error) : Fault();
    }
    const Fault fault = cancelled ? Fault(ImageFault::Cancelled) : WriteFault(error);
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

Fault RestoreSize(const RestoreRequest& request, const uint8_t* header, uint32_t length, uint64_t& size,
                  bool& guessed) {
  guessed = false;
  if (request.size != 0) return AskedOrGuessedSize(length, request.size, size, guessed);
  if (request.kind == ImageKind::Nds) return DsSize(header, length, size);
  return AskedOrGuessedSize(length, request.gbaSize, size, guessed);
}

Fault Restorer::Restore(const RestoreRequest& request, RestoreReport& report, bool plan) {
  return NoThrow([&] { return Run(request, report, plan); });
}

// Opens the input and works out the size it is padded to; touches no file.
Fault Restorer::Plan(const RestoreRequest& request, ImageInput& input, RestoreReport& report) {
  const Fault opened = input.Open(m_files, request.input);
  report.length = input.Length();
  if (opened.Failed()) return opened;
  uint8_t header[NDS_HEADER_BYTES] = {};
  uint32_t headerLength = 0;
  if (request.size == 0 && request.kind == ImageKind::Nds) {
    const Fault read = ReadNdsHeader(input, header, headerLength);
    if (read.Failed()) return read;
  }
  uint64_t size = 0;
  const Fault fault = RestoreSize(request, header, report.length, size, report.guessed);
  if (fault.Failed()) return fault;
  report.padded = size;
  return {};
}

Fault Restorer::Run(const RestoreRequest& request, RestoreReport& report, bool plan) {
  report = RestoreReport{};
  report.inPlace = request.inPlace;
  const Fault same = CheckOutputTarget(m_files, request);
  if (same.Failed()) return same;
  ImageInput input;
  input.StopWhen(request.cancel);
  input.ReportTo(m_progress);
  const Fault fault = Plan(request, input, report);
  const bool full = !fault.Failed() && report.padded == report.length && !request.writeWhenFull;
  if (fault.Failed() || full) return FirstFault(fault, input.Close());
  if (!plan && !m_buffer.Reserve(CHUNK)) return FirstFault(ImageFault::OutOfMemory, input.Close());
  PaddedBytes content(input, m_buffer, request.fill, static_cast<uint32_t>(report.padded), request.clone,
                      request.cancel);  // at most RESTORE_LIMIT
  return PutOutput(m_files, request, input, content, plan, report);
}

}  // namespace romtrim
