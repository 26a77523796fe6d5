#include "cli/run/Runner.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "cli/run/Worker.h"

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

// Where each entry's unit of work ends: an archive's entries are one unit, read by one
// worker from one opening of the archive; any other entry is a unit of its own.
std::vector<size_t> UnitEnds(const std::vector<InputEntry>& entries) {
  std::vector<size_t> ends(entries.size());
  for (size_t i = entries.size(); i-- > 0;) {
    const bool sameArchive = i + 1 < entries.size() && !entries[i].archive.empty() &&
                             entries[i + 1].archive == entries[i].archive && entries[i + 1].group == entries[i].group;
    ends[i] = sameArchive ? ends[i + 1] : i + 1;
  }
  return ends;
}

// The result's report lines are made here, on the worker's thread; where they could not
// be (an allocation), the run's own thread makes them as it prints.
void Record(ResultSlots& slots, size_t i, ImageResult result, const std::function<void(ImageResult&)>& prepare) {
  try {
    prepare(result);
  } catch (const std::exception&) {
    result.lines = ReportLines();
  }
  auto held = std::make_unique<ImageResult>(std::move(result));
  std::lock_guard<std::mutex> hold(slots.lock);
  slots.results[i] = std::move(held);
  ++slots.done;
  slots.changed.notify_one();
}

void Work(FileSystem& files, const CliOptions& options, const std::vector<InputEntry>& entries,
          const std::vector<size_t>& ends, std::atomic<size_t>& next, ResultSlots& slots, RunMeter& meter,
          const std::function<void(ImageResult&)>& prepare, unsigned self) {
  Worker worker(files, options, &meter.Of(self));
  // After a stop no image is taken: those taken are always a prefix of the entries.
  while (!Cancelled(options.cancel) && !slots.stop) {
    size_t i = next.load();
    while (i < entries.size() && !next.compare_exchange_weak(i, ends[i])) {
    }
    if (i >= entries.size()) break;
    if (entries[i].archive.empty()) {
      meter.Start(self, i);
      ImageResult result = worker.Run(entries[i]);
      meter.Finish(self);
      Record(slots, i, std::move(result), prepare);
      continue;
    }
    worker.RunArchive(
        entries, i, ends[i],
        [&](size_t k) {
          if (Cancelled(options.cancel) || slots.stop) return false;
          meter.Start(self, k);
          return true;
        },
        [&](size_t k, ImageResult result) {
          meter.Finish(self);
          Record(slots, k, std::move(result), prepare);
        });
  }
  std::lock_guard<std::mutex> hold(slots.lock);
  ++slots.idle;
  slots.changed.notify_one();
}

// Hands the results to emit in input order as they come, until every entry is emitted,
// the workers all stopped, or the reader wants no more.
void EmitInOrder(const std::vector<InputEntry>& entries, ResultSlots& slots, size_t count,
                 const std::function<void(size_t, const ImageResult&)>& emit, const std::function<bool()>& delivered,
                 const std::function<void()>& progress, const std::function<std::vector<bool>()>& leftOut) {
  std::vector<bool> left;
  if (leftOut) left = leftOut();
  left.resize(entries.size(), false);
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
    for (size_t r = 0; r < ready.size(); ++r)
      if (!left[emitted + r]) emit(emitted + r, *ready[r]);
    emitted += ready.size();
    if (!ready.empty() && !delivered()) {
      slots.stop = true;
      break;
    }
    shownDone = done;
    progress();
  }
}

}  // namespace

void RunInOrder(FileSystem& files, const CliOptions& options, const std::vector<InputEntry>& entries, RunMeter& meter,
                const std::function<void(ImageResult&)>& prepare,
                const std::function<void(size_t, const ImageResult&)>& emit, const std::function<bool()>& delivered,
                const std::function<void()>& progress, const std::function<std::vector<bool>()>& leftOut) {
  ResultSlots slots;
  slots.results.resize(entries.size());
  std::atomic<size_t> next{0};
  const std::vector<size_t> ends = UnitEnds(entries);
  const size_t count = options.jobs < entries.size() ? options.jobs : entries.size();
  std::vector<std::thread> threads;
  // Whatever throws on this thread (a thread that cannot be made, a line that cannot be
  // emitted, the progress) stops the workers after the images they hold, their working
  // files settled, before the caller is told: no thread is left running to terminate.
  try {
    threads.reserve(count);
    for (size_t t = 0; t < count; ++t) {
      try {
        threads.emplace_back(Work, std::ref(files), std::cref(options), std::cref(entries), std::cref(ends),
                             std::ref(next), std::ref(slots), std::ref(meter), std::cref(prepare),
                             static_cast<unsigned>(t));
      } catch (const std::system_error& failed) {
        throw std::system_error(failed.code(), "a worker thread could not be started");
      }
    }
    EmitInOrder(entries, slots, count, emit, delivered, progress, leftOut);
  } catch (...) {
    slots.stop = true;
    for (std::thread& thread : threads) thread.join();
    throw;
  }
  for (std::thread& thread : threads) thread.join();
}