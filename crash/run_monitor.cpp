#include "crash/run_monitor.h"

#include "core/log.h"
#include "crash/log_setup.h"
#include "crash/monitor.h"
#include "crash/report.h"
#include "crash/symbols.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <tuple>

namespace crash {

namespace {

logging::Logger entry_log() { return logging::get("vorq_crash::monitor"); }

// Waits for the parent to end, then 8 s more so that a disconnect arriving late still wins, and
// posts a quiet ParentGone. The parent is watched through a pidfd, never the bare number; without
// one the monitor notices the parent's end when it is handed to another parent.
void watch_parent(int pidfd, pid_t parent, EventChannel& events) {
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    ::close(pidfd);
  } else {
    while (::getppid() == parent) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  std::this_thread::sleep_for(std::chrono::seconds(8));
  events.post(ParentGone{MonitorState{}, true});
  events.drop_sender();
}

int serve_until_gone(const MonitorArgs& args);

std::optional<std::filesystem::path> symbols_folder(const std::filesystem::path& data,
                                                    const MonitorState& state) {
  if (!state.session) return std::nullopt;
  return symbols::symbols_path(data, state.session->version);
}

}  // namespace

int run_monitor(const MonitorArgs& args) {
  const int code = serve_until_gone(args);
  logging::flush();
  return code;
}

}  // namespace crash

namespace crash {
namespace {

int serve_until_gone(const MonitorArgs& args) {
  logging::set_stderr_enabled(false);
  init_logging(args.data_folder, "monitor");
  entry_log().info("crash monitor (process {}) for {}", ::getpid(), args.parent);

  // The parent is held by a pidfd; it is the right process only while it is still our parent.
  const auto parent = static_cast<pid_t>(args.parent);
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, parent, 0));
  if (pidfd < 0) {
    entry_log().warn("crash monitor: cannot watch process {} ({}); watching for a change of parent",
                     args.parent, std::strerror(errno));
  } else if (::getppid() != parent) {
    entry_log().warn("crash monitor: process {} is not this monitor's parent", args.parent);
    ::close(pidfd);
    pidfd = -1;
  }

  // The two threads are never joined: the channel outlives this call.
  auto& events = *new EventChannel();
  events.add_sender();
  events.add_sender();
  try {
    std::thread([&events, args] {
      if (auto served = monitor::serve(args.socket_path, args.data_folder, args.parent, events);
          !served)
        events.post(ServerFailed{served.error()});
      events.drop_sender();
    }).detach();
    std::thread(watch_parent, pidfd, parent, std::ref(events)).detach();
  } catch (const std::system_error&) {
    entry_log().error("failed to spawn thread");
    return 0;
  }

  bool reported = false;
  // The freeze report written, kept so that it can say so when the window answers again.
  std::optional<std::tuple<std::optional<std::filesystem::path>, MonitorState>> freeze_report;
  while (auto event = events.receive()) {
    if (auto* failed = std::get_if<ServerFailed>(&*event)) {
      entry_log().error("crash monitor: {}", failed->error);
      return 0;
    }
    if (auto* gone = std::get_if<ParentGone>(&*event)) {
      if (gone->closing || !gone->state.session || reported) return 0;
      auto record = report::write_report(std::nullopt, ReportKind::exit, gone->state,
                                         args.data_folder, std::nullopt);
      entry_log().warn("ZARO ended unexpectedly: {}", record.path.string());
      return 0;
    }
    if (std::holds_alternative<Responsive>(*event)) {
      if (freeze_report && !std::get<1>(*freeze_report).recovered) {
        auto& [dump, state] = *freeze_report;
        state.recovered = true;
        auto record = report::write_report(dump, ReportKind::freeze, state, args.data_folder,
                                           symbols_folder(args.data_folder, state));
        entry_log().warn("crash monitor: the window answers again; report at {}",
                         record.path.string());
      }
      continue;
    }
    if (reported) continue;
    std::optional<std::filesystem::path> dump;
    MonitorState state;
    ReportKind kind = ReportKind::crash;
    if (auto* written = std::get_if<DumpWritten>(&*event)) {
      dump = written->dump;
      state = written->state;
      kind = written->kind;
    } else if (auto* failed = std::get_if<DumpFailed>(&*event)) {
      entry_log().error("crash monitor: no dump ({})", failed->error);
      state = failed->state;
      kind = failed->kind;
    }
    entry_log().warn("crash monitor: {} report", kind_name(kind));
    auto record = report::write_report(dump, kind, state, args.data_folder,
                                       symbols_folder(args.data_folder, state));
    entry_log().warn("crash monitor: report at {}", record.path.string());
    // One report per run; the monitor stays until the program has gone.
    reported = true;
    if (kind == ReportKind::freeze) freeze_report.emplace(dump, state);
  }
  return 0;
}

}  // namespace
}  // namespace crash
