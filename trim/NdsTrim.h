#pragma once
#include "afx/AfxString.h"
#include "core/Trim.h"
#include "trim/TrimResult.h"

// Trims a Nintendo DS image to the used size its cartridge header declares (plus
// the DSi area and a Download Play signature where the image has them). The output
// may be the input itself; the user's file is never left partly written. A batch
// lends its trimmer to every trim; without one the trim makes its own.
TrimResult TrimNdsImage(const CString& inputPath, const CString& outputPath, Trimmer& trimmer);
TrimResult TrimNdsImage(const CString& inputPath, const CString& outputPath);
