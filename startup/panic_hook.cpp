#include "startup/panic_hook.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

#include <fmt/format.h>

#include "crash/uncaught.h"

namespace startup {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
constexpr const char* kSignalNames[] = {"SIGSEGV", "SIGBUS", "SIGILL", "SIGFPE", "SIGABRT", "SIGTRAP", "SIGSYS"};
struct sigaction g_previous[std::size(kFatalSignals)];
std::terminate_handler g_previous_terminate = nullptr;

// Fixed at installation: a signal handler may not allocate.
char g_folder[4096] = {};
char g_file[4096] = {};
// One record per process: the abort that follows a panic must not replace the panic's record.
std::atomic<bool> g_written{false};

// mkdir -p over the fixed path, with calls a signal handler may make.
void make_folder() {
  char path[sizeof g_folder];
  std::memcpy(path, g_folder, sizeof path);
  for (char* p = path + 1; *p != '\0'; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    (void)::mkdir(path, 0700);
    *p = '/';
  }
  (void)::mkdir(path, 0700);
}

void put(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}
void put(int fd, const char* text) { put(fd, text, std::strlen(text)); }

// Opens crash.log for a new record, or -1 when one was written already or it can't be opened.
int open_record() {
  if (g_file[0] == '\0' || g_written.exchange(true)) return -1;
  make_folder();
  return ::open(g_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

void put_backtrace(int fd) {
  void* frames[64];
  const int count = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, count, fd);
}

void put_hex(int fd, std::uintptr_t value) {
  char digits[2 + 2 * sizeof value + 1];
  char* end = digits + sizeof digits;
  char* p = end;
  do {
    *--p = "0123456789abcdef"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  *--p = 'x';
  *--p = '0';
  put(fd, p, static_cast<std::size_t>(end - p));
}

void on_fatal_signal(int signal, siginfo_t* info, void* context) {
  std::size_t index = 0;
  while (index < std::size(kFatalSignals) && kFatalSignals[index] != signal) ++index;
  if (const int fd = open_record(); fd >= 0) {
    put(fd, "fatal signal ");
    put(fd, index < std::size(kFatalSignals) ? kSignalNames[index] : "?");
    if (info && signal != SIGABRT && info->si_code > 0) {
      put(fd, " at address ");
      put_hex(fd, reinterpret_cast<std::uintptr_t>(info->si_addr));
    }
    put(fd, "\n\n");
    put_backtrace(fd);
    ::close(fd);
  }
  // Hand on: to whoever handled it before, else to the system's default action.
  if (index < std::size(kFatalSignals)) {
    const struct sigaction& previous = g_previous[index];
    ::sigaction(signal, &previous, nullptr);
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
      previous.sa_sigaction(signal, info, context);
      return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
      previous.sa_handler(signal);
      return;
    }
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigaction(signal, &fallback, nullptr);
  // A fault repeats when the handler returns; a signal that was sent must be sent again.
  if (!info || info->si_code <= 0 || signal == SIGABRT) ::raise(signal);
}

void on_terminate() {
  const crash::Uncaught uncaught = crash::uncaught_exception();
  if (const int fd = open_record(); fd >= 0) {
    const std::string head = panic_description(uncaught.location, uncaught.message) + "\n\n";
    put(fd, head.data(), head.size());
    put_backtrace(fd);
    ::close(fd);
  }
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

}  // namespace

std::string panic_description(std::string_view location, std::string_view message) {
  return fmt::format("panic at {}: {}", location, message);
}

void install_panic_hook(const std::filesystem::path& data_folder) {
  const std::string folder = data_folder.string();
  const std::string file = (data_folder / "crash.log").string();
  if (!folder.empty() && file.size() < sizeof g_file) {
    std::memcpy(g_folder, folder.c_str(), folder.size() + 1);
    std::memcpy(g_file, file.c_str(), file.size() + 1);
  }
  // backtrace() loads its unwinder on first use, which allocates: not inside a handler.
  void* warm[1];
  (void)::backtrace(warm, 1);

  static char alternate[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternate;
  stack.ss_size = sizeof alternate;
  ::sigaltstack(&stack, nullptr);
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(kFatalSignals[i], &action, &g_previous[i]);
  }
  g_previous_terminate = std::set_terminate(on_terminate);
}

}  // namespace startup
