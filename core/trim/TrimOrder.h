#pragma once
// The order in which a trim tells its faults, once for a file and a stream: the
// output's target first (named the input, refused: a file's trim tells it before it
// reads), then the image's own (the read's, its rule's, its tail's; one that copyWhole
// lets go is none: the image is copied whole instead), and last the output's, told by
// the output procedure (PutOutput, StreamOutput) that follows.
#include "core/ImageFault.h"
#include "core/Trim.h"

namespace romtrim {

// After the measure (report.length and report.kept its): the first fault, or None and
// write, whether there is an output to make (false: nothing to cut and none asked for).
// Sets report.copiedWhole (report.kept then the length).
Fault TrimOrder(const TrimRequest& request, const Fault& target, const Fault& image, TrimReport& report, bool& write);

}  // namespace romtrim
