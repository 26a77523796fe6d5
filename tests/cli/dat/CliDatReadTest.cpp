// How romtrim reads its DATs, run as a process: a FIFO or a device never hangs the
// run, a pipe named is read to its end within a bound, a stop is honoured from the
// start (before any image, nothing is told but the stop), and the DATs of one run are
// bounded together.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "CliImages.h"
#include "RunRomtrim.h"
#include "support/Scratch.h"

namespace {

const char* const kDat = "clrmamepro ( name Piped )\ngame ( name g rom ( name g.nds size 4096 crc 00000000 ) )\n";
const char* const kStopped = "romtrim: interrupted: no image was started\n";

bool WriteText(const std::string& path, const std::string& text) {
  return WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

// The process's resident memory, in bytes (0 once it is gone).
uint64_t Resident(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// Writes to the FIFO at path from a thread of its own, once a reader has opened it:
// text, then (endless) spaces until the reader goes or stop is set.
class FifoWriter {
 public:
  FifoWriter(const std::string& path, std::string text, bool endless)
      : m_thread([this, path, text, endless] { Write(path, text, endless); }) {}
  ~FifoWriter() {
    m_stop = true;
    m_thread.join();
  }

 private:
  void Write(const std::string& path, const std::string& text, bool endless) {
    int fd = -1;
    while (!m_stop && (fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO)
      usleep(1000);  // no reader yet
    if (fd < 0) return;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    signal(SIGPIPE, SIG_IGN);  // a reader that went is a failed write
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const std::string spaces(1u << 16, ' ');
    while (ok && endless && !m_stop) ok = write(fd, spaces.data(), spaces.size()) > 0;
    close(fd);
  }

  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

class CliDatRead : public ::testing::Test {
 protected:
  ScratchFolder dir;

  void SetUp() override {
    ASSERT_TRUE(WriteFileBytes(dir / "a.nds", DsImage(0x1000, 0x1000)));
    ASSERT_TRUE(WriteText(dir / "ok.dat", kDat));
    ASSERT_EQ(mkdir((dir / "none").c_str(), 0755), 0);
  }
};

// A FIFO by a DAT's name below --dat DIR is skipped, as a walk skips what it cannot
// take; a device named is refused at once. Neither is waited on (a hang is killed at
// the time limit and fails).
TEST_F(CliDatRead, NoFifoOrDeviceInTheWayHangsTheRun) {
  ASSERT_EQ(mkdir((dir / "dats").c_str(), 0755), 0);
  ASSERT_TRUE(WriteText(dir / "dats/ok.dat", kDat));
  for (const char* fifo : {"dats/fifo.dat", "dats/pack.zip"}) ASSERT_EQ(mkfifo((dir / fifo).c_str(), 0644), 0);
  const struct {
    const char* dat;
    int status;
    std::string err;
  } cases[] = {
      {"dats", 1,
       "romtrim: dats/fifo.dat: skipped: not a regular file\nromtrim: dats/pack.zip: skipped: not a regular file\n"},
      {"/dev/zero", 2, "romtrim: /dev/zero: the DAT could not be read: it is neither a regular file nor a pipe\n"},
      {"/dev/null", 2, "romtrim: /dev/null: the DAT could not be read: it is neither a regular file nor a pipe\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dat);
    const CliRun run = RunRomtrim({"verify", "--dat", c.dat, "a.nds"}, dir.path(), {}, 20);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    if (c.status == 1) {
      EXPECT_NE(run.out.find("DAT: Piped: 1 game\n"), std::string::npos) << run.out;
    }
  }
  // -q: the skipped are not told.
  const CliRun quiet = RunRomtrim({"verify", "-q", "--dat", "dats", "a.nds"}, dir.path(), {}, 20);
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.err, "");
}

// A FIFO named as the DAT is read as a shell's <(zcat set.dat.gz) is: to its writer's
// end, however late the writer comes; one that never ends is refused at the bound of
// one DAT, with nothing written.
TEST_F(CliDatRead, APipeNamedIsReadToItsEndWithinABound) {
  const std::string fifo = dir / "piped.dat";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  {
    FifoWriter writer(fifo, kDat, false);
    const CliRun run = RunRomtrim({"verify", "--dat", "piped.dat", "a.nds"}, dir.path(), {}, 60);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("DAT: Piped: 1 game\n"), std::string::npos) << run.out;
  }
  {
    FifoWriter writer(fifo, kDat, true);
    const CliRun run = RunRomtrim({"verify", "--dat", "piped.dat", "a.nds"}, dir.path(), {}, 60);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "romtrim: piped.dat: the DAT could not be read: it is larger than 256 MiB\n");
    EXPECT_EQ(run.out, "");
  }
}

struct StopCase {
  const char* name;
  int signalNumber;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class CliDatStop : public CliDatRead, public ::testing::WithParamInterface<StopCase> {
 protected:
  // A run stopped once ready holds: it ends at once with the stop's status, and tells
  // no summary of images it never looked at.
  void ExpectStopped(const std::vector<std::string>& args, const std::function<bool(pid_t)>& ready) {
    CliStop stop;
    const CliRun run = RunRomtrimAndSignal(args, dir.path(), ready, GetParam().signalNumber, stop);
    ASSERT_TRUE(stop.ready) << "the moment to stop was never seen";
    EXPECT_EQ(run.status, GetParam().signalNumber == SIGINT ? 130 : 143) << run.err;
    EXPECT_EQ(run.err, kStopped);
    EXPECT_EQ(run.out, "");
    EXPECT_LT(stop.seconds, 10.0);
    std::printf("[ %s ] stopped in %.3f s\n", GetParam().name, stop.seconds);
  }
};

// A FIFO named as the DAT whose writer never comes, and one whose writer never ends.
TEST_P(CliDatStop, WhileAPipeIsWaitedOn) {
  const std::string fifo = dir / "piped.dat";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const auto reading = [&](pid_t pid) { return HoldsOpen(pid, fifo); };
  ExpectStopped({"verify", "--dat", "piped.dat", "a.nds"}, reading);
  FifoWriter writer(fifo, kDat, true);
  ExpectStopped({"verify", "--dat", "piped.dat", "a.nds"}, reading);
}

// The largest DAT the run takes (4,194,304 roms: seconds to load), stopped once its
// text is in memory: wherever the stop finds the run (its parse, the index, the walk
// of an empty folder), no image was started and none is told.
TEST_P(CliDatStop, WhileTheLargestDatIsLoaded) {
  {
    std::ofstream big(dir / "big.dat");
    big << "clrmamepro ( name Big )\n";
    char line[96];
    for (unsigned i = 0; i < 1u << 22; ++i) {
      const int length = std::snprintf(line, sizeof line, "game ( name g%x rom ( size %u crc %08x ) )\n", i,
                                       1 + i % 4096, i * 2654435761u);
      big.write(line, length);
    }
    ASSERT_TRUE(big.good());
  }
  ExpectStopped({"verify", "--no-cache", "--dat", "big.dat", "none"},
                [](pid_t pid) { return Resident(pid) > (400u << 20); });
}

INSTANTIATE_TEST_SUITE_P(Stops, CliDatStop, ::testing::Values(StopCase{"ctrl-c", SIGINT}, StopCase{"term", SIGTERM}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// The DATs of one run are bounded together: 4,194,304 roms and 1 GiB of text, each
// DAT within its own bound. Past either, the run fails at once, nothing read past it.
TEST_F(CliDatRead, TheDatsOfARunAreBoundedTogether) {
  {
    std::ofstream half(dir / "half.dat");
    half << "clrmamepro ( name Half )\n";
    char line[96];
    for (unsigned i = 0; i < 1u << 21; ++i) {
      const int length = std::snprintf(line, sizeof line, "game ( name g%x rom ( size %u crc %08x ) )\n", i,
                                       1 + i % 4096, i * 2654435761u);
      half.write(line, length);
    }
    ASSERT_TRUE(half.good());
  }
  ASSERT_EQ(link((dir / "half.dat").c_str(), (dir / "again.dat").c_str()), 0);
  // Text DATs of 250 MiB each (a hole: no disk), five of them past the run's bound.
  for (const char* name : {"b1.dat", "b2.dat", "b3.dat", "b4.dat", "b5.dat"}) {
    ASSERT_TRUE(WriteText(dir / name, ""));
    ASSERT_EQ(truncate((dir / name).c_str(), 250 << 20), 0);
  }
  const struct {
    std::vector<std::string> dats;
    std::string err;
  } cases[] = {
      // The second copy's last rom, then one more DAT's first.
      {{"half.dat", "again.dat"}, ""},
      {{"half.dat", "again.dat", "ok.dat"}, "romtrim: ok.dat:2:15: the DATs hold more than 4194304 roms\n"},
      {{"b1.dat", "b2.dat", "b3.dat", "b4.dat", "b5.dat"}, "romtrim: b5.dat: the DATs hold more than 1024 MiB\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"verify", "--no-cache"};
    for (const std::string& dat : c.dats) args.insert(args.end(), {"--dat", dat});
    args.push_back("a.nds");
    SCOPED_TRACE(args[3]);
    const CliRun run = RunRomtrim(args, dir.path(), {}, 120);
    EXPECT_EQ(run.status, c.err.empty() ? 1 : 2);
    EXPECT_EQ(run.err, c.err);
    if (!c.err.empty()) {
      EXPECT_EQ(run.out, "");
    }
  }
}

// A game's roms are held until it closes, and each keeps its game's name: a DAT of
// one game of very many roms, or of a long name over many roms, is refused at once,
// not after gigabytes of copies (--missing keeps the games too).
TEST_F(CliDatRead, AGameOverManyRomsCostsNoMoreThanItsBound) {
  const std::string rom = "rom ( size 1 crc 00000000 )\n";
  std::string exact = "clrmamepro ( name Many )\ngame ( name g\n";
  for (unsigned i = 0; i < 1u << 16; ++i) exact += rom;
  ASSERT_TRUE(WriteText(dir / "exact.dat", exact + ")\n"));
  ASSERT_TRUE(WriteText(dir / "many.dat", exact + rom + ")\n"));
  // A name of 64 KiB over 16,400 roms: a GiB of copies from 700 KB of XML.
  std::string xml = "<?xml version=\"1.0\"?>\n<datafile>\n<game name=\"" + std::string(64u << 10, 'n') + "\">\n";
  for (unsigned i = 0; i < 16400; ++i) xml += "<rom size=\"1\" crc=\"" + std::to_string(10000000 + i) + "\"/>\n";
  ASSERT_TRUE(WriteText(dir / "long.xml", xml + "</game>\n</datafile>\n"));
  const struct {
    const char* dat;
    std::string err;  // its start and end
    std::string errEnd;
  } cases[] = {
      {"exact.dat", "", ""},
      {"many.dat", "romtrim: many.dat:65539:1: a game lists more than 65536 roms\n", ""},
      {"long.xml", "romtrim: long.xml:", ": the DATs hold more than 1024 MiB\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dat);
    const CliRun run = RunRomtrim({"verify", "--no-cache", "--missing", "--dat", c.dat, "a.nds"}, dir.path(), {}, 120);
    EXPECT_EQ(run.status, c.err.empty() ? 1 : 2);
    if (c.errEnd.empty()) {
      EXPECT_EQ(run.err, c.err);
    } else {
      EXPECT_EQ(run.err.compare(0, c.err.size(), c.err), 0) << run.err;
      EXPECT_TRUE(run.err.size() > c.errEnd.size() &&
                  run.err.compare(run.err.size() - c.errEnd.size(), c.errEnd.size(), c.errEnd) == 0)
          << run.err;
    }
  }
}

// What a DAT holds may be told in its fault (a word that stands alone): a control
// character in it is shown escaped, never sent to the terminal.
TEST_F(CliDatRead, AFaultInADatIsShownSafely) {
  ASSERT_TRUE(WriteText(dir / "esc.dat", "clrmamepro ( name x )\n\x1b[2J\x07\n"));
  const CliRun run = RunRomtrim({"verify", "--no-cache", "--dat", "esc.dat", "a.nds"}, dir.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "romtrim: esc.dat:2:1: \"\\x1B[2J\\x07\" has no value\n");
}

}  // namespace
