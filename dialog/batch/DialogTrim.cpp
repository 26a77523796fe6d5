#include "batch/DialogTrim.h"

#include <string>

namespace {

TrimResult TrimForDialog(Trimmer& trimmer, ImageKind kind, const CString& inputPath, const CString& outputPath,
                         bool inPlace) {
  TrimRequest request;
  request.kind = kind;
  request.input = inputPath.GetString();
  request.output = outputPath.GetString();
  request.inPlace = inPlace;
  request.protectedOutput = DialogProtectedOutput(kind);
  TrimReport report;
  const Fault fault = trimmer.Trim(request, report);
  return TrimResult{fault.kind, fault.reason};
}

}  // namespace

ProtectedOutput DialogProtectedOutput(ImageKind kind) {
  return kind == ImageKind::Nds ? ProtectedOutput::Clear : ProtectedOutput::Refuse;
}

TrimResult TrimNdsImage(const CString& inputPath, const CString& outputPath, Trimmer& trimmer, bool inPlace) {
  return TrimForDialog(trimmer, ImageKind::Nds, inputPath, outputPath, inPlace);
}

TrimResult TrimGbaImage(const CString& inputPath, const CString& outputPath, Trimmer& trimmer, bool inPlace) {
  return TrimForDialog(trimmer, ImageKind::Gba, inputPath, outputPath, inPlace);
}

bool IsOverWriteJob(const CString& inputPath, const CString& outputPath) {
  return std::string(inputPath.GetString()) == outputPath.GetString();
}
