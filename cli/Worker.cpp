#include "cli/Worker.h"

#include <filesystem>
#include <system_error>

#include "cli/OutputPath.h"
#include "cli/PathText.h"

namespace {

const char* const kGbaGuess = "a GBA size is a guess (no header field holds it): --size sets it";

ImageResult Start(const InputEntry& entry) {
  ImageResult result;
  result.path = entry.path;
  result.kind.Set(entry.kind);
  return result;
}

ImageResult& Fail(ImageResult& result, const std::string& reason) {
  result.action = Action::Failed;
  result.reason = reason;
  return result;
}

// The size of an input that was opened; a file that could not be has none.
void SetSize(ImageResult& result, TrimFault fault, uint32_t length) {
  if (fault != TrimFault::InputOpen && fault != TrimFault::TooLarge) result.size.Set(length);
}

void AddCheckWarnings(ImageResult& result) {
  const ImageInfo& info = result.check.info;
  if (!info.hasHeader) return;
  if (info.kind == ImageKind::Gba) {
    if (!info.gba.fixedByteOk)
      result.warnings.push_back("the fixed byte at 0xB2 is not 0x96 (homebrew often lacks it)");
    if (!info.gba.complementOk)
      result.warnings.push_back("the header complement at 0xBD is wrong (homebrew often lacks it)");
    return;
  }
  if (!info.ds.headerCrcOk) result.warnings.push_back("the header CRC does not match");
  if (!info.ds.logoCrcOk) result.warnings.push_back("the logo CRC is not 0xCF56");
  if (info.ds.secureAreaCrc == CrcCheck::Differs)
    result.warnings.push_back("the secure-area CRC differs (as on a dump whose secure area was decrypted)");
  if (result.check.tailAllFill.known && !result.check.tailAllFill.value)
    result.warnings.push_back("the tail holds data: trim cuts it only with --force");
}

}  // namespace

ImageResult Worker::Run(const InputEntry& entry) {
  if (entry.type != InputEntry::Type::Image) {
    ImageResult result;
    result.path = entry.path;
    result.action = entry.type == InputEntry::Type::Skipped ? Action::Skipped : Action::Failed;
    result.reason = entry.reason;
    return result;
  }
  try {
    switch (m_options.command) {
      case Command::Trim:
        return Trim(entry);
      case Command::Check:
        return Check(entry);
      case Command::Restore:
        return Restore(entry);
      case Command::Verify:
        return Verify(entry);
    }
  } catch (const std::exception&) {  // the core throws nothing; this is the CLI's own allocation
  }
  ImageResult result = Start(entry);
  return Fail(result, DescribeTrimFault(TrimFault::OutOfMemory));
}

bool Worker::OutputFor(const std::string& path, const char* suffix, ImageResult& result, std::string& output) {
  if (m_options.inPlace) {
    output = path;
    return true;
  }
  if (m_options.outputDir.empty()) {
    output = SuffixedName(path, suffix);
    return true;
  }
  std::error_code error;
  if (!std::filesystem::is_directory(PathOf(m_options.outputDir), error)) {
    Fail(result, "the output folder does not exist");
    return false;
  }
  output = InFolder(m_files, m_options.outputDir, path);
  if (m_files.SameFile(output, path)) {
    Fail(result, "the output is the input (-i replaces it)");
    return false;
  }
  return true;
}

ImageResult Worker::Trim(const InputEntry& entry) {
  ImageResult result = Start(entry);
  TrimRequest request;
  request.kind = entry.kind;
  request.input = entry.path;
  if (!OutputFor(entry.path, "_Trim", result, request.output)) return result;
  if (m_options.dat && !DatAllowsTrim(entry, result)) return result;
  request.protectedOutput = ProtectedOutput::Refuse;
  request.replaceExisting = m_options.force;
  request.checkTail = !m_options.noVerify && !m_options.force;
  request.writeWhenUnchanged = false;
  TrimReport report;
  const TrimFault fault = m_trimmer.Trim(request, report, m_options.dryRun);
  SetSize(result, fault, report.length);
  if (fault != TrimFault::None) return Fail(result, DescribeTrimFault(fault));
  result.after.Set(report.kept);
  if (report.kept == report.length) {
    result.action = Action::AlreadyTrimmed;
    return result;
  }
  result.action = m_options.dryRun ? Action::WouldTrim : Action::Trimmed;
  result.output = request.output;
  return result;
}

ImageResult Worker::Check(const InputEntry& entry) {
  ImageResult result = Start(entry);
  result.checked = true;
  TrimFault fault = ReadImageInfo(m_files, entry.path, entry.kind, result.check.info);
  SetSize(result, fault, result.check.info.length);
  if (fault != TrimFault::None) return Fail(result, DescribeTrimFault(fault));
  TrimRequest request;
  request.kind = entry.kind;
  request.input = entry.path;
  request.output = entry.path;
  request.checkTail = !m_options.noVerify;
  TrimReport report;
  fault = m_trimmer.Trim(request, report, true);
  if (fault == TrimFault::None || fault == TrimFault::TailHoldsData) {
    result.after.Set(report.kept);
    if (entry.kind == ImageKind::Nds && (request.checkTail || report.kept == report.length))
      result.check.tailAllFill.Set(fault == TrimFault::None);
    result.action = report.kept == report.length ? Action::AlreadyTrimmed : Action::WouldTrim;
  } else {
    Fail(result, DescribeTrimFault(fault));
  }
  AddCheckWarnings(result);
  return result;
}

ImageResult Worker::Restore(const InputEntry& entry) {
  ImageResult result = Start(entry);
  RestoreRequest request;
  request.kind = entry.kind;
  request.input = entry.path;
  if (!OutputFor(entry.path, "_Restored", result, request.output)) return result;
  request.fill = m_options.fill;
  request.gbaSize = m_options.size;
  request.replaceExisting = m_options.force;
  if (m_options.dat && !DatRestore(entry, request, result)) return result;
  RestoreReport report;
  const RestoreFault fault = m_restorer.Restore(request, report, m_options.dryRun);
  SetSize(result, fault.file, report.length);
  if (report.padded != 0) result.after.Set(report.padded);
  if (report.guessed && report.padded != 0) result.note = kGbaGuess;
  if (fault.Failed()) return Fail(result, DescribeRestoreFault(fault));
  if (report.padded == report.length) {
    result.action = Action::AlreadyFull;
    return result;
  }
  result.action = m_options.dryRun ? Action::WouldRestore : Action::Restored;
  result.output = request.output;
  return result;
}
