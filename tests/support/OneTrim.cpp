#include "support/OneTrim.h"

TrimResult TrimNdsAlone(const CString& inputPath, const CString& outputPath) {
  Trimmer trimmer(DialogFiles());
  return TrimNdsImage(inputPath, outputPath, trimmer, IsOverWriteJob(inputPath, outputPath));
}

TrimResult TrimGbaAlone(const CString& inputPath, const CString& outputPath) {
  Trimmer trimmer(DialogFiles());
  return TrimGbaImage(inputPath, outputPath, trimmer, IsOverWriteJob(inputPath, outputPath));
}
