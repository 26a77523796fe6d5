#include "trim/NdsTrim.h"

TrimResult TrimNdsImage(const CString&, const CString&) { return TrimResult{TrimFault::InputOpen}; }
