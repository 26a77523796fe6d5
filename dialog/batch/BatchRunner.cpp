#include "batch/BatchRunner.h"

// after windows.h (BatchRunner.h), which it needs
#include <commctrl.h>

#include <atomic>
#include <new>
#include <vector>

#include "afx/AfxInstance.h"
#include "afx/AfxThread.h"
#include "batch/BatchProgress.h"
#include "batch/BatchReport.h"
#include "batch/DialogTrim.h"
#include "batch/JobTable.h"
#include "batch/OutputFinisher.h"
#include "core/RunClaims.h"
#include "skin/SkinKit.h"

using namespace romtrim;

namespace {

struct BatchJob {
  CString input;
  CString output;
  RomKind kind;
  // An OverWrite job: SetOutputMode(OverWrite) names each job's output as its input,
  // spelled the same; New File never does. Only such a job cuts its input.
  bool inPlace;
};

// The two windows of the dialog that a batch reaches, given by StartTrimBatch.
struct BatchWindows {
  HWND owner;
  HWND progress;
  // Each waits for the bar's thread to take it. A thread takes every message sent to it
  // before any posted one, so sends that did not wait would pile up behind a batch of
  // small images faster than the dialog paints them and hold a close back to the end.
  void SetRange() const { SendMessageA(progress, PBM_SETRANGE, 0, MAKELPARAM(0, 100)); }
  void SetPos(int position) const { SendMessageA(progress, PBM_SETPOS, position, 0); }
  void Box(const char* text, const char* caption) const { MessageBoxA(owner, text, caption, MB_OK); }
};

// What one batch shares between the UI thread and its worker. It lives for the whole
// process (never destroyed), since a worker may still be ending while statics go.
struct BatchState {
  CCriticalSection lock;  // guards running, and the end of a batch against a new start
  bool running = false;
  std::atomic<bool> stopRequested{false};
  DWORD worker = 0;            // the worker's thread id once it has a message queue
  CEvent ended;                // set once the worker has let go of every file and window
  std::vector<BatchJob> jobs;  // written by StartTrimBatch before the worker exists
  BatchWindows windows{};      // likewise; the worker's thread parameter points here
};

BatchState& State() {
  static BatchState* state = new BatchState;
  return *state;
}

void CopyJobTable(std::vector<BatchJob>& jobs) {
  jobs.clear();
  jobs.reserve(JobTable.count);
  for (uint32_t i = 0; i < JobTable.count; ++i)
    jobs.push_back(BatchJob{JobTable.inputPaths[i], JobTable.outputPaths[i], JobTable.kinds[i],
                            IsOverWriteJob(JobTable.inputPaths[i], JobTable.outputPaths[i])});
}

void SetUpSkinForThisThread() {
  // Results not examined: without the skin the boxes keep the system's look.
  SkinInitThread(AfxGetInstanceHandle());
  SkinLoadFromResource(AfxGetInstanceHandle(), "VOZORO", "SKINMAGIC");
  SkinSetDialogSection("Dialog");
}

// A new output is left in pending, to be flushed and moved by the finisher.
Fault TrimJob(const BatchJob& job, Trimmer& trimmer, std::unique_ptr<PendingOutput>& pending) {
  const ImageKind kind = job.kind == RomKind::Nds ? ImageKind::Nds : ImageKind::Gba;
  return TrimImageToFinish(kind, job.input, job.output, trimmer, job.inPlace, pending);
}

// Two jobs whose outputs have one name (in any case) may be one output, reached through
// another spelling of its folder: the later waits for the earlier's move, as if each
// were trimmed in one go.
bool MayShareOutput(const BatchJob& a, const BatchJob& b) {
  FileSystem& files = DialogFiles();
  return files.CaseFolded(files.NameOf(a.output.GetString())) == files.CaseFolded(files.NameOf(b.output.GetString()));
}

bool StopRequested() { return State().stopRequested.load(); }

// The batch's claims (core/RunClaims): a file picked twice, by any spelling or link, is
// trimmed once; a job whose output is another picked file is listed and touches
// nothing. Two jobs of one output run in order, as the table has them.
std::vector<JobClaim> ClaimJobs(const std::vector<BatchJob>& jobs, std::vector<RunJob>& run) {
  run.clear();
  run.reserve(jobs.size());
  for (const BatchJob& job : jobs) run.push_back(RunJob{job.input.GetString(), job.output.GetString()});
  return ClaimRun(DialogFiles(), run, SharedOutputs::Allowed);
}

// Tells one job's result, the bar after it. False when the batch ends there: on a DS
// open failure, its box shown, then the files before it that were not trimmed, lest
// they be taken for trimmed.
bool TellJob(const std::vector<BatchJob>& jobs, uint32_t i, const Fault& result, const BatchWindows& windows,
             BatchReport& report) {
  const uint32_t count = static_cast<uint32_t>(jobs.size());
  if (jobs[i].kind == RomKind::Nds && IsOpenFailure(result)) {
    if (StopRequested()) return false;
    windows.Box("Error in open file !", "Error");
    if (report.HasFailures() && !StopRequested()) windows.Box(report.EndedAtText(jobs[i].input, i), "Error");
    return false;
  }
  if (result.Failed())
    report.AddFailure(jobs[i].input, DescribeOutputFault(DialogFiles(), result, jobs[i].output.GetString()).c_str());
  windows.SetPos(TrimProgressPosition(i + 1, count));
  return true;
}

// The job whose new output the finisher holds, told once it is finished.
struct JobInHand {
  bool any = false;
  uint32_t job = 0;
};

// Trims the jobs in order, each told in order, the bar after each. A job's new output
// is flushed and moved by the finisher while the next job is trimmed up to its own
// flush; that job is told, and its output handed over, only once the one before it is
// told. Nothing of a job is seen before then: a batch that ends at a job leaves no
// output of a later one (its working file goes), and no input is cut in place before
// every job before it has ended. False when the batch ends early: on a DS open failure
// (its box shown) or a stop.
bool RunJobs(const std::vector<BatchJob>& jobs, const BatchWindows& windows, BatchReport& report) {
  Trimmer trimmer(DialogFiles());  // one copy buffer for every job, released when the batch ends
  const uint32_t count = static_cast<uint32_t>(jobs.size());
  std::vector<RunJob> run;
  const std::vector<JobClaim> claims = ClaimJobs(jobs, run);
  OutputFinisher finisher;  // declared after the trimmer: its output in hand is finished first
  JobInHand inHand;
  // Tells the job in hand once its output is finished; false when the batch ends there.
  const auto settle = [&]() {
    if (!inHand.any) return true;
    inHand.any = false;
    return TellJob(jobs, inHand.job, finisher.Wait(), windows, report);
  };
  for (uint32_t i = 0; i < count; ++i) {
    if (StopRequested()) {
      settle();  // a job begun is ended, as a trim in one go ends
      return false;
    }
    if (claims[i].claim != RunClaim::Take) {
      if (!settle()) return false;
      if (claims[i].claim != RunClaim::Repeat) report.AddFailure(jobs[i].input, DescribeClaim(claims[i], run).c_str());
      windows.SetPos(TrimProgressPosition(i + 1, count));
      continue;
    }
    if ((jobs[i].inPlace || (inHand.any && MayShareOutput(jobs[inHand.job], jobs[i]))) && !settle()) return false;
    std::unique_ptr<PendingOutput> pending;
    const Fault result = TrimJob(jobs[i], trimmer, pending);
    if (!settle()) return false;  // pending, if any, goes unfinished: its working file with it
    if (pending) {
      finisher.Start(std::move(pending));
      inHand = JobInHand{true, i};
      continue;
    }
    if (!TellJob(jobs, i, result, windows, report)) return false;
  }
  return settle();
}

// "Trim OK !" only when every job was trimmed; otherwise the list of what was not.
void CloseBatch(const BatchWindows& windows, const BatchReport& report) {
  windows.SetPos(100);
  if (report.HasFailures())
    windows.Box(report.Text(), "Error");
  else
    windows.Box("Trim OK !", "OK");
  windows.SetPos(0);
}

// Returns once the batch has ended, its closing box dismissed.
void RunBatch(const std::vector<BatchJob>& jobs, const BatchWindows& windows) {
  BatchReport report(static_cast<uint32_t>(jobs.size()));
  windows.SetRange();
  windows.SetPos(0);
  if (RunJobs(jobs, windows, report) && !StopRequested()) CloseBatch(windows, report);
}

// The worker's last acts: the batch is over for IsTrimBatchRunning, the dialog is told,
// and a waiting StopTrimBatchAndWait may return.
void EndBatch(HWND owner) {
  BatchState& state = State();
  CSingleLock lock(state.lock);
  state.jobs.clear();
  state.running = false;
  state.worker = 0;
  PostMessageA(owner, WM_TRIM_BATCH_ENDED, 0, 0);
  state.ended.SetEvent();
}

// Ends the batch however the worker leaves, an exception included.
class BatchEndGuard {
 public:
  explicit BatchEndGuard(HWND owner) : m_owner(owner) {}
  ~BatchEndGuard() { EndBatch(m_owner); }
  BatchEndGuard(const BatchEndGuard&) = delete;
  BatchEndGuard& operator=(const BatchEndGuard&) = delete;

 private:
  HWND m_owner;
};

// A failure that stopped the batch before its end (jobs done stay done).
void TellBatchFailed(const BatchWindows& windows, const char* text) {
  if (!StopRequested()) windows.Box(text, "Error");
}

// Runs the messages other threads send to this one until the worker has ended: the
// worker's sends to the dialog's windows (a box disabling its owner) would otherwise
// never return.
void WaitForBatchEnd(HANDLE ended) {
  for (;;) {
    MSG message;  // peeking runs the sent messages; nothing posted is taken
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    if (MsgWaitForMultipleObjects(1, &ended, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0 + 1) return;
  }
}

// Gives the worker its message queue before a stop may look for it: a stop asked
// before then is seen by the checks that come before every box.
void TakeWorkerQueue() {
  MSG message;
  PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
  BatchState& state = State();
  CSingleLock lock(state.lock);
  state.worker = GetCurrentThreadId();
}

}  // namespace

bool StartTrimBatch(HWND owner, HWND progress) {
  BatchState& state = State();
  CSingleLock lock(state.lock);
  if (state.running || !state.ended.IsValid()) return false;
  CopyJobTable(state.jobs);
  state.windows = BatchWindows{owner, progress};
  state.stopRequested = false;
  state.worker = 0;
  state.ended.ResetEvent();
  state.running = true;
  if (AfxBeginThread(TrimBatchThread, &state.windows, THREAD_PRIORITY_NORMAL, 0, 0, nullptr)) return true;
  state.running = false;
  state.ended.SetEvent();
  return false;
}

bool IsTrimBatchRunning() {
  BatchState& state = State();
  CSingleLock lock(state.lock);
  return state.running;
}

void StopTrimBatchAndWait() {
  BatchState& state = State();
  {
    CSingleLock lock(state.lock);
    if (!state.running) return;
    state.stopRequested = true;
    // A box the worker shows, or is about to show, would hold the wait until a user
    // dismissed it: a quit in its thread's queue ends any modal loop there at once.
    if (state.worker) PostThreadMessageA(state.worker, WM_QUIT, 0, 0);
  }
  WaitForBatchEnd(state.ended.m_hObject);
}

UINT TrimBatchThread(LPVOID parameter) {
  const BatchWindows windows = *static_cast<const BatchWindows*>(parameter);
  const BatchEndGuard end(windows.owner);
  try {
    TakeWorkerQueue();
    SetUpSkinForThisThread();
    // The jobs are this batch's own: StartTrimBatch wrote them before this thread began,
    // and no one else touches them until EndBatch.
    RunBatch(State().jobs, windows);
  } catch (const std::bad_alloc&) {
    TellBatchFailed(windows, "The batch stopped early: there was not enough memory to go on.");
  } catch (...) {
    TellBatchFailed(windows, "The batch stopped early on an unexpected failure.");
  }
  return 0;
}
