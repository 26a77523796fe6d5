/*
 * Packs the dialog's paths and image kind into a TrimRequest and runs it on the caller's Trimmer.
 * The entry points share one helper and differ in the kind they set and in whether the caller can
 * receive a pending output to finish later.
 */
#include "batch/DialogTrim.h"

#include <string>

using namespace romtrim;

namespace {

Fault TrimForDialog(Trimmer& trimmer, ImageKind kind, const CString& inputPath, const CString& outputPath, bool inPlace,
                    std::unique_ptr<PendingOutput>* pending = nullptr) {
  TrimRequest request;
  request.kind = kind;
  request.input = inputPath.GetString();
  request.output = outputPath.GetString();
  request.inPlace = inPlace;
  request.protectedOutput = ProtectedOutputByKind(kind);
  TrimReport report;
  // With a place for it, the trimmer may leave an output there for the caller to finish; the other
  // overload offers none.
  if (pending) return trimmer.Trim(request, report, *pending);
  return trimmer.Trim(request, report);
}

}  // namespace

Fault TrimNdsImage(const CString& inputPath, const CString& outputPath, Trimmer& trimmer, bool inPlace) {
  return TrimForDialog(trimmer, ImageKind::Nds, inputPath, outputPath, inPlace);
}

Fault TrimGbaImage(const CString& inputPath, const CString& outputPath, Trimmer& trimmer, bool inPlace) {
  return TrimForDialog(trimmer, ImageKind::Gba, inputPath, outputPath, inPlace);
}

Fault TrimImageToFinish(ImageKind kind, const CString& inputPath, const CString& outputPath, Trimmer& trimmer,
                        bool inPlace, std::unique_ptr<PendingOutput>& pending) {
  return TrimForDialog(trimmer, kind, inputPath, outputPath, inPlace, &pending);
}

bool IsOpenFailure(const Fault& fault) { return fault == ImageFault::InputOpen || fault == ImageFault::OutputOpen; }

bool IsOverWriteJob(const CString& inputPath, const CString& outputPath) {
  // The std::string on the left makes this compare contents, not pointers. Case counts: a.nds and
  // A.nds are different here.
  return std::string(inputPath.GetString()) == outputPath.GetString();
}
