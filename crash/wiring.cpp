#include "crash/wiring.h"

#include "core/log.h"
#include "core/runtime.h"
#include "core/version.h"
#include "crash/client.h"
#include "crash/internal/wire.h"
#include "crash/uncaught.h"
#include "tools/self_update/install_kind.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <set>
#include <thread>

namespace crash {

namespace {

logging::Logger wiring_log() { return logging::get("zarodownload::crash"); }

using Clock = std::chrono::steady_clock;

const Clock::time_point& start_clock() {
  static const Clock::time_point start = Clock::now();
  return start;
}

std::uint64_t ms_since_start() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_clock()).count());
}

std::atomic<CrashClient*> g_client{nullptr};
std::atomic<std::uint32_t> g_ui_thread{0};
clockid_t g_ui_cpu_clock{};
std::atomic<bool> g_ui_cpu_clock_known{false};
std::mutex g_session_lock;
std::optional<Session> g_session;
std::atomic<bool> g_closing{false};
std::atomic<bool> g_first_panic{false};
std::atomic<bool> g_fatal_dump_asked{false};
std::atomic<bool> g_fatal_dump_done{false};
std::atomic<std::uint64_t> g_busy_stamp{0};
std::atomic<bool> g_phase_ui{false};
std::atomic<bool> g_first_frame{false};
std::atomic<bool> g_freeze_reported{false};
std::terminate_handler g_previous_terminate = nullptr;

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
struct sigaction g_previous_actions[std::size(kFatalSignals)];

std::uint32_t current_tid() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

std::string thread_name() {
  char name[32] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0 || name[0] == '\0')
    return "unnamed";
  return name;
}

bool ask_for_dump(std::uint32_t code, int signal, const siginfo_t* info,
                  const ucontext_t* context) noexcept {
  CrashClient* client = g_client.load();
  if (!client) return false;
  wire::DumpRequest request;
  request.requester = current_tid();
  request.code = code;
  request.signal = signal;
  if (info) request.info = *info;
  if (context) {
    request.has_context = 1;
    std::memcpy(request.registers, context->uc_mcontext.gregs, sizeof request.registers);
  }
  return client->request_dump(request);
}

void on_fatal_signal(int signal, siginfo_t* info, void* context) {
  if (!g_fatal_dump_asked.exchange(true)) {
    ask_for_dump(0, signal, info, static_cast<const ucontext_t*>(context));
    g_fatal_dump_done.store(true);
  } else {
    // Another thread is being dumped: ending the process now would spoil its dump.
    const timespec pause{0, 10'000'000};
    for (int i = 0; i < 3000 && !g_fatal_dump_done.load(); ++i) nanosleep(&pause, nullptr);
  }
  // Hand the signal on: to whoever handled it before us, else to the system's default action.
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
    if (kFatalSignals[i] != signal) continue;
    const struct sigaction& previous = g_previous_actions[i];
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
      sigaction(signal, &previous, nullptr);
      previous.sa_sigaction(signal, info, context);
      return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
        previous.sa_handler != nullptr) {
      sigaction(signal, &previous, nullptr);
      previous.sa_handler(signal);
      return;
    }
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  // A fault repeats when the handler returns; a signal that was sent must be sent again.
  if (info->si_code <= 0 || signal == SIGABRT) ::raise(signal);
}

std::string capture_backtrace() {
  void* frames[64];
  const int count = ::backtrace(frames, 64);
  std::string text;
  char** symbols = ::backtrace_symbols(frames, count);
  for (int i = 0; i < count; ++i) {
    text += std::to_string(i) + ": " + (symbols ? symbols[i] : "?") + "\n";
  }
  std::free(symbols);
  return text;
}

// An uncaught exception: what C++ has for a panic.
void on_terminate() {
  const Uncaught uncaught = uncaught_exception();
  const Panic panic{uncaught.message, uncaught.location, thread_name(), capture_backtrace()};
  wiring_log().error("panic: {} at {} ({})", panic.message, panic.location, panic.thread);
  CrashClient* client = g_client.load();
  const bool runtime_worker = panic.thread.starts_with(rt::kWorkerNamePrefix);
  if (g_closing.load() && runtime_worker) {
    // A task that throws while the program closes is not reported, neither as a panic nor as the
    // abort that follows.
    g_fatal_dump_asked.store(true);
    g_fatal_dump_done.store(true);
  } else if (client && !g_first_panic.exchange(true)) {
    client->send_panic(panic);
    g_fatal_dump_asked.store(true);
    ask_for_dump(wire::kSimulatedCode, 0, nullptr, nullptr);
    g_fatal_dump_done.store(true);
  }
  logging::flush();
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

void install_handlers() {
  // The window thread may die of a stack overflow: give its handler a stack of its own.
  static char alternate[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternate;
  stack.ss_size = sizeof alternate;
  sigaltstack(&stack, nullptr);
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(kFatalSignals[i], &action, &g_previous_actions[i]);
  }
  g_previous_terminate = std::set_terminate(on_terminate);
}

struct Figures {
  std::uint64_t cpu_ms = 0;
  std::optional<std::uint64_t> faults;
};

std::optional<Figures> ui_thread_figures() {
  if (!g_ui_cpu_clock_known.load()) return std::nullopt;
  timespec cpu{};
  if (clock_gettime(g_ui_cpu_clock, &cpu) != 0) return std::nullopt;
  Figures f;
  f.cpu_ms = static_cast<std::uint64_t>(cpu.tv_sec) * 1000 + static_cast<std::uint64_t>(cpu.tv_nsec) / 1'000'000;
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) == 0)
    f.faults = static_cast<std::uint64_t>(usage.ru_minflt + usage.ru_majflt);
  return f;
}

std::uint64_t minus(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

[[noreturn]] void watch_for_freezes() {
  struct Baseline {
    std::uint64_t stamp = 0;
    std::optional<Figures> figures;
    std::uint64_t at = 0;
  };
  std::uint64_t last_tick = ms_since_start();
  std::uint64_t resume = 0;
  std::uint64_t last_reported = 0;
  std::optional<Baseline> baseline;
  while (true) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::uint64_t now = ms_since_start();
    if (minus(now, last_tick) >= 3001) {
      resume = now;
      baseline.reset();
    }
    last_tick = now;
    const std::uint64_t stamp = g_busy_stamp.load();
    if (stamp == 0 || stamp == last_reported) continue;
    if (!baseline || baseline->stamp != stamp) baseline = Baseline{stamp, ui_thread_figures(), now};
    const std::uint64_t elapsed = minus(now, std::max(stamp - 1, resume));
    const std::uint64_t threshold = g_first_frame.load() ? 8000 : 30000;
    if (elapsed < threshold) continue;

    g_freeze_reported.store(true);
    const std::uint64_t seconds = elapsed / 1000;
    wiring_log().error("the window stopped responding ({} s into a frame, in its {}{})", seconds,
                g_phase_ui.load() ? "UI" : "logic",
                g_first_frame.load() ? "" : ", before its first frame");
    std::optional<Busy> busy;
    if (baseline->figures && g_ui_thread.load() != 0) {
      if (auto again = ui_thread_figures()) {
        Busy b;
        b.wall_ms = minus(now, baseline->at);
        b.cpu_ms = minus(again->cpu_ms, baseline->figures->cpu_ms);
        if (again->faults && baseline->figures->faults)
          b.faults = minus(*again->faults, *baseline->figures->faults);
        if (b.faults)
          wiring_log().warn("the window thread ran {} of {} ms meanwhile ({} page faults)", b.cpu_ms,
                     b.wall_ms, *b.faults);
        else
          wiring_log().warn("the window thread ran {} of {} ms meanwhile", b.cpu_ms, b.wall_ms);
        busy = b;
      }
    }
    if (CrashClient* client = g_client.load()) {
      client->send_freeze(Freeze{g_ui_thread.load(), true, seconds, busy});
      ask_for_dump(wire::kSimulatedCode, 0, nullptr, nullptr);
    }
    last_reported = stamp;
  }
}

[[noreturn]] void throw_on_purpose(const char* text) { throw std::runtime_error(text); }

std::string executable_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

std::string os_version_text() {
  std::string pretty = "Linux";
  if (FILE* f = std::fopen("/etc/os-release", "re")) {
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
      std::string_view l(line);
      if (l.starts_with("PRETTY_NAME=")) {
        l.remove_prefix(12);
        while (!l.empty() && (l.back() == '\n' || l.back() == '"')) l.remove_suffix(1);
        if (l.starts_with('"')) l.remove_prefix(1);
        pretty = std::string(l);
      }
    }
    std::fclose(f);
  }
  return pretty;
}

}  // namespace

Session make_session(std::string language, bool dark) {
  Session s;
  s.version = std::string(build::kVersion);
  s.commit = ZD_SOURCE_REVISION;
  // A report fetches the release's symbols unless this copy was built from source.
  s.install = std::string(tools::install_kind_text(tools::ensure_install_kind()));
  s.os = "Linux";
  s.os_version = os_version_text();
  s.arch = "x86_64";
  s.language = std::move(language);
  s.dark = dark;
  s.pid = static_cast<std::uint32_t>(::getpid());
  s.exe = executable_path();
  s.started = static_cast<std::int64_t>(std::time(nullptr));
  return s;
}

void start_reports(const std::filesystem::path& data_folder, Session session) {
  (void)start_clock();
  std::uint32_t expected = 0;
  g_ui_thread.compare_exchange_strong(expected, current_tid());
  if (pthread_getcpuclockid(pthread_self(), &g_ui_cpu_clock) == 0) g_ui_cpu_clock_known.store(true);
  const std::string exe = executable_path();
  if (exe.empty()) return;
  auto client = CrashClient::start(exe, data_folder);
  if (!client) return;
  client->send_session(session);
  {
    const std::lock_guard guard(g_session_lock);
    g_session = std::move(session);
  }
  CrashClient* published = nullptr;
  if (!g_client.compare_exchange_strong(published, client.get())) return;
  client.release();  // lives until the process ends
  install_handlers();
  try {
    std::thread([] {
      pthread_setname_np(pthread_self(), "freeze watchdog");
      watch_for_freezes();
    }).detach();
  } catch (const std::system_error&) {
  }
  wiring_log().info("crash reports on");
}

void note_phase(PhaseKind phase) {
  g_phase_ui.store(phase == PhaseKind::ui);
  g_busy_stamp.store(ms_since_start() + 1);
}

void note_frame_end() {
  g_busy_stamp.store(0);
  if (g_freeze_reported.exchange(false)) {
    wiring_log().warn("the window answers again");
    if (CrashClient* client = g_client.load()) client->send_responsive();
  }
}

void note_step_end() {
  if (g_phase_ui.load()) return;
  note_frame_end();
}

void note_first_frame() { g_first_frame.store(true); }

void note_app_state(std::uint64_t downloads, std::uint64_t running, std::uint64_t queues,
                    float scale) {
  CrashClient* client = g_client.load();
  if (!client) return;
  client->send_app_state(AppState{downloads, running, queues, window_names(), scale});
}

void note_renderer(std::string renderer) {
  const std::lock_guard guard(g_session_lock);
  CrashClient* client = g_client.load();
  if (!client || !g_session) return;
  g_session->renderer = std::move(renderer);
  client->send_session(*g_session);
}

void note_dark(bool dark) {
  const std::lock_guard guard(g_session_lock);
  CrashClient* client = g_client.load();
  if (!client || !g_session || g_session->dark == dark) return;
  g_session->dark = dark;
  client->send_session(*g_session);
}

void note_closing() {
  g_closing.store(true);
  if (CrashClient* client = g_client.load()) {
    wiring_log().info("closing");
    client->send_closing();
  }
}

void run_crash_test(std::string_view kind) {
  const char* flag = std::getenv("VORQ_CRASH_TEST");
  if (!flag || std::string_view(flag) != "1") return;
  wiring_log().warn("crash test: {}", kind);
  if (kind == "spin") {
    const auto until = Clock::now() + std::chrono::seconds(12);
    while (Clock::now() < until) {
    }
  } else if (kind == "panic") {
    // Thrown through a function that may not throw: the exception cannot be caught anywhere.
    [](const char* text) noexcept { throw_on_purpose(text); }("crash test: a panic on purpose");
  } else if (kind == "crash") {
    // A page that is never mapped (the first one), written without the null pointer's undefined
    // behaviour, so a sanitised build also dies of the signal.
    *reinterpret_cast<volatile int*>(std::uintptr_t{16}) = 1;
  } else if (kind == "abort") {
    std::abort();
  } else if (kind == "freeze") {
    while (true) ::pause();
  }
}

}  // namespace crash
