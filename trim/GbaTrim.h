#pragma once
#include "afx/AfxString.h"
#include "core/Trim.h"
#include "trim/TrimResult.h"

// Trims a Game Boy Advance image: cuts trailing 1 KiB blocks of 0xFF fill or, when
// it ends in none, of 0x00 fill; block 0 always stays. The output may be the input
// itself; the user's file is never left partly written. A batch lends its trimmer to
// every trim; without one the trim makes its own.
TrimResult TrimGbaImage(const CString& inputPath, const CString& outputPath, Trimmer& trimmer);
TrimResult TrimGbaImage(const CString& inputPath, const CString& outputPath);
