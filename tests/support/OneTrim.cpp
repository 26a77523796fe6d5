/*
 * Runs one DS or GBA trim with a fresh Trimmer over DialogFiles(), the overwrite mode being worked
 * out from the two paths.
 */
#include "support/OneTrim.h"

using namespace romtrim;

Fault TrimNdsAlone(const CString& inputPath, const CString& outputPath) {
  Trimmer trimmer(DialogFiles());
  return TrimNdsImage(inputPath, outputPath, trimmer, IsOverWriteJob(inputPath, outputPath));
}

Fault TrimGbaAlone(const CString& inputPath, const CString& outputPath) {
  Trimmer trimmer(DialogFiles());
  return TrimGbaImage(inputPath, outputPath, trimmer, IsOverWriteJob(inputPath, outputPath));
}
