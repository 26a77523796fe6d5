#pragma once
// The dialog program's trims: the core's rules and safe output over the Win32 file
// back end, one copy buffer per thread (so one for each batch worker).
#include "afx/AfxString.h"
#include "core/ImageKind.h"
#include "core/Trim.h"
#include "trim/TrimResult.h"

TrimResult TrimForDialog(ImageKind kind, const CString& inputPath, const CString& outputPath,
                         ProtectedOutput protectedOutput);
