#include "trim/DialogTrim.h"

#include "files/win32/Win32Files.h"

namespace {

Trimmer& ThreadTrimmer() {
  static Win32Files files;
  thread_local Trimmer trimmer(files);
  return trimmer;
}

}  // namespace

TrimResult TrimForDialog(ImageKind kind, const CString& inputPath, const CString& outputPath,
                         ProtectedOutput protectedOutput) {
  TrimRequest request;
  request.kind = kind;
  request.input = inputPath.GetString();
  request.output = outputPath.GetString();
  request.protectedOutput = protectedOutput;
  TrimReport report;
  return TrimResult{ThreadTrimmer().Trim(request, report)};
}
