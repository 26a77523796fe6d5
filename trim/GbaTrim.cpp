/*
 * Three overloads in a chain: the shortest supplies a trimmer, the next works out the mode, the
 * last passes everything to TrimForDialog.
 */
#include "trim/GbaTrim.h"

#include "trim/DialogTrim.h"

TrimResult TrimGbaImage(const CString& inputPath, const CString& outputPath, Trimmer& trimmer, bool inPlace) {
  // A read-only, hidden or system output is refused and keeps its content.
  return TrimForDialog(trimmer, ImageKind::Gba, inputPath, outputPath, ProtectedOutput::Refuse, inPlace);
}

TrimResult TrimGbaImage(const CString& inputPath, const CString& outputPath, Trimmer& trimmer) {
  // Paths that differ only in case count as two files here, giving inPlace false.
  return TrimGbaImage(inputPath, outputPath, trimmer, IsOverWriteJob(inputPath, outputPath));
}

TrimResult TrimGbaImage(const CString& inputPath, const CString& outputPath) {
  Trimmer trimmer(DialogFiles());
  return TrimGbaImage(inputPath, outputPath, trimmer);
}
