#include "trim/GbaTrim.h"

TrimResult TrimGbaImage(const CString&, const CString&) { return TrimResult{TrimFault::InputOpen}; }
