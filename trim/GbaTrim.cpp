#include "trim/GbaTrim.h"

#include "trim/DialogTrim.h"

TrimResult TrimGbaImage(const CString& inputPath, const CString& outputPath, Trimmer& trimmer) {
  // A read-only, hidden or system output is refused and keeps its content.
  return TrimForDialog(trimmer, ImageKind::Gba, inputPath, outputPath, ProtectedOutput::Refuse);
}

TrimResult TrimGbaImage(const CString& inputPath, const CString& outputPath) {
  Trimmer trimmer(DialogFiles());
  return TrimGbaImage(inputPath, outputPath, trimmer);
}
