#pragma once
#include "afx/AfxString.h"
#include "trim/ImageBuffer.h"
#include "trim/TrimResult.h"

// Trims a Game Boy Advance image: cuts trailing 1 KiB blocks of 0xFF fill or, when
// it ends in none, of 0x00 fill; block 0 always stays. The output may be the input
// itself; the user's file is never left partly written. The tail is scanned and a new
// file copied through buffer, which a batch lends to each trim in turn.
TrimResult TrimGbaImage(const CString& inputPath, const CString& outputPath, ImageBuffer& buffer);
// The same with a buffer of its own.
TrimResult TrimGbaImage(const CString& inputPath, const CString& outputPath);
