#include "framework/base/sinais.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "framework/base/shutdown.h"

#ifndef _WIN32
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <ctime>
#else
#include <chrono>
#include <cstdlib>
#include <semaphore>
#endif

namespace margivo {
namespace {

// Posted once, when the deadline starts; the deadline's thread waits on it.
// A POSIX semaphore may be posted from a signal handler.
#ifndef _WIN32
sem_t deadlineStart;
void postDeadlineStart() { ::sem_post(&deadlineStart); }
void waitForDeadlineStart() {
  while (::sem_wait(&deadlineStart) != 0 && errno == EINTR) {
  }
}
void sleepMs(int ms) {
  timespec remaining{ms / 1000, (ms % 1000) * 1000000L};
  while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}
void exitNow(int status) {
  static const char kNotice[] =
      "margivo: encerramento forçado: uma operação não terminou a tempo (rede sem resposta?)\n";
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kNotice, sizeof kNotice - 1);
  ::_exit(status);
}
#else
// Never destroyed: its thread may still wait on it while the process ends.
std::binary_semaphore& deadlineStart = *new std::binary_semaphore(0);
void postDeadlineStart() { deadlineStart.release(); }
void waitForDeadlineStart() { deadlineStart.acquire(); }
void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
void exitNow(int status) {
  std::fputs("margivo: encerramento forçado: uma operação não terminou a tempo\n", stderr);
  std::fflush(stderr);
  std::_Exit(status);
}
#endif

std::atomic<bool> deadlineStarted{false};
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<int> endingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
ForcedExitStatus forcedStatus = ForcedExitStatus::Zero;

// What the deadline runs before it ends the process.
constexpr int kMaxCleanups = 8;
std::atomic<void (*)()> cleanups[kMaxCleanups];
std::atomic<int> cleanupCount{0};

// Async-signal-safe: atomics and a semaphore post.
void startDeadline() {
  requestShutdown();
  if (!deadlineStarted.exchange(true)) postDeadlineStart();
}

void keepDeadline() {
  waitForDeadlineStart();
  sleepMs(kShutdownDeadlineMs);
  // Still here: something the program cannot stop holds it.
  const int count = std::min(cleanupCount.load(), kMaxCleanups);
  for (int i = 0; i < count; ++i) {
    if (void (*cleanup)() = cleanups[i].load()) cleanup();
  }
  const int signal = endingSignal.load();
  exitNow(forcedStatus == ForcedExitStatus::SignalNumber && signal != 0 ? 128 + signal : 0);
}

#ifndef _WIN32
// The handler writes a byte into a pipe; the event loop reads it.
int signalPipe[2] = {-1, -1};

void onSignal(int signal) {
  const int savedErrno = errno;
  int none = 0;
  endingSignal.compare_exchange_strong(none, signal);
  startDeadline();
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
  errno = savedErrno;
}
#endif

}  // namespace

void installShutdownSignals(ForcedExitStatus status) {
  static bool installed = false;
  if (installed) return;
  installed = true;
  forcedStatus = status;
#ifndef _WIN32
  if (::sem_init(&deadlineStart, 0, 0) != 0) return;
#endif
    // Detached: the process may end while it waits. It never takes a signal
    // (it starts with them blocked, and keeps them so): they go to the
    // program's own threads.
#ifndef _WIN32
  sigset_t blocked;
  sigset_t before;
  sigemptyset(&blocked);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&blocked, signal);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &before);
  std::thread(keepDeadline).detach();
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
#else
  std::thread(keepDeadline).detach();
#endif
#ifndef _WIN32
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
#endif
}

void endEventLoopsOnSignal() {
#ifndef _WIN32
  static bool connected = false;
  if (connected || signalPipe[0] < 0) return;
  connected = true;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
    char byte;
    while (::read(signalPipe[0], &byte, 1) > 0) {
    }
    // Every loop running ends, the nested ones of open boxes too (quit()
    // would only end the main loop, and before it runs nothing at all).
    QCoreApplication::exit(0);
  });
#endif
}

void startShutdownDeadline() { startDeadline(); }

int shutdownSignal() noexcept { return endingSignal.load(); }

void atForcedExit(void (*cleanup)()) noexcept {
  const int slot = cleanupCount.fetch_add(1);
  if (slot < kMaxCleanups) cleanups[slot].store(cleanup);
}

}  // namespace margivo
