#pragma once
#include "afx/AfxString.h"
#include "core/Trim.h"
#include "trim/TrimResult.h"

// Trims a Game Boy Advance image: cuts trailing 1 KiB blocks of 0xFF fill or, when
// it ends in none, of 0x00 fill; block 0 always stays. The output is the input
// itself only in place; the user's file is never left partly written. A batch lends its trimmer to
// every trim; without one the trim makes its own.
// inPlace is the OverWrite mode; without it, the job's paths tell it (IsOverWriteJob).
TrimResult TrimGbaImage(const CString& inputPath, const CString& outputPath, Trimmer& trimmer, bool inPlace);
TrimResult TrimGbaImage(const CString& inputPath, const CString& outputPath, Trimmer& trimmer);
TrimResult TrimGbaImage(const CString& inputPath, const CString& outputPath);
