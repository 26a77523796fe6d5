#include "trim/GbaTrim.h"

#include "trim/DialogTrim.h"

TrimResult TrimGbaImage(const CString& inputPath, const CString& outputPath) {
  // A read-only, hidden or system output is refused and keeps its content.
  return TrimForDialog(ImageKind::Gba, inputPath, outputPath, ProtectedOutput::Refuse);
}
