#pragma once
// ReadImageInfo on an input that is open already: check reads the header's facts, the
// kept length and trim's plan from one open of the image.
#include "core/ImageInfo.h"
#include "core/image/ImageInput.h"

namespace romtrim {

// info as ReadImageInfo sets it, from input (open); the input stays open.
Fault ReadHeaderFacts(ImageInput& input, ImageKind kind, ImageInfo& info);

}  // namespace romtrim
