#pragma once
// Runs the built romtrim as a process, its output caught in files, and reads what it
// printed back.
#include <sys/types.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

struct CliRun {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
  // stdout as JSON Lines; a line that is not JSON fails the calling test.
  std::vector<nlohmann::json> Lines() const;
  std::vector<std::string> OutLines() const;
};

// What the process gets for its stdout: a file the run reads back, or what a test made.
struct CliStdout {
  int fd = -1;             // >= 0: this descriptor (a pipe, /dev/full); -1: a file read back into out
  bool closed = false;     // no stdout at all
  bool stderrToo = false;  // stderr goes where stdout goes: out holds both, as written
};

// args after the program name; the process starts in folder. A run that takes longer
// than seconds is killed (status -1), so that a hang fails the test instead of the suite.
CliRun RunRomtrim(const std::vector<std::string>& args, const std::string& folder, CliStdout stdoutTo = {},
                  int seconds = 120);
// The same in a process whose address space is held to addressSpace bytes and whose
// threads' stacks take stack bytes each (glibc sizes them by RLIMIT_STACK): a thread
// that cannot be made, for sure, where a run starts several.
CliRun RunRomtrimWithin(const std::vector<std::string>& args, const std::string& folder, size_t addressSpace,
                        size_t stack);
// How a run that was sent a signal went.
struct CliStop {
  bool ready = false;  // ready() held before the signal (else it was sent at the time limit)
  double seconds = 0;  // from the signal to the exit
};
// The same, but once ready(pid) holds (asked every millisecond, for at most 30 s) the
// run is sent signalNumber; then it is waited for as above.
CliRun RunRomtrimAndSignal(const std::vector<std::string>& args, const std::string& folder,
                           const std::function<bool(pid_t)>& ready, int signalNumber, CliStop& stop);
// The process pid has path open (it is reading it): a run is caught at work.
bool HoldsOpen(pid_t pid, const std::string& path);

// The environment variable name set to value (the runs started meanwhile see it) for
// the life of this object; then it is as it was, unset where it was.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  bool m_was = false;
  std::string m_value;
};

// Why no terminal can be made here (a chroot without /dev/pts), or "" when one can.
std::string NoTerminal();
// The same with stdin, stdout and stderr on a new terminal (stdout then holds all); a
// terminal that cannot be made fails the calling test with NoTerminal().
CliRun RunRomtrimOnTerminal(const std::vector<std::string>& args, const std::string& folder);
