// The digest cache tells why it is not used on the thread that prints, after flushing
// stdout: a reader that does not take stdout stops that thread alone, never the workers
// asking the cache meanwhile. In one process: stdout is a pipe made full, and the
// printing thread is seen blocked in its write before a worker asks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "cache/DigestCache.h"

namespace {

// The system call the thread tid is in, as /proc tells it (-1: running, or unknown).
long SystemCallOf(pid_t tid) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long call = -1;
  if (!(file >> call)) return -1;
  return call;
}

TEST(CacheTell, AStalledReaderStopsThePrintingThreadAlone) {
  std::string line;
  if (!std::getline(std::ifstream("/proc/self/syscall"), line) || line.empty())
    GTEST_SKIP() << "/proc tells no thread's system call here";
  DigestCache cache;
  ASSERT_TRUE(cache.Open("").Failed());  // not used: its reason waits for Tell

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
  const std::string block(4096, 'x');
  while (write(ends[1], block.data(), block.size()) > 0) {
  }
  ASSERT_EQ(fcntl(ends[1], F_SETFL, 0), 0);
  std::fflush(stdout);
  const int saved = dup(1);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(dup2(ends[1], 1), 1);
  std::fputs("a line the reader has not taken", stdout);  // waits in stdout's buffer

  std::promise<pid_t> printer;
  std::thread telling([&] {
    printer.set_value(static_cast<pid_t>(syscall(SYS_gettid)));
    cache.Tell();  // flushes stdout first: blocked on the full pipe
  });
  const pid_t tid = printer.get_future().get();
  bool blocked = false;
  for (int i = 0; i < 30000 && !blocked; ++i) {
    blocked = SystemCallOf(tid) == SYS_write;
    if (!blocked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::future<void> asked = std::async(std::launch::async, [&] {
    romtrim::FileStamp stamp;
    std::vector<romtrim::KnownDigest> known;
    bool settled = false;
    cache.Recall("game.nds", stamp, known, settled);
  });
  const bool answered = asked.wait_for(std::chrono::seconds(30)) == std::future_status::ready;

  // The reader comes back: the printing thread goes on.
  std::thread reading([&] {
    char buffer[4096];
    while (read(ends[0], buffer, sizeof buffer) > 0) {
    }
  });
  telling.join();
  asked.get();
  dup2(saved, 1);
  close(saved);
  close(ends[1]);
  reading.join();
  close(ends[0]);
  ASSERT_TRUE(blocked) << "the printing thread was never seen in its write";
  EXPECT_TRUE(answered) << "a worker's question waited for stdout";
}

}  // namespace
