#pragma once
// Ctrl-C and its kin as a request to stop, not a kill: the handlers only set a flag.
// The core's loops look at it between blocks (the images in hand end "interrupted",
// their working files removed, an input changed in place put back), the runner starts
// no new image, and the run ends with the summary so far.
#include "core/Cancel.h"

// Catches SIGINT and SIGTERM (POSIX); Ctrl-C, Ctrl-Break and the console closing, a
// logoff or a shutdown (Windows).
void CatchInterrupts();
// The flag the handlers set.
const romtrim::CancelFlag* InterruptFlag();
// 0 while no stop was asked for; else the exit status it asks for: 130 for SIGINT,
// Ctrl-C and Ctrl-Break, 143 for SIGTERM and the console closing.
int InterruptStatus();
