#include "cli/Runner.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "cli/Worker.h"

using namespace romtrim;

namespace {

// The results as they come in; slot i is filled by whichever worker took entry i.
struct ResultSlots {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::unique_ptr<ImageResult>> results;
  size_t done = 0;
  size_t idle = 0;                // workers that took their last image
  std::atomic<bool> stop{false};  // emit wants no more: no entry is started after
};

// How often the progress line may change while no image ends.
const auto kTick = std::chrono::milliseconds(100);

void Work(FileSystem& files, const CliOptions& options, const std::vector<InputEntry>& entries,
          std::atomic<size_t>& next, ResultSlots& slots, RunMeter& meter, unsigned self) {
  Worker worker(files, options, &meter.Of(self));
  // After a stop no image is taken: those taken are always a prefix of the entries.
  while (!Cancelled(options.cancel) && !slots.stop) {
    const size_t i = next++;
    if (i >= entries.size()) break;
    meter.Start(self, i);
    auto result = std::make_unique<ImageResult>(worker.Run(entries[i]));
    meter.Finish(self);
    std::lock_guard<std::mutex> hold(slots.lock);
    slots.results[i] = std::move(result);
    ++slots.done;
    slots.changed.notify_one();
  }
  std::lock_guard<std::mutex> hold(slots.lock);
  ++slots.idle;
  slots.changed.notify_one();
}

}  // namespace

void RunInOrder(FileSystem& files, const CliOptions& options, const std::vector<InputEntry>& entries, RunMeter& meter,
                const std::function<bool(const ImageResult&)>& emit, const std::function<void()>& progress) {
  ResultSlots slots;
  slots.results.resize(entries.size());
  std::atomic<size_t> next{0};
  const size_t count = options.jobs < entries.size() ? options.jobs : entries.size();
  std::vector<std::thread> threads;
  for (size_t t = 0; t < count; ++t)
    threads.emplace_back(Work, std::ref(files), std::cref(options), std::cref(entries), std::ref(next), std::ref(slots),
                         std::ref(meter), static_cast<unsigned>(t));
  size_t shownDone = 0;
  std::vector<std::unique_ptr<ImageResult>> ready;
  for (size_t emitted = 0; emitted < entries.size();) {
    std::unique_lock<std::mutex> hold(slots.lock);
    slots.changed.wait_for(hold, kTick,
                           [&] { return slots.results[emitted] || slots.done != shownDone || slots.idle == count; });
    const size_t done = slots.done;
    // Every result ready in order is taken at once: the lock the workers share is
    // held once for them all, not once each.
    ready.clear();
    for (size_t at = emitted; at < entries.size() && slots.results[at]; ++at)
      ready.push_back(std::move(slots.results[at]));
    // Every worker stopped, and this entry was never taken: a stop, and the rest untaken too.
    if (ready.empty() && done == shownDone && slots.idle == count) break;
    hold.unlock();
    bool wanted = true;
    for (size_t r = 0; r < ready.size() && wanted; ++r) {
      wanted = emit(*ready[r]);
      if (wanted) ++emitted;
    }
    if (!wanted) {
      slots.stop = true;
      break;
    }
    shownDone = done;
    progress();
  }
  for (std::thread& thread : threads) thread.join();
}
