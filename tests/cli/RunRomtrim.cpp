/*
 * Runs romtrim in a child process and gathers its exit status and output. A runner forks, the
 * child sets up its descriptors and goes into Exec, and the parent waits and then reads the output
 * back from temporary files. The terminal run instead reads until the terminal ends and waits
 * afterwards. A global test environment sets the cache folder, which the children inherit.
 */
#include "RunRomtrim.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "support/Scratch.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

[[noreturn]] void Exec(const std::vector<std::string>& args, const std::string& folder) {
  // romtrim as a user starts it: a test run as a background job of a script inherits
  // SIGINT ignored (and romtrim keeps ignoring what it was started ignoring), or a mask.
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(number, SIG_DFL);
  // The signal mask and ignored signals survive execv, so both are reset before it.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(ROMTRIM_BIN));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  if (chdir(folder.c_str()) == 0) execv(ROMTRIM_BIN, argv.data());
  // Reached only when chdir or execv failed. _exit skips the exit handlers and unflushed stdio
  // buffers copied from the test process, which exit would run and write a second time.
  _exit(127);
}

// Returns the exit status, or -1 for a death by signal, a failed wait or a timeout. Negative
// seconds skip the loop and block until the child ends.
int Wait(pid_t child, int seconds = -1) {
  int status = 0;
  for (int waited = 0; seconds >= 0; ++waited) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0) return -1;
    // A poll comes every 10 ms, so seconds = 120 allows 12000 sleeps, a little over two minutes.
    if (waited >= seconds * 100) {
      kill(child, SIGKILL);
      break;
    }
    usleep(10000);
  }
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  // With a limit this is reached only after the kill, so the answer is -1 even if the child exited
  // by itself just before it.
  return seconds >= 0 ? -1 : WEXITSTATUS(status);
}

// Each test process's runs keep their default digest cache in a folder of its own:
// never the user's, and never one that tests run at the same time by ctest share.
class OwnCacheHome : public ::testing::Environment {
 public:
  void SetUp() override {
    m_folder = std::make_unique<ScratchFolder>();
    setenv("XDG_CACHE_HOME", m_folder->path().c_str(), 1);
  }
  void TearDown() override { m_folder.reset(); }

 private:
  // A pointer, so that the folder is made in SetUp and not already when the static initializer
  // below registers the environment.
  std::unique_ptr<ScratchFolder> m_folder;
};

::testing::Environment* const ownCacheHome = ::testing::AddGlobalTestEnvironment(new OwnCacheHome);

// A final newline adds no empty line: "a\nb\n" gives two lines, "a\n\nb" three, and empty text
// none.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

CliRun RunLimited(const std::vector<std::string>& args, const std::string& folder, CliStdout stdoutTo, int seconds,
                  const std::function<void()>& limit) {
  // Files rather than pipes: the child cannot block on a full pipe, so the parent may wait first
  // and read afterwards.
  char outName[] = "/tmp/romtrim-out.XXXXXX";
  char errName[] = "/tmp/romtrim-err.XXXXXX";
  const int out = mkstemp(outName);
  const int err = mkstemp(errName);
  CliRun run;
  const pid_t child = fork();
  if (child == 0) {
    if (stdoutTo.closed)
      close(1);
    else
      dup2(stdoutTo.fd >= 0 ? stdoutTo.fd : out, 1);
    // Must follow the set-up of descriptor 1, since stderrToo copies whatever that has become.
    dup2(stdoutTo.stderrToo ? 1 : err, 2);
    // Runs in the child only, after the fork, so a limit it sets never touches the test process.
    if (limit) limit();
    Exec(args, folder);
  }
  close(out);
  close(err);
  run.status = child > 0 ? Wait(child, seconds) : -1;
  run.out = Slurp(outName);
  run.err = Slurp(errName);
  unlink(outName);
  unlink(errName);
  return run;
}

}  // namespace

std::vector<nlohmann::json> CliRun::Lines() const {
  std::vector<nlohmann::json> lines;
  for (const std::string& line : OutLines()) {
    // The false makes a bad line a discarded value instead of an exception; it is still added, so
    // indexes match OutLines().
    nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
    EXPECT_FALSE(value.is_discarded()) << "not JSON: " << line;
    lines.push_back(value);
  }
  return lines;
}

std::vector<std::string> CliRun::OutLines() const { return SplitLines(out); }

CliRun RunRomtrim(const std::vector<std::string>& args, const std::string& folder, CliStdout stdoutTo, int seconds) {
  return RunLimited(args, folder, stdoutTo, seconds, nullptr);
}

CliRun RunRomtrimWithin(const std::vector<std::string>& args, const std::string& folder, size_t addressSpace,
                        size_t stack) {
  return RunLimited(args, folder, {}, 120, [&] {
    const rlimit space{addressSpace, addressSpace}, stacks{stack, stack};
    // Limits set here carry over through execv. Status 126 marks a limit that could not be set,
    // apart from Exec's 127.
    if (setrlimit(RLIMIT_STACK, &stacks) != 0 || setrlimit(RLIMIT_AS, &space) != 0) _exit(126);
  });
}

CliRun RunRomtrimAndSignal(const std::vector<std::string>& args, const std::string& folder,
                           const std::function<bool(pid_t)>& ready, int signalNumber, CliStop& stop) {
  char outName[] = "/tmp/romtrim-out.XXXXXX";
  char errName[] = "/tmp/romtrim-err.XXXXXX";
  const int out = mkstemp(outName);
  const int err = mkstemp(errName);
  CliRun run;
  const pid_t child = fork();
  if (child == 0) {
    dup2(out, 1);
    dup2(err, 2);
    Exec(args, folder);
  }
  close(out);
  close(err);
  if (child > 0) {
    using Clock = std::chrono::steady_clock;
    // A child that exits early stays a zombie until Wait reaps it, so its pid cannot pass to
    // another process before the kill below.
    for (int waited = 0; waited < 30000 && !(stop.ready = ready(child)); ++waited) usleep(1000);
    const Clock::time_point sent = Clock::now();
    kill(child, signalNumber);
    run.status = Wait(child, 60);
    // Wait polls every 10 ms, so the time measured can exceed the real one by about that much.
    stop.seconds = std::chrono::duration<double>(Clock::now() - sent).count();
  }
  run.out = Slurp(outName);
  run.err = Slurp(errName);
  unlink(outName);
  unlink(errName);
  return run;
}

std::string NoTerminal() {
  int controller = -1;
  int terminal = -1;
  if (openpty(&controller, &terminal, nullptr, nullptr, nullptr) == 0) {
    close(controller);
    close(terminal);
    return "";
  }
  return std::string("no terminal can be made here (openpty: ") + std::strerror(errno) +
         "): /dev/ptmx and a devpts file system on /dev/pts are needed";
}

CliRun RunRomtrimOnTerminal(const std::vector<std::string>& args, const std::string& folder) {
  CliRun run;
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) Exec(args, folder);
  if (child < 0) {
    ADD_FAILURE() << NoTerminal();
    return run;
  }
  char buffer[4096];
  // The output is drained before the wait, as a child that fills the terminal's buffer would
  // block. Once the child's side is closed, read fails on Linux, which ends the loop.
  for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) run.out.append(buffer, got);
  close(terminal);
  run.status = Wait(child);
  return run;
}

bool HoldsOpen(pid_t pid, const std::string& path) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(fds.c_str());
  if (!dir) return false;
  bool held = false;
  char target[4096];
  for (dirent* entry; !held && (entry = readdir(dir));) {
    const ssize_t length = readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    // The links in /proc hold absolute, resolved paths, so path must be one too; "." and ".." are
    // not links and cannot match.
    held = length > 0 && std::string(target, static_cast<size_t>(length)) == path;
  }
  closedir(dir);
  return held;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : m_name(name) {
  // The old value is copied because setenv may invalidate getenv's pointer. m_was tells a variable
  // set to "" from one that was unset.
  if (const char* was = std::getenv(name)) {
    m_was = true;
    m_value = was;
  }
  setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (m_was)
    setenv(m_name.c_str(), m_value.c_str(), 1);
  else
    unsetenv(m_name.c_str());
}
