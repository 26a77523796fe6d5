#pragma once
// What a DAT look-up came to, in a result's fields and words (WorkerDat.cpp), for an
// image file and an archive's entry alike.
#include <string>
#include <vector>

#include "cli/ImageResult.h"
#include "core/DatIndex.h"
#include "core/DatMatch.h"

void SetDatFields(ImageResult& result, const romtrim::DatIndex& index, const romtrim::DatMatch& match);
// "matches 2 DAT entries that restore differently: Big (256.0 KiB, ff), Small (...)";
// entries that restore alike named together: "... restore 3 ways: A, B (...); C (...)".
std::string DescribeConflict(const std::vector<romtrim::DatCandidate>& conflicting);
