#pragma once
// Worker threads in the framework's manner, and the two synchronisation objects the
// program needs. Every class owns its kernel object and closes it in its destructor.
#include <windows.h>

typedef UINT (*AFX_THREADPROC)(LPVOID);

// One thread running a plain procedure. With m_bAutoDelete (the default) the object
// deletes itself, and closes m_hThread, when the procedure returns; the creator must
// then not touch it once the thread runs.
class CWinThread {
 public:
  CWinThread(AFX_THREADPROC procedure, LPVOID parameter);
  ~CWinThread();
  CWinThread(const CWinThread&) = delete;
  CWinThread& operator=(const CWinThread&) = delete;

  // Creates the thread suspended; false, with no thread, when Windows refuses.
  bool CreateThread(UINT stackSize, LPSECURITY_ATTRIBUTES security);
  DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
  BOOL SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }

  HANDLE m_hThread = nullptr;  // owned
  DWORD m_nThreadID = 0;
  BOOL m_bAutoDelete = TRUE;

 private:
  static unsigned __stdcall Entry(void* self);
  UINT Run();

  AFX_THREADPROC m_procedure;
  LPVOID m_parameter;
};

// Starts procedure(parameter) on a new thread of the given priority. Unless flags
// holds CREATE_SUSPENDED the thread runs at once and the returned object deletes
// itself when it ends. Null when the thread could not be made.
CWinThread* AfxBeginThread(AFX_THREADPROC procedure, LPVOID parameter, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD flags = 0, LPSECURITY_ATTRIBUTES security = nullptr);

// A critical section, and its scoped lock.
class CCriticalSection {
 public:
  CCriticalSection() { InitializeCriticalSection(&m_section); }
  ~CCriticalSection() { DeleteCriticalSection(&m_section); }
  CCriticalSection(const CCriticalSection&) = delete;
  CCriticalSection& operator=(const CCriticalSection&) = delete;
  void Lock() { EnterCriticalSection(&m_section); }
  void Unlock() { LeaveCriticalSection(&m_section); }

 private:
  CRITICAL_SECTION m_section;
};

class CSingleLock {
 public:
  explicit CSingleLock(CCriticalSection& section) : m_section(section) { m_section.Lock(); }
  ~CSingleLock() { m_section.Unlock(); }
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;

 private:
  CCriticalSection& m_section;
};

// A manual-reset event, created unsignalled. Owns its handle.
class CEvent {
 public:
  CEvent() : m_hObject(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~CEvent() {
    if (m_hObject) CloseHandle(m_hObject);
  }
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;
  bool IsValid() const { return m_hObject != nullptr; }
  BOOL SetEvent() { return ::SetEvent(m_hObject); }
  BOOL ResetEvent() { return ::ResetEvent(m_hObject); }

  HANDLE m_hObject;  // owned
};
