#pragma once
// The dialog program's trims: the core's rules and safe output over the Win32 file
// back end. A batch lends one trimmer (and so one copy buffer) to all of its trims.
#include "afx/AfxString.h"
#include "core/ImageKind.h"
#include "core/Trim.h"
#include "trim/TrimResult.h"

// The Win32 back end the dialog program trims through; it holds no state.
FileSystem& DialogFiles();

TrimResult TrimForDialog(Trimmer& trimmer, ImageKind kind, const CString& inputPath, const CString& outputPath,
                         ProtectedOutput protectedOutput);
