#pragma once
// check's warnings of what an image's header says (Worker.cpp), for a file and an
// archive's entry alike.
#include "cli/ImageResult.h"

void AddCheckWarnings(ImageResult& result);
