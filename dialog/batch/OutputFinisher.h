#pragma once
// The batch's second thread: it flushes and moves one job's new output (its
// PendingOutput) while the batch works on the next job, so that the wait for the
// disk, most of a small image's trim, overlaps the next trim's own work. One output is
// in its hands at a time, and its fault is told back to the batch, which tells every
// job's result in the table's order.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/PendingOutput.h"

class OutputFinisher {
 public:
  OutputFinisher() = default;
  // Waits for the output in hand to be finished, then ends the thread.
  ~OutputFinisher();
  OutputFinisher(const OutputFinisher&) = delete;
  OutputFinisher& operator=(const OutputFinisher&) = delete;

  // Hands over output, to be finished on the thread; only while none is in hand
  // (Busy false). Where no thread can be had, it is finished here, before this returns.
  void Start(std::unique_ptr<romtrim::PendingOutput> output);
  bool Busy() const { return m_busy; }
  // The fault of the output in hand once finished (it is then no longer in hand);
  // None when none is.
  romtrim::Fault Wait();

 private:
  void Run();

  std::mutex m_lock;
  std::condition_variable m_changed;
  std::unique_ptr<romtrim::PendingOutput> m_output;  // handed over, not yet finished
  romtrim::Fault m_fault;
  bool m_done = false;  // m_fault is the handed output's
  bool m_busy = false;  // on the batch's side: an output was handed and not waited for
  bool m_ending = false;
  bool m_started = false;
  std::thread m_thread;
};
