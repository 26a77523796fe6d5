// A batch whose worker runs out of memory: the batch still ends, and the user is told.
// This executable replaces operator new so that one allocation fails when asked to.
#include <gtest/gtest.h>

#include <atomic>
#include <new>

#include "batch/BatchRunner.h"
#include "support/BatchDriver.h"
#include "support/TestFiles.h"

namespace {

std::atomic<DWORD> g_testThread{0};
// Armed: the next allocation made by any other thread fails, once.
std::atomic<bool> g_failNextForeignAllocation{false};

bool FailThisAllocation() {
  if (!g_failNextForeignAllocation.load() || GetCurrentThreadId() == g_testThread.load()) return false;
  return g_failNextForeignAllocation.exchange(false);
}

}  // namespace

void* operator new(size_t size) {
  if (FailThisAllocation()) throw std::bad_alloc();
  if (void* block = HeapAlloc(GetProcessHeap(), 0, size ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}
void operator delete(void* block, size_t) noexcept { operator delete(block); }

namespace {

// The first thing a worker allocates is the kit's record of its thread; the box
// watcher allocates nothing until it has found a box, so the worker's is the one
// that fails.
TEST(BatchFailure, AWorkerOutOfMemoryEndsTheBatchWithAnErrorBox) {
  ScratchFolder dir;
  BatchDriver driver;
  ASSERT_TRUE(driver.ok()) << "error " << driver.error();
  Bytes image = Pattern(2048, 3);
  image.insert(image.end(), 3072, 0xFF);
  const std::string input = dir / "game.gba", output = dir / "game_Trim.gba";
  ASSERT_TRUE(WriteFileBytes(input, image));
  ClearJobs();
  AddJob(input, output, RomKind::Gba);

  g_testThread = GetCurrentThreadId();
  g_failNextForeignAllocation = true;
  const BatchRun failed = driver.Run(20000);
  EXPECT_FALSE(g_failNextForeignAllocation.exchange(false)) << "the worker allocated nothing";
  ASSERT_TRUE(failed.started);
  EXPECT_FALSE(failed.timedOut) << "the batch never ended";
  EXPECT_EQ(failed.endedMessages, 1);
  EXPECT_FALSE(IsTrimBatchRunning());
  ASSERT_EQ(failed.boxes.size(), 1u);
  EXPECT_EQ(failed.boxes[0].caption, "Error");
  EXPECT_EQ(failed.boxes[0].text, "The batch stopped early: there was not enough memory to go on.");
  EXPECT_FALSE(PathExists(output)) << "no job ran after the failure";

  // Trim Rom works again, on the same table.
  const BatchRun again = driver.Run(20000);
  EXPECT_TRUE(again.Ended());
  EXPECT_EQ(again.Text(), "Trim OK !");
  Bytes written;
  EXPECT_TRUE(ReadFileBytes(output, written));
  EXPECT_EQ(written, Bytes(image.begin(), image.begin() + 2048));
  ClearJobs();
}

}  // namespace
