#include "batch/DialogTrim.h"

#include <string>

using namespace romtrim;

namespace {

Fault TrimForDialog(Trimmer& trimmer, ImageKind kind, const CString& inputPath, const CString& outputPath,
                    bool inPlace) {
  TrimRequest request;
  request.kind = kind;
  request.input = inputPath.GetString();
  request.output = outputPath.GetString();
  request.inPlace = inPlace;
  request.protectedOutput = ProtectedOutputByKind(kind);
  TrimReport report;
  return trimmer.Trim(request, report);
}

}  // namespace

Fault TrimNdsImage(const CString& inputPath, const CString& outputPath, Trimmer& trimmer, bool inPlace) {
  return TrimForDialog(trimmer, ImageKind::Nds, inputPath, outputPath, inPlace);
}

Fault TrimGbaImage(const CString& inputPath, const CString& outputPath, Trimmer& trimmer, bool inPlace) {
  return TrimForDialog(trimmer, ImageKind::Gba, inputPath, outputPath, inPlace);
}

bool IsOpenFailure(const Fault& fault) { return fault == ImageFault::InputOpen || fault == ImageFault::OutputOpen; }

bool IsOverWriteJob(const CString& inputPath, const CString& outputPath) {
  return std::string(inputPath.GetString()) == outputPath.GetString();
}
