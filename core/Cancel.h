#pragma once
// A request to stop, made by the command line (a signal, a console event) and read by
// the long loops of the core between blocks: a trim or a restore that sees it ends
// with ImageFault::Cancelled, its working file removed and an input it changed in
// place back as it was. The dialog passes none: it finishes the image in hand.
#include <atomic>

namespace romtrim {

using CancelFlag = std::atomic<bool>;

// A request without a flag (nullptr) is never cancelled.
inline bool Cancelled(const CancelFlag* flag) { return flag && flag->load(std::memory_order_relaxed); }

}  // namespace romtrim
