#pragma once
// One trim of the dialog's outside a batch, with a trimmer of its own, in the mode
// its two paths tell (IsOverWriteJob): how the tests and the bench trim one file.
#include "afx/AfxString.h"
#include "batch/DialogTrim.h"

romtrim::Fault TrimNdsAlone(const CString& inputPath, const CString& outputPath);
romtrim::Fault TrimGbaAlone(const CString& inputPath, const CString& outputPath);
