#pragma once
// What a DAT look-up came to, in a result's fields and words, for an
// image file and an archive's entry alike.
#include <string>
#include <vector>

#include "cli/run/ImageResult.h"
#include "core/DatIndex.h"
#include "core/DatMatch.h"
#include "core/DatVerify.h"

void SetDatFields(ImageResult& result, const romtrim::DatIndex& index, const romtrim::DatMatch& match);
// "matches 2 DAT entries that restore differently: Big (256.0 KiB, ff), Small (...)";
// entries that restore alike named together: "... restore 3 ways: A, B (...); C (...)".
std::string DescribeConflict(const std::vector<romtrim::DatCandidate>& conflicting);

// trim --dat: true when the DAT's plan lets the image be cut; else result skipped, why told.
bool TrimAllowedByDat(const romtrim::DatTrimPlan& plan, ImageResult& result);
// restore --dat: true when the image is one rom's, or roms' that restore alike; else
// result failed, told why.
bool RestoreAllowedByDat(const romtrim::DatMatch& match, ImageResult& result);
