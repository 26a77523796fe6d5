#pragma once
// The batch runner: trims a copy of the job table on a worker thread, drives the
// main dialog's progress bar and tells the outcome in a message box.
#include <windows.h>

class CWnd;

// Posted to g_hMainDlg once a batch has ended (after its closing box is dismissed).
constexpr UINT WM_TRIM_BATCH_ENDED = WM_APP + 0x10;

// Takes a copy of the job table and starts TrimBatchThread on a new worker with
// the dialog as its parameter. False, and nothing started, while a batch runs.
bool StartTrimBatch(CWnd* dialog);
bool IsTrimBatchRunning();
// Asks a running batch to stop after the file in hand and waits for its worker,
// handling the messages it sends to this thread meanwhile. Returns at once when
// no batch runs.
void StopTrimBatchAndWait();

// The worker's thread procedure, in the form AfxBeginThread takes.
UINT TrimBatchThread(LPVOID parameter);
