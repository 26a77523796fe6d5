#pragma once
#include "afx/AfxString.h"
#include "core/Trim.h"
#include "trim/TrimResult.h"

// Trims a Nintendo DS image to the used size its cartridge header declares (plus
// the DSi area and a Download Play signature where the image has them), but never
// when the bytes it would cut are not all padding. The output is the input itself
// only in place; the user's file is never left partly written. A batch
// lends its trimmer to every trim; without one the trim makes its own.
// inPlace is the OverWrite mode; without it, the job's paths tell it (IsOverWriteJob).
TrimResult TrimNdsImage(const CString& inputPath, const CString& outputPath, Trimmer& trimmer, bool inPlace);
TrimResult TrimNdsImage(const CString& inputPath, const CString& outputPath, Trimmer& trimmer);
TrimResult TrimNdsImage(const CString& inputPath, const CString& outputPath);
