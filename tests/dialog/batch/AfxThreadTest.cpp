// The worker thread the batch runner starts: our own CWinThread and AfxBeginThread.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "afx/AfxThread.h"

namespace {

struct Probe {
  DWORD thread = 0;
  int priority = 0;
  HANDLE release = nullptr;  // the procedure waits for it, when set
};

UINT RecordThread(LPVOID parameter) {
  Probe& probe = *static_cast<Probe*>(parameter);
  probe.thread = GetCurrentThreadId();
  probe.priority = GetThreadPriority(GetCurrentThread());
  if (probe.release) WaitForSingleObject(probe.release, INFINITE);
  return 7;
}

UINT Throw(LPVOID) { throw std::runtime_error("escaped"); }

// A thread kept by its creator, so its end can be waited for and its result read.
struct Kept {
  CWinThread* thread;
  ~Kept() { delete thread; }
  DWORD ExitCode() const {
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread->m_hThread, &code);
    return code;
  }
};

Kept StartKept(AFX_THREADPROC procedure, LPVOID parameter, int priority = THREAD_PRIORITY_NORMAL) {
  CWinThread* thread = AfxBeginThread(procedure, parameter, priority, 0, CREATE_SUSPENDED);
  EXPECT_NE(thread, nullptr);
  thread->m_bAutoDelete = FALSE;
  thread->ResumeThread();
  return Kept{thread};
}

TEST(AfxBeginThread, RunsTheProcedureOnANewThreadAtTheGivenPriority) {
  Probe probe;
  Kept kept = StartKept(RecordThread, &probe, THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_EQ(kept.ExitCode(), 7u);
  EXPECT_EQ(probe.thread, kept.thread->m_nThreadID);
  EXPECT_NE(probe.thread, GetCurrentThreadId());
  EXPECT_EQ(probe.priority, THREAD_PRIORITY_BELOW_NORMAL);
}

TEST(AfxBeginThread, AnExceptionEndsOnlyTheThread) {
  Kept kept = StartKept(Throw, nullptr);
  EXPECT_EQ(kept.ExitCode(), static_cast<DWORD>(-1));
}

// A self-deleting thread closes its handle as it goes: a copy taken before it ran
// outlives it, the original does not.
TEST(AfxBeginThread, ASelfDeletingThreadLetsGoOfItsHandleWhenItEnds) {
  Probe probe;
  probe.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  CWinThread* thread = AfxBeginThread(RecordThread, &probe);
  ASSERT_NE(thread, nullptr);
  HANDLE copy = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), thread->m_hThread, GetCurrentProcess(), &copy, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  const HANDLE original = thread->m_hThread;
  SetEvent(probe.release);
  ASSERT_EQ(WaitForSingleObject(copy, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(copy, &code));
  EXPECT_EQ(code, 7u);
  DWORD flags = 0;
  EXPECT_FALSE(GetHandleInformation(original, &flags)) << "the thread object closed its handle";
  CloseHandle(copy);
  CloseHandle(probe.release);
}

}  // namespace
