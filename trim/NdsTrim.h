#pragma once
#include "afx/AfxString.h"
#include "trim/ImageBuffer.h"
#include "trim/TrimResult.h"

// Trims a Nintendo DS image to the used size its cartridge header declares (plus
// the DSi area and a Download Play signature where the image has them). The output
// may be the input itself; the user's file is never left partly written. A new file
// is copied through buffer, which a batch lends to each trim in turn.
TrimResult TrimNdsImage(const CString& inputPath, const CString& outputPath, ImageBuffer& buffer);
// The same with a buffer of its own.
TrimResult TrimNdsImage(const CString& inputPath, const CString& outputPath);
