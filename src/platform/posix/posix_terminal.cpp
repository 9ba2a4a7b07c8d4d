// The POSIX terminal back end: raw mode through termios, input through
// poll(2) and read(2), output in whole writes, the window size through
// TIOCGWINSZ, and the signal handling that gives the terminal back.
//
// What the signal handlers need lives in one static record, prepared before
// any handler can run: the saved and raw modes, a fixed byte string that
// resets the terminal and the bytes that park the cursor below the text
// shown (given anew at each present). A handler only writes those bytes,
// calls tcsetattr and fcntl, sets flags and writes a byte to the wake-up
// pipe, all async-signal-safe; it never waits long on a terminal that has
// stopped reading.
//
// Standard error, while the program holds the terminal, goes to /dev/null
// when it is that terminal: a library's message (the sound server's client
// library writes its own to fd 2) would land in the middle of the screen,
// where the presenter never repaints it. It is the terminal again whenever
// the terminal is given back, so that what the program itself says on its
// way out reaches the player.
//
// The wake-up pipe (the self-pipe trick): a handler that has something for
// the program to do writes a byte to it, and read() waits on it beside the
// terminal, so that the wait ends whichever thread the signal landed on and
// even when it lands just before the wait begins.
#include "platform/posix/posix_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <string>
#include <string_view>

#include "console/screen/terminal.h"
#include "console/screen/terminal_modes.h"
#include "platform/posix/running_clock.h"
#include "platform/posix/signal_mask.h"
#include "platform/posix/signal_stack.h"

namespace platform {

namespace {

// Every signal whose default action ends the process and that a handler
// may catch: each puts the terminal back, then ends the process as it
// would have. The faults among them run their handler on the alternate
// stack, so that a stack overflow can still give the terminal back.
constexpr int deathSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGABRT, SIGUSR1, SIGUSR2,   SIGPIPE,
    SIGALRM,   SIGXCPU, SIGXFSZ, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT, SIGSYS,
    SIGVTALRM, SIGTRAP, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
};

// The signals the terminal itself raises, from its keys and its hang-up. A
// parent that started the program with one of them ignored meant it so (as
// nohup does with SIGHUP, and a shell without job control with SIGINT and
// SIGQUIT for a background command): those stay ignored.
constexpr int terminalSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTSTP};

// The status of a start without a terminal, and of an end by a hang-up
// while SIGHUP is ignored: the terminal is gone then.
constexpr int noTerminalStatus = 1;

// The same for each real-time signal, whose numbers the C library knows
// only at run time.
template <typename Action>
void forEachDeathSignal(Action action) {
  for (const int signal : deathSignals) action(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) action(signal);
}

// How long the signal path may wait on a terminal that takes its bytes
// slowly; one that takes none gets what fits, and the process ends anyway.
constexpr std::int64_t signalWriteNanoseconds = 100'000'000;

// CAN ends any sequence the program was cut off in the middle of, so that
// the reset that follows is read as a sequence of its own.
constexpr char cancelSequence = '\x18';

// The most one read takes: what the terminal driver holds at most (its
// own buffer is 4 KB). A flood of input comes to the program a piece at a
// time, each decoded and taken before the next is read, so that the piece
// stays in the processor's cache while the terminal fills again.
constexpr std::size_t readBytes = 4096;

struct Shared {
  // Colours back to the terminal's own and every mode the program changes
  // put back (console::terminalReset), prepared before any handler can run.
  std::array<char, 128> reset{};
  std::size_t resetLength = 0;
  // The end position (Terminal::setEndPosition), in two buffers: a new one
  // is written into the one not in use, then `parkInUse` switches to it, so
  // that a handler always reads a whole one and no signal is ever blocked.
  std::array<std::array<char, 16>, 2> park{};
  std::array<std::size_t, 2> parkLength{};
  volatile sig_atomic_t parkInUse = 0;
  termios saved{};
  termios raw{};
  volatile sig_atomic_t active = 0;   // raw mode is ours to undo
  volatile sig_atomic_t touched = 0;  // something has been written
  volatile sig_atomic_t repaint = 0;  // the screen must be painted anew
  volatile sig_atomic_t resized = 1;  // the size must be read again
  bool hangUpIgnored = false;         // SIGHUP was ignored at the start
  int wakeRead = -1;                  // the wake-up pipe, both ends non-blocking
  int wakeWrite = -1;
  int standardError = -1;  // a copy of fd 2 while it is held, else -1
  int nowhere = -1;        // /dev/null, where fd 2 points while held
};

Shared shared;

void writeAll(const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{.fd = STDOUT_FILENO, .events = POLLOUT, .revents = 0};
        ::poll(&p, 1, 100);
        continue;
      }
      return;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

// In 64 bits: a 32-bit long holds no more than 2.1 s of nanoseconds.
std::int64_t nanosecondsSince(const timespec& start) {
  timespec now{};
  // CLOCK_MONOTONIC always exists and now is writable: this cannot fail.
  (void)::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec - start.tv_sec} * 1'000'000'000 + (now.tv_nsec - start.tv_nsec);
}

// Async-signal-safe, and bounded: the terminal is written without blocking,
// for at most signalWriteNanoseconds all told. The file's flags are shared
// with the shell, so O_NONBLOCK goes off again before the handler ends.
void writeWithoutWaiting(const char* const* parts, const std::size_t* lengths, int count) {
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  if (flags >= 0) ::fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
  timespec start{};
  (void)::clock_gettime(CLOCK_MONOTONIC, &start);
  for (int i = 0; i < count; ++i) {
    const char* bytes = parts[i];
    std::size_t left = lengths[i];
    while (left > 0) {
      const ssize_t n = ::write(STDOUT_FILENO, bytes, left);
      if (n > 0) {
        bytes += n;
        left -= static_cast<std::size_t>(n);
        continue;
      }
      // errno is read before clock_gettime, which may change it.
      const int error = n < 0 ? errno : 0;
      if (error == EINTR) continue;
      const std::int64_t waited = nanosecondsSince(start);
      if (error == EAGAIN && waited < signalWriteNanoseconds) {
        pollfd p{.fd = STDOUT_FILENO, .events = POLLOUT, .revents = 0};
        ::poll(&p, 1, static_cast<int>((signalWriteNanoseconds - waited) / 1'000'000 + 1));
        continue;
      }
      i = count;  // the terminal takes nothing more: give up the rest
      break;
    }
  }
  if (flags >= 0) ::fcntl(STDOUT_FILENO, F_SETFL, flags);
}

// Async-signal-safe: fd 2 to /dev/null, or back to the terminal.
void holdStandardError() {
  if (shared.standardError >= 0) ::dup2(shared.nowhere, STDERR_FILENO);
}

void releaseStandardError() {
  if (shared.standardError >= 0) ::dup2(shared.standardError, STDERR_FILENO);
}

// Takes a copy of fd 2 when it is the terminal the program draws on.
void copyStandardError() {
  struct stat error{};
  struct stat out{};
  if (shared.standardError >= 0 || !::isatty(STDERR_FILENO) ||
      ::fstat(STDERR_FILENO, &error) != 0 || ::fstat(STDOUT_FILENO, &out) != 0 ||
      error.st_rdev != out.st_rdev) {
    return;
  }
  shared.nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (shared.nowhere < 0) return;
  shared.standardError = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (shared.standardError < 0) {
    ::close(shared.nowhere);
    shared.nowhere = -1;
  }
}

// Async-signal-safe: the reset string, the end position, the saved modes
// and standard error.
void giveBackTerminal() {
  if (!shared.active) return;
  releaseStandardError();
  if (shared.touched) {
    const auto park = static_cast<std::size_t>(shared.parkInUse);
    const char* parts[] = {&cancelSequence, shared.reset.data(), shared.park[park].data()};
    const std::size_t lengths[] = {1, shared.resetLength, shared.parkLength[park]};
    writeWithoutWaiting(parts, lengths, 3);
  }
  // TCSAFLUSH also drops input not yet read, so that mouse reports still
  // on their way do not reach the shell.
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &shared.saved);
}

bool isFault(int signal) {
  return std::find(std::begin(faultSignals), std::end(faultSignals), signal) !=
         std::end(faultSignals);
}

void setHandler(int signal, void (*handler)(int)) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | (isFault(signal) ? SA_ONSTACK : 0);
  ::sigaction(signal, &action, nullptr);
}

bool ignored(int signal) {
  struct sigaction current{};
  return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// setHandler, except for a signal from the terminal that is ignored.
void takeSignal(int signal, void (*handler)(int)) {
  const bool fromTerminal = std::find(std::begin(terminalSignals), std::end(terminalSignals),
                                      signal) != std::end(terminalSignals);
  if (fromTerminal && ignored(signal)) return;
  setHandler(signal, handler);
}

void reraise(int signal) {
  setHandler(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  (void)::raise(signal);
}

void onDeathSignal(int signal) {
  giveBackTerminal();
  shared.active = 0;
  reraise(signal);
}

// Async-signal-safe: a full pipe already holds a wake-up.
void wakeTheWait() {
  if (shared.wakeWrite < 0) return;
  const char byte = 0;
  (void)!::write(shared.wakeWrite, &byte, 1);
}

// Continued: raw mode again, and the screen painted anew. TCSANOW keeps
// what was typed since; only the stop flushes.
void resumeAfterStop() {
  if (shared.active) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &shared.raw);
    holdStandardError();
  }
  shared.repaint = 1;
  wakeTheWait();
}

void onStopSignal(int) {
  const int savedErrno = errno;
  runningClock().stopping();
  giveBackTerminal();
  reraise(SIGTSTP);
  runningClock().continued();
  setHandler(SIGTSTP, onStopSignal);
  resumeAfterStop();
  errno = savedErrno;
}

void onContinueSignal(int) {
  const int savedErrno = errno;
  resumeAfterStop();
  errno = savedErrno;
}

void onWindowChange(int) {
  const int savedErrno = errno;
  shared.resized = 1;
  shared.repaint = 1;
  wakeTheWait();
  errno = savedErrno;
}

// Made once for the life of the process; a process that cannot make it
// still runs, its waits ended by input alone.
void openWakePipe() {
  if (shared.wakeRead >= 0) return;
  int ends[2];
  if (::pipe(ends) != 0) return;
  for (const int end : ends) {
    ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    ::fcntl(end, F_SETFD, FD_CLOEXEC);
  }
  shared.wakeRead = ends[0];
  shared.wakeWrite = ends[1];
}

void drainWakePipe() {
  char bytes[64];
  while (::read(shared.wakeRead, bytes, sizeof bytes) > 0) {
  }
}

void onTerminate() {
  giveBackTerminal();
  shared.active = 0;
  std::abort();
}

void atExit() {
  giveBackTerminal();
  shared.active = 0;
}

sigset_t handledSignals() {
  sigset_t set;
  sigemptyset(&set);
  forEachDeathSignal([&set](int signal) { sigaddset(&set, signal); });
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGCONT);
  sigaddset(&set, SIGWINCH);
  return set;
}

// The terminals with quirks, known by what they put in the environment of
// the programs they run. A terminal started from one inherits its variable
// too: Konsole's then sends no request to grow (most terminals ignore it),
// mlterm's switches a mouse mode on again now and then (to no effect).
console::TerminalQuirks quirksOfTerminal(const char* term) {
  console::TerminalQuirks quirks;
  quirks.growsOnRequest = std::getenv("KONSOLE_VERSION") == nullptr;
  quirks.motionStopsAfterKeys =
      std::getenv("MLTERM") != nullptr || (term != nullptr && std::strncmp(term, "mlterm", 6) == 0);
  return quirks;
}

bool localeIsUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }
  (void)std::setlocale(LC_CTYPE, previous.c_str());
  return utf8;
}

}  // namespace

PosixTerminal::PosixTerminal() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO) ||
      ::tcgetattr(STDIN_FILENO, &shared.saved) != 0) {
    static constexpr char message[] =
        "This program needs an interactive terminal of at least 80x25: standard input and "
        "output must be a terminal.\n";
    (void)!::write(STDERR_FILENO, message, sizeof message - 1);
    std::_Exit(noTerminalStatus);
  }
  utf8_ = localeIsUtf8();
  const char* term = std::getenv("TERM");
  canReportMouse_ = term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
  quirks_ = quirksOfTerminal(term);

  // Raw input, but ISIG stays, so that Ctrl-C, Ctrl-\ and Ctrl-Z still raise
  // their signals. Output processing is left as it was.
  shared.raw = shared.saved;
  shared.raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  shared.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  shared.raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  shared.raw.c_cflag |= CS8;
  shared.raw.c_cc[VMIN] = 0;
  shared.raw.c_cc[VTIME] = 0;

  const std::string reset = console::terminalReset();
  shared.resetLength = std::min(reset.size(), shared.reset.size());
  std::copy_n(reset.data(), shared.resetLength, shared.reset.data());
  shared.touched = 0;
  shared.repaint = 0;
  shared.resized = 1;
  shared.parkLength = {};
  openWakePipe();
  setUpAlternateStack();
  // Made here, not at the first stop: the handler may not construct it.
  (void)runningClock();
  shared.hangUpIgnored = ignored(SIGHUP);
  forEachDeathSignal([](int signal) { takeSignal(signal, onDeathSignal); });
  takeSignal(SIGTSTP, onStopSignal);
  setHandler(SIGCONT, onContinueSignal);
  setHandler(SIGWINCH, onWindowChange);
  std::set_terminate(onTerminate);
  static const bool hooked = std::atexit(atExit) == 0;
  (void)hooked;

  copyStandardError();
  shared.active = 1;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &shared.raw);
  holdStandardError();
  // A parent may have left signals blocked, and threads started from here
  // on inherit this thread's mask: the program's own are let through, and
  // any already pending are taken now, with the terminal in raw mode.
  const sigset_t taken = handledSignals();
  ::pthread_sigmask(SIG_UNBLOCK, &taken, nullptr);
}

PosixTerminal::~PosixTerminal() {
  const sigset_t set = handledSignals();
  sigset_t old;
  ::sigprocmask(SIG_BLOCK, &set, &old);
  giveBackTerminal();
  shared.active = 0;
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Signals may land in the middle of a write: one that ends the program must
// end it even while the terminal takes no output, and its reset begins with
// CAN, which ends whatever sequence was cut off.
void PosixTerminal::write(std::string_view bytes) {
  shared.touched = 1;
  writeAll(bytes.data(), bytes.size());
}

void PosixTerminal::setEndPosition(std::string_view bytes) {
  const std::size_t next = shared.parkInUse == 0 ? 1 : 0;
  shared.parkLength[next] = std::min(bytes.size(), shared.park[next].size());
  std::copy_n(bytes.begin(), shared.parkLength[next], shared.park[next].begin());
  shared.parkInUse = static_cast<sig_atomic_t>(next);
}

// A wake-up from a signal ends the wait with nothing read; the caller takes
// the signal's flags at its next present.
std::string PosixTerminal::read(int waitMilliseconds) {
  pollfd p[2] = {{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0},
                 {.fd = shared.wakeRead, .events = POLLIN, .revents = 0}};
  const int ready = ::poll(p, 2, waitMilliseconds);
  // A poll cut short by the handler itself leaves its byte in the pipe too.
  if (ready < 0 || (p[1].revents & POLLIN)) drainWakePipe();
  if (ready <= 0 || p[0].revents == 0) return {};
  // Raw mode reads return at once (VMIN 0, VTIME 0). A sequence cut
  // between two reads is joined again by the key decoder.
  char buffer[readBytes];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) return {buffer, static_cast<std::size_t>(n)};
    if (n < 0 && errno == EINTR) continue;
    if ((n < 0 && errno == EIO) || (p[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
      // The terminal hung up, whether or not a SIGHUP came with it: the
      // program ends as that signal would end it, or, with SIGHUP ignored,
      // with the status of a start without a terminal.
      if (!shared.hangUpIgnored) onDeathSignal(SIGHUP);
      atExit();
      std::_Exit(noTerminalStatus);
    }
    return {};
  }
}

console::TerminalSize PosixTerminal::size() {
  if (shared.resized) {
    shared.resized = 0;
    winsize ws{};
    // A terminal that reports no size (0 x 0) is taken to be 80 x 25.
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      size_ = console::TerminalSize{ws.ws_row, ws.ws_col};
    } else {
      size_ = console::TerminalSize{};
    }
  }
  return size_;
}

// As the driver does with its ISIG: the signal goes to the terminal's
// foreground process group, which the program is in while it reads the
// terminal; a signal the program was started with ignored stays ignored.
bool PosixTerminal::takeAsDriverKey(char control) {
  if (!(shared.raw.c_lflag & ISIG) || control == _POSIX_VDISABLE) return false;
  const auto is = [&](int index) { return static_cast<char>(shared.raw.c_cc[index]) == control; };
  const int signal = is(VINTR) ? SIGINT : is(VQUIT) ? SIGQUIT : is(VSUSP) ? SIGTSTP : 0;
  if (signal == 0) return false;
  // Without a foreground group to name, the program alone.
  const pid_t group = ::tcgetpgrp(STDIN_FILENO);
  if (group <= 0 || ::killpg(group, signal) != 0) (void)::raise(signal);
  return true;
}

bool PosixTerminal::takeRepaintRequest() {
  if (!shared.repaint) return false;
  shared.repaint = 0;
  return true;
}

void PosixTerminal::restore() {
  if (!shared.active) return;
  const sigset_t set = handledSignals();
  sigset_t old;
  ::sigprocmask(SIG_BLOCK, &set, &old);
  releaseStandardError();
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &shared.saved);
  shared.active = 0;
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void PosixTerminal::exitProcess(int status) {
  (void)std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace platform
