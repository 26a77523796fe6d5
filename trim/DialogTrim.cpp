/*
 * Turns the dialog's paths and options into a core TrimRequest and hands back the outcome as a
 * TrimResult.
 */
#include "trim/DialogTrim.h"

#include <string>

#include "files/win32/Win32Files.h"

FileSystem& DialogFiles() {
  // Built on the first call and shared by later ones; the reference stays valid until the program
  // exits.
  static Win32Files files;
  return files;
}

TrimResult TrimForDialog(Trimmer& trimmer, ImageKind kind, const CString& inputPath, const CString& outputPath,
                         ProtectedOutput protectedOutput, bool inPlace) {
  TrimRequest request;
  request.kind = kind;
  request.input = inputPath.GetString();
  request.output = outputPath.GetString();
  request.inPlace = inPlace;
  request.protectedOutput = protectedOutput;
  TrimReport report;
  return TrimResult{trimmer.Trim(request, report)};
}

bool IsOverWriteJob(const CString& inputPath, const CString& outputPath) {
  return std::string(inputPath.GetString()) == outputPath.GetString();
}
