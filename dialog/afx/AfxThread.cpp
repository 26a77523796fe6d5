/*
 * Starts a worker thread and ties its object's lifetime to it. AfxBeginThread creates the thread
 * suspended, sets its priority and then resumes it, while Entry runs the procedure on the new
 * thread and may delete the object afterwards.
 */
#include "afx/AfxThread.h"

#include <process.h>

#include <new>

CWinThread::CWinThread(AFX_THREADPROC procedure, LPVOID parameter) : m_procedure(procedure), m_parameter(parameter) {}

CWinThread::~CWinThread() {
  // Closing the handle does not stop the thread, so the thread itself may do this from Entry.
  if (m_hThread) CloseHandle(m_hThread);
}

bool CWinThread::CreateThread(UINT stackSize, LPSECURITY_ATTRIBUTES security) {
  // Through the C run-time, so the thread's run-time state is set up and freed.
  unsigned id = 0;
  // Suspended, so that m_hThread and m_nThreadID are stored before the thread can run and delete
  // this object.
  const uintptr_t handle = _beginthreadex(security, stackSize, &CWinThread::Entry, this, CREATE_SUSPENDED, &id);
  if (handle == 0) return false;
  m_hThread = reinterpret_cast<HANDLE>(handle);
  m_nThreadID = id;
  return true;
}

UINT CWinThread::Run() {
  // Nothing may escape a thread procedure: an exception here would end the process.
  try {
    return m_procedure(m_parameter);
  } catch (...) {
    return static_cast<UINT>(-1);
  }
}

unsigned __stdcall CWinThread::Entry(void* self) {
  CWinThread* thread = static_cast<CWinThread*>(self);
  // Kept in a local, because the object may be gone by the return.
  const UINT result = thread->Run();
  if (thread->m_bAutoDelete) delete thread;
  return result;
}

CWinThread* AfxBeginThread(AFX_THREADPROC procedure, LPVOID parameter, int priority, UINT stackSize, DWORD flags,
                           LPSECURITY_ATTRIBUTES security) {
  CWinThread* thread = new (std::nothrow) CWinThread(procedure, parameter);
  if (!thread) return nullptr;
  if (!thread->CreateThread(stackSize, security)) {
    delete thread;
    return nullptr;
  }
  thread->SetThreadPriority(priority);
  // Once resumed, the thread may finish and free the object before the next line, so nothing here
  // reads it again.
  if (!(flags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}
