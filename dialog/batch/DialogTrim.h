#pragma once
// The dialog program's two trims: the core's rules and safe output over the Win32
// file back end. A batch lends one trimmer (and so one copy buffer) to all of its
// trims. The output is the input itself only in place (the OverWrite mode);
// otherwise an output that is the input, through a link too, is OutputIsInput, and
// the user's file is never left partly written.
#include <memory>

#include "afx/AfxString.h"
#include "batch/AnsiFiles.h"
#include "core/ImageFault.h"
#include "core/ImageKind.h"
#include "core/Trim.h"

// Trims a Nintendo DS image to the used size its cartridge header declares (plus
// the DSi area and a Download Play signature where the image has them), but never
// when the bytes it would cut are not all padding (TailHoldsData).
romtrim::Fault TrimNdsImage(const CString& inputPath, const CString& outputPath, romtrim::Trimmer& trimmer,
                            bool inPlace);
// Trims a Game Boy Advance image: cuts trailing 1 KiB blocks of 0xFF fill or, when
// it ends in none, of 0x00 fill; block 0 always stays.
romtrim::Fault TrimGbaImage(const CString& inputPath, const CString& outputPath, romtrim::Trimmer& trimmer,
                            bool inPlace);

// Either trim (kind), but a new output written whole is left in pending, its flush and
// move to be made by its Finish: the batch flushes one output while it trims the next.
// In place, and on a failure, the trim ends here and pending stays empty.
romtrim::Fault TrimImageToFinish(romtrim::ImageKind kind, const CString& inputPath, const CString& outputPath,
                                 romtrim::Trimmer& trimmer, bool inPlace,
                                 std::unique_ptr<romtrim::PendingOutput>& pending);

// The failures the batch treats as "the input or its output failed to open": on a DS
// image it ends there; every other fault is reported and the batch goes on.
bool IsOpenFailure(const romtrim::Fault& fault);

// The mode of a job given by its two paths alone: an OverWrite job's output is its
// input, spelled the same.
bool IsOverWriteJob(const CString& inputPath, const CString& outputPath);
