/*
 * Three overloads that lead into one call: the shortest makes a Trimmer, the next works out from
 * the two paths whether the job overwrites its input, and the full one hands the trim to
 * TrimForDialog.
 */
#include "trim/NdsTrim.h"

#include "trim/DialogTrim.h"

TrimResult TrimNdsImage(const CString& inputPath, const CString& outputPath, Trimmer& trimmer, bool inPlace) {
  // An existing output is replaced whatever its attributes: they are cleared first.
  return TrimForDialog(trimmer, ImageKind::Nds, inputPath, outputPath, ProtectedOutput::Clear, inPlace);
}

TrimResult TrimNdsImage(const CString& inputPath, const CString& outputPath, Trimmer& trimmer) {
  return TrimNdsImage(inputPath, outputPath, trimmer, IsOverWriteJob(inputPath, outputPath));
}

TrimResult TrimNdsImage(const CString& inputPath, const CString& outputPath) {
  Trimmer trimmer(DialogFiles());
  return TrimNdsImage(inputPath, outputPath, trimmer);
}
