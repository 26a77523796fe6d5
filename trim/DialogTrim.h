#pragma once
// The dialog program's trims: the core's rules and safe output over the Win32 file
// back end. A batch lends one trimmer (and so one copy buffer) to all of its trims.
#include "afx/AfxString.h"
#include "core/ImageKind.h"
#include "core/Trim.h"
#include "trim/TrimResult.h"

// The Win32 back end the dialog program trims through; it holds no state.
FileSystem& DialogFiles();

// inPlace: the OverWrite mode, the input itself is cut (outputPath is not used).
// Otherwise an output that is the input, through a link too, is OutputIsInput. A DS
// tail that holds data is never cut (TailHoldsData).
TrimResult TrimForDialog(Trimmer& trimmer, ImageKind kind, const CString& inputPath, const CString& outputPath,
                         ProtectedOutput protectedOutput, bool inPlace);

// The mode of a job given by its two paths alone: an OverWrite job's output is its
// input, spelled the same.
bool IsOverWriteJob(const CString& inputPath, const CString& outputPath);
