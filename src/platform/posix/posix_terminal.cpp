// The POSIX terminal back end: raw mode through termios, input through
// poll(2) and read(2), output in whole writes, the window size through
// TIOCGWINSZ, and the signal handling that gives the terminal back.
//
// What the signal handlers need lives in one static record, prepared before
// any handler can run: the saved and raw modes and a fixed byte string that
// resets the terminal. A handler only writes that string, calls tcsetattr,
// sets flags and writes a byte to the wake-up pipe, all async-signal-safe.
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
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "console/terminal_modes.h"

namespace platform {

namespace {

// Then the cursor goes below the 80x25 screen, so that the shell's prompt
// does not land on it: row 26 on a taller terminal, else a line feed from
// row 25 that scrolls the screen up by one line.
constexpr char parkTall[] = "\x1b[26;1H";
constexpr char parkShort[] = "\x1b[25;1H\r\n";

constexpr int deathSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};

// The most one read takes: a flood of input is given to the program in
// pieces it can decode while it keeps reading.
constexpr std::size_t maxReadBytes = 1 << 16;

struct Shared {
  // Colours back to the terminal's own and every mode the program changes
  // put back (console::terminalReset), prepared before any handler can run.
  std::array<char, 128> reset{};
  std::size_t resetLength = 0;
  termios saved{};
  termios raw{};
  volatile sig_atomic_t active = 0;   // raw mode is ours to undo
  volatile sig_atomic_t touched = 0;  // something has been written
  volatile sig_atomic_t repaint = 0;  // the screen must be painted anew
  volatile sig_atomic_t resized = 1;  // the size must be read again
  volatile sig_atomic_t tall = 0;     // the terminal has more than 25 rows
  int wakeRead = -1;                  // the wake-up pipe, both ends non-blocking
  int wakeWrite = -1;
};

Shared shared;

void writeAll(const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{STDOUT_FILENO, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      return;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe: the reset string and the saved modes.
void giveBackTerminal() {
  if (!shared.active) return;
  if (shared.touched) {
    writeAll(shared.reset.data(), shared.resetLength);
    if (shared.tall) {
      writeAll(parkTall, sizeof parkTall - 1);
    } else {
      writeAll(parkShort, sizeof parkShort - 1);
    }
  }
  // TCSAFLUSH also drops input not yet read, so that mouse reports still
  // on their way do not reach the shell.
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &shared.saved);
}

void setHandler(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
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

void onStopSignal(int) {
  const int savedErrno = errno;
  giveBackTerminal();
  reraise(SIGTSTP);
  // Continued.
  setHandler(SIGTSTP, onStopSignal);
  if (shared.active) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &shared.raw);
  shared.repaint = 1;
  wakeTheWait();
  errno = savedErrno;
}

void onContinueSignal(int) {
  const int savedErrno = errno;
  if (shared.active) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &shared.raw);
  shared.repaint = 1;
  wakeTheWait();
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
  for (int end : ends) {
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
  for (int signal : deathSignals) sigaddset(&set, signal);
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGCONT);
  sigaddset(&set, SIGWINCH);
  return set;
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
    std::_Exit(1);
  }
  utf8_ = localeIsUtf8();
  const char* term = std::getenv("TERM");
  canReportMouse_ = term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;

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
  openWakePipe();
  for (int signal : deathSignals) setHandler(signal, onDeathSignal);
  setHandler(SIGTSTP, onStopSignal);
  setHandler(SIGCONT, onContinueSignal);
  setHandler(SIGWINCH, onWindowChange);
  std::set_terminate(onTerminate);
  static const bool hooked = std::atexit(atExit) == 0;
  (void)hooked;

  shared.active = 1;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &shared.raw);
}

PosixTerminal::~PosixTerminal() {
  const sigset_t set = handledSignals();
  sigset_t old;
  ::sigprocmask(SIG_BLOCK, &set, &old);
  giveBackTerminal();
  shared.active = 0;
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void PosixTerminal::write(std::string_view bytes) {
  // Signals wait until the write is done, so that the reset string never
  // lands inside an escape sequence.
  const sigset_t set = handledSignals();
  sigset_t old;
  ::sigprocmask(SIG_BLOCK, &set, &old);
  shared.touched = 1;
  writeAll(bytes.data(), bytes.size());
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

// A wake-up from a signal ends the wait with nothing read; the caller takes
// the signal's flags at its next present.
std::string PosixTerminal::read(int waitMilliseconds) {
  pollfd p[2] = {{inputGone_ ? -1 : STDIN_FILENO, POLLIN, 0}, {shared.wakeRead, POLLIN, 0}};
  const int ready = ::poll(p, 2, waitMilliseconds);
  // A poll cut short by the handler itself leaves its byte in the pipe too.
  if (ready < 0 || (p[1].revents & POLLIN)) drainWakePipe();
  if (ready <= 0 || p[0].revents == 0) return {};
  // Raw mode reads return at once (VMIN 0, VTIME 0): the loop takes all
  // that is there, so that a sequence cut by the read size stays whole.
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
      if (bytes.size() < maxReadBytes) continue;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (bytes.empty() &&
               ((n < 0 && errno == EIO) || (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)))) {
      inputGone_ = true;
    }
    return bytes;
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
    shared.tall = size_.rows > 25 ? 1 : 0;
  }
  return size_;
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
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &shared.saved);
  shared.active = 0;
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void PosixTerminal::exitProcess(int status) {
  (void)std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace platform
