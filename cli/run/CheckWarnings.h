#pragma once
// check's warnings of what an image's header says, and trim's refusal (by its own plan
// or by the run's claims), for a file and an archive's entry alike.
#include <string>

#include "cli/run/ImageResult.h"

void AddCheckWarnings(ImageResult& result);

// A checked image that trim would refuse (reason: why): its trim line says so, and its
// action is WouldFail unless it failed already.
void TrimWouldFail(ImageResult& result, const std::string& reason);

// A checked image that trim would refuse by the run's claims (reason: why): trim would
// fail, as its own plan says where its output is refused. A failed check stays failed.
void RefuseByClaims(ImageResult& result, const std::string& reason);
