#include "core/Restore.h"

#include <cstring>

#include "core/ImageInfo.h"
#include "core/ImageInput.h"
#include "core/NdsLayout.h"
#include "core/OutputChecks.h"
#include "core/SafeOutput.h"

namespace {

uint64_t NextPowerOfTwo(uint64_t value) {
  uint64_t power = 1;
  while (power < value) power <<= 1;
  return power;
}

// The DS size: the chip capacity of a header a DS would boot.
RestoreFault DsSize(ImageInput& input, uint64_t& size) {
  if (input.Length() < NDS_MIN_LENGTH) return {TrimFault::NotDsImage, PadProblem::None};
  uint8_t header[NDS_MIN_LENGTH];
  const TrimFault fault = input.ReadAt(0, header, NDS_MIN_LENGTH);
  if (fault != TrimFault::None) return {fault, PadProblem::None};
  if (!IsDsHeader(header)) return {TrimFault::NotDsImage, PadProblem::None};
  if (!DsChipCapacity(header[NDS_CAPACITY_OFFSET], size) || size > RESTORE_LIMIT)
    return {TrimFault::None, PadProblem::CapacityOverLimit};
  if (size < input.Length()) return {TrimFault::None, PadProblem::CapacityBelowImage};
  return {};
}

RestoreFault GbaSize(uint32_t length, uint64_t asked, uint64_t& size, bool& guessed) {
  guessed = asked == 0;
  if (guessed && length == 0) return {TrimFault::None, PadProblem::Empty};
  size = guessed ? NextPowerOfTwo(length) : asked;
  if (size > RESTORE_LIMIT) return {TrimFault::None, PadProblem::SizeOverLimit};
  if (size < length) return {TrimFault::None, PadProblem::SizeBelowImage};
  return {};
}

RestoreFault FileFault(TrimFault fault) { return {fault, PadProblem::None}; }

}  // namespace

const char* DescribeRestoreFault(const RestoreFault& fault) {
  switch (fault.pad) {
    case PadProblem::None:
      return fault.file == TrimFault::None ? "restored" : DescribeTrimFault(fault.file);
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
    return FileFault(TrimFault::OutOfMemory);
  }
}

bool Restorer::Buffer() {
  if (!m_haveBuffer) m_haveBuffer = m_buffer.Allocate(CHUNK);
  return m_haveBuffer;
}

// Opens the input and works out the size it is padded to; touches no file.
RestoreFault Restorer::Plan(const RestoreRequest& request, ImageInput& input, RestoreReport& report) {
  const TrimFault opened = input.Open(m_files, request.input);
  report.length = input.Length();
  if (opened != TrimFault::None) return FileFault(opened);
  uint64_t size = 0;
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
  if (!request.inPlace) {
    const TrimFault same = CheckOutputIsNotInput(m_files, request.input, request.output);
    if (same != TrimFault::None) return FileFault(same);
  }
  ImageInput input;
  RestoreFault fault = Plan(request, input, report);
  const bool full = !fault.Failed() && report.padded == report.length;
  if (fault.Failed() || full) {
    const TrimFault closed = input.Close();
    return fault.Failed() ? fault : FileFault(closed);
  }
  const uint32_t padded = static_cast<uint32_t>(report.padded);  // at most RESTORE_LIMIT
  TrimFault done = TrimFault::None;
  if (request.inPlace) {
    done = input.Close();  // the file is opened again for writing, without sharing
    if (done == TrimFault::None) done = CheckInPlace(m_files, request.input, ProtectedOutput::Refuse);
    if (done != TrimFault::None || plan) return FileFault(done);
    done = PadInPlace(request, report.length, padded);
  } else {
    bool exists = false;
    done = CheckNewOutput(m_files, request.output, request.replaceExisting, ProtectedOutput::Refuse, exists);
    if (done != TrimFault::None || plan) {
      const TrimFault closed = input.Close();
      return FileFault(done != TrimFault::None ? done : closed);
    }
    done = PadToNewFile(request, input, report, padded);
  }
  report.written = done == TrimFault::None;
  return FileFault(done);
}

// The fill is written past the file's end; on any failure the file is cut back to
// its own length, so that it loses nothing and gains nothing.
TrimFault Restorer::PadInPlace(const RestoreRequest& request, uint32_t length, uint32_t padded) {
  if (!Buffer()) return TrimFault::OutOfMemory;
  FileError error = FileError::None;
  const std::unique_ptr<File> file = m_files.Open(request.input, OpenMode::ReadWrite, error);
  if (!file) return TrimFault::OutputOpen;
  uint64_t now = 0;
  if (!file->GetLength(now)) return TrimFault::ReadError;
  if (now != length) return TrimFault::Changed;
  std::memset(m_buffer.data(), request.fill, CHUNK);
  bool ok = true;
  for (uint32_t at = length; ok && at < padded;) {
    const uint32_t count = padded - at < CHUNK ? padded - at : CHUNK;
    ok = file->WriteAt(at, m_buffer.data(), count);
    at += count;
  }
  ok = ok && file->Flush();
  if (ok) return file->Close() ? TrimFault::None : WriteFault(file->LastError());
  const TrimFault fault = WriteFault(file->LastError());
  file->SetLength(length);
  file->Flush();
  return fault;
}

// The image's bytes, then the fill, into a working file that is moved over the
// output once it is complete and on the disk. The output takes the input's
// permission bits.
TrimFault Restorer::PadToNewFile(const RestoreRequest& request, ImageInput& input, RestoreReport& report,
                                 uint32_t padded) {
  TrimFault fault = Buffer() ? TrimFault::None : TrimFault::OutOfMemory;
  SafeOutput output(m_files);
  if (fault == TrimFault::None) fault = output.Create(request.output, input.Permissions());
  if (fault == TrimFault::None) fault = output.CopyFrom(input, input.Length(), request.clone, m_buffer, CHUNK);
  if (fault == TrimFault::None) fault = output.SetPermissions(input.Permissions());
  if (fault == TrimFault::None) std::memset(m_buffer.data(), request.fill, CHUNK);
  for (uint32_t at = input.Length(); fault == TrimFault::None && at < padded;) {
    const uint32_t count = padded - at < CHUNK ? padded - at : CHUNK;
    fault = output.WriteAt(at, m_buffer.data(), count);
    at += count;
  }
  if (fault == TrimFault::None) fault = output.Finish();
  const TrimFault closed = input.Close();
  if (fault == TrimFault::None) fault = closed;
  if (fault == TrimFault::None) fault = output.MoveIntoPlace();
  report.cloned = fault == TrimFault::None && output.Cloned();
  report.folderNotFlushed = fault == TrimFault::None && !output.FolderFlushed();
  return fault;
}
