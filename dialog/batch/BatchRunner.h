#pragma once
// The batch runner: trims a copy of the job table on a worker thread, drives the
// progress bar that the dialog hands it and tells the outcome in a message box owned
// by the dialog's window.
#include <windows.h>

// Posted to the batch's owner window once a batch has ended: after its closing box is
// dismissed, at once after a stop. IsTrimBatchRunning() is false by the time it arrives.
constexpr UINT WM_TRIM_BATCH_ENDED = WM_APP + 0x10;

// UI thread. Takes a copy of the job table (a later pick or mode switch does not reach
// the running batch) and starts TrimBatchThread on a new worker, with the two windows
// it may reach as its parameter: `owner` owns its boxes and is told when it ends;
// `progress` is the progress bar it moves. Both must outlive the batch (the dialog
// waits for it before it goes). False, and nothing started, while a batch runs.
bool StartTrimBatch(HWND owner, HWND progress);
bool IsTrimBatchRunning();
// UI thread, before the dialog goes. Asks a running batch to stop after the file in
// hand (no closing box follows; one already up goes at once) and waits for its
// worker, running the messages it sends to this thread meanwhile. Returns at once
// when no batch runs.
void StopTrimBatchAndWait();

// The worker's thread procedure, in the form AfxBeginThread takes; StartTrimBatch is
// the one that may start it, its parameter the batch's windows. Returns 0. The batch ends on every way out, and a
// failure that stops it early (out of memory) is told in an "Error" box.
UINT TrimBatchThread(LPVOID parameter);
