#include "batch/OutputFinisher.h"

#include <system_error>
#include <utility>

using namespace romtrim;

OutputFinisher::~OutputFinisher() {
  if (!m_started) return;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_ending = true;
  }
  m_changed.notify_all();
  m_thread.join();  // the thread finishes what it holds before it ends
}

void OutputFinisher::Start(std::unique_ptr<PendingOutput> output) {
  m_busy = true;
  if (!m_started) {
    try {
      m_thread = std::thread([this] { Run(); });
      m_started = true;
    } catch (const std::system_error&) {
      // No second thread: the output is finished here, as a trim in one go finishes it.
      OutputDone done;
      m_fault = output->Finish(done);
      m_done = true;
      return;
    }
  }
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_output = std::move(output);
    m_done = false;
  }
  m_changed.notify_all();
}

Fault OutputFinisher::Wait() {
  if (!m_busy) return Fault();
  std::unique_lock<std::mutex> hold(m_lock);
  m_changed.wait(hold, [this] { return m_done; });
  m_busy = false;
  m_done = false;
  return m_fault;
}

void OutputFinisher::Run() {
  std::unique_lock<std::mutex> hold(m_lock);
  for (;;) {
    m_changed.wait(hold, [this] { return m_output != nullptr || m_ending; });
    if (!m_output) return;  // ending, nothing in hand
    std::unique_ptr<PendingOutput> output = std::move(m_output);
    hold.unlock();
    OutputDone done;
    const Fault fault = output->Finish(done);
    output.reset();  // its working file, if not moved, is gone before the fault is told
    hold.lock();
    m_fault = fault;
    m_done = true;
    m_changed.notify_all();
  }
}
