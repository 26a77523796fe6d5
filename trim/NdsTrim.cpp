#include "trim/NdsTrim.h"

#include "trim/DialogTrim.h"

TrimResult TrimNdsImage(const CString& inputPath, const CString& outputPath) {
  // An existing output is replaced whatever its attributes: they are cleared first.
  return TrimForDialog(ImageKind::Nds, inputPath, outputPath, ProtectedOutput::Clear);
}
