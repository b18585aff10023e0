#include "app/headless/run.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "app/app.h"
#include "app/headless/interrupts.h"
#include "app/headless/options.h"
#include "app/headless/step_times.h"
#include "app/headless/wake_signal.h"
#include "app/pairing/qr_drawing.h"
#include "app/queues/power_countdown.h"
#include "app/remote/remote_service.h"
#include "app/app_runtime.h"
#include "app/step/logic_step.h"
#include "core/ascii.h"
#include "core/log.h"
#include "crash/log_setup.h"
#include "core/runtime.h"
#include "core/utf8.h"
#include "core/version.h"
#include "ipc/channel_file.h"
#include "ipc/channel_listener.h"
#include "app/limits/quota_file.h"
#include "ipc/data_folder.h"
#include "ipc/inbox.h"
#include "ipc/instance_lock.h"
#include "store/store_file.h"
#include "platform/free_memory.h"

// Recorded at configure time (app/headless/CMakeLists.txt).
#ifndef ZD_BUILD_LABEL
#define ZD_BUILD_LABEL "unknown"
#endif

namespace headless {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

logging::Logger& logger() {
  static logging::Logger log = logging::get("zarodownload::headless");
  return log;
}

void say(const std::string& text, std::FILE* stream) {
  std::fputs(text.c_str(), stream);
  std::fflush(stream);
}

// The system's text with its error number, as an operator would search for it.
std::string error_text(const std::error_code& ec) { return fmt::format("{} (os error {})", ec.message(), ec.value()); }

// Folders made by root for a container are the usual cause of a permission denial.
std::string hint_for(const std::error_code& ec) {
  if (ec != std::errc::permission_denied && ec != std::errc::operation_not_permitted) return {};
  return "\nIt belongs to another user: make it before the first start, owned by the user Zaro runs as (`mkdir`, "
         "then `chown` it or give Docker that user with `--user`).";
}

// Creates the folder and proves that files can be written into and removed from it.
std::error_code check_downloads_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return ec;
  const fs::path probe = folder / (".vorq-write-test-" + std::to_string(::getpid()));
  {
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    if (!out) return {errno != 0 ? errno : EACCES, std::generic_category()};
  }
  fs::remove(probe, ec);
  return ec;
}

bool remote_switched_off() {
  const char* value = std::getenv("VORQ_REMOTE");
  if (value == nullptr || !utf8::valid(value)) return false;
  std::string lower(value);
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "off";
}

// The record's own remote-control service (app/remote/), as the report shows it.
std::optional<RemoteState> service_state(app::App& app) {
  if (!app.remote || !app.remote->service) return std::nullopt;
  const auto& service = *app.remote->service;
  const auto status = service.status();
  RemoteState state;
  switch (status.kind) {
    case remote::ServerStatus::Kind::off: state.kind = RemoteState::Kind::off; break;
    case remote::ServerStatus::Kind::listening: state.kind = RemoteState::Kind::listening; break;
    case remote::ServerStatus::Kind::no_address: state.kind = RemoteState::Kind::no_address; break;
    case remote::ServerStatus::Kind::port_in_use: state.kind = RemoteState::Kind::port_in_use; break;
    case remote::ServerStatus::Kind::failed: state.kind = RemoteState::Kind::failed; break;
  }
  state.addresses = service.listen_addresses();
  state.port = status.port;
  state.error = status.message;
  state.fingerprint = service.certificate_fingerprint();
  state.any_paired = !service.paired_devices().empty();
  state.listen = std::string(ascii::trim(app.settings.remote_listen));
  return state;
}

std::optional<PairingText> service_pairing(app::App& app) {
  if (!app.remote || !app.remote->service) return std::nullopt;
  auto urls = app.remote->service->listen_addresses();
  if (auto extra = app::remote_url_env()) urls.insert(urls.begin(), *extra);
  if (urls.empty()) return std::nullopt;
  const auto code = app.remote->service->new_pairing_code();
  return PairingText{.code = code, .minutes = 10, .qr = pairing::qr_drawing(urls.front() + "#pair=" + code)};
}

void print_remote_report(app::App& app, const RemoteControlHooks& remote) {
  const auto state = remote.state ? remote.state(app) : service_state(app);
  std::optional<PairingText> pairing;
  if (state && state->kind == RemoteState::Kind::listening && !state->any_paired) {
    pairing = remote.pairing ? remote.pairing(app) : service_pairing(app);
  }
  say(remote_report(state, app::remote_url_env(), pairing), stdout);
}

// A finished queue's power action, once its countdown has run out (there is no window to cancel it).
void run_due_power_action(app::App& app) {
  if (!app.power_deadline || app.clocks.steady() < app.power_deadline->deadline) return;
  if (auto done = app::turn_off_now(app); !done) logger().warn("the power action after the queue failed: {}", done.error());
}

std::chrono::milliseconds next_delay(const app::App& app) {
  std::chrono::milliseconds delay = 1s;
  if (app.repaint_at) {
    delay = std::chrono::duration_cast<std::chrono::milliseconds>(*app.repaint_at - std::chrono::steady_clock::now());
  }
  return std::clamp(delay, std::chrono::milliseconds(100), std::chrono::milliseconds(1000));
}

}  // namespace

int run(const std::vector<std::string>& args, const RemoteControlHooks& remote) {
  // Before anything is made: a service started by mistake would take the data folder and open the
  // remote control on the network.
  if (asks_for_help(args)) {
    say("The windowless service of Zaro Download: zarodownload --headless --data <folder> [--downloads <folder>]\n"
        "[--port <port>] [--listen <address>] [--hosts <names>]. See zarodownload --help.\n",
        stdout);
    return 0;
  }
  if (const auto unknown = unknown_option(args)) {
    say(fmt::format("Unknown option: {}. The service takes --data, --downloads, --port, --listen and --hosts "
                    "(see zarodownload --help).\n",
                    *unknown),
        stderr);
    return 1;
  }
  if (auto data = option_value(args, "data", "VORQ_DATA_DIR")) ipc::set_data_dir(fs::path(*data));
  const auto data_dir = ipc::data_dir();
  // An empty VORQ_DATA_DIR names no folder either.
  if (!data_dir || data_dir->empty()) {
    say("No data folder: give one with --data <folder>.\n", stderr);
    return 1;
  }
  if (auto made = ipc::create_private_folder(*data_dir); !made) {
    say(fmt::format("The data folder {} can't be used: {}{}\n", data_dir->string(), error_text(made.error().code),
                    hint_for(made.error().code)),
        stderr);
    return 1;
  }
  // Whoever can write into the folder can answer hand-offs in the service's name or plant a list.
  const auto private_folder = ipc::keep_folder_private(*data_dir);
  if (!private_folder) {
    say(fmt::format("The data folder {} can't be used: {}\n", data_dir->string(), private_folder.error().message),
        stderr);
    return 1;
  }
  std::string tightened;
  if (*private_folder) {
    tightened = fmt::format("Other users could write into the data folder {} (mode {:04o}); it is now 0700.",
                            data_dir->string(), **private_folder);
    say(tightened + "\n", stderr);
  }
  auto lock = ipc::lock_instance_in(*data_dir);
  if (!lock) {
    if (lock.error().kind == ipc::LockRefusal::Kind::held) {
      say(fmt::format("Another Zaro Download uses the data folder {}.\n", data_dir->string()), stderr);
    } else {
      // A read-only file system, or a folder this user may not write into: nothing could run there.
      say(fmt::format("The data folder {} can't be used: {}\n", data_dir->string(), lock.error().error.message),
          stderr);
    }
    return 1;
  }

  // The rotated log files beside the list; the service runs on when they can't be opened.
  (void)crash::init_logging(*data_dir, "vorq");
  logger().info("Zaro Download {} ({}) starting without a window", build::kVersion, ZD_BUILD_LABEL);
  if (!tightened.empty()) logger().warn("{}", tightened);

  auto [sender, receiver] = ipc::handoff_queue();
  auto wake_signal = std::make_shared<WakeSignal>();
  std::function<void()> wake = [wake_signal] { wake_signal->raise(); };

  std::unique_ptr<ipc::ChannelListener> channel;
  // Hand-offs are answered with the App's verdict: without a window some can only be refused.
  if (auto opened = ipc::ChannelListener::start(ipc::AppInbox{.queue = sender, .wake = wake, .hand_offs_answered = true},
                                                ipc::endpoint_file())) {
    channel = std::move(*opened);
  } else {
    say(fmt::format("The command channel could not open: {}\n", opened.error().message), stderr);
  }

  rt::Runtime runtime(app::app_runtime_options());
  auto loaded = store::load_downloads();

  // The settings a service without a window needs, whatever was stored.
  loaded.settings.remote_on = !remote_switched_off();
  if (auto port_text = option_value(args, "port", "VORQ_REMOTE_PORT")) {
    const auto port = parse_port(*port_text);
    if (!port) {
      say(fmt::format("Not a port: {}\n", *port_text), stderr);
      return 1;
    }
    loaded.settings.remote_port = *port;
  }
  if (auto listen = option_value(args, "listen", "VORQ_REMOTE_LISTEN")) loaded.settings.remote_listen = trim(*listen);
  loaded.settings.language_asked = true;
  loaded.settings.show_start_dialog = false;
  loaded.settings.show_complete = false;
  const auto hosts = option_value(args, "hosts", "VORQ_REMOTE_HOSTS");
  std::optional<fs::path> downloads;
  if (auto folder = option_value(args, "downloads", "VORQ_DOWNLOADS")) {
    downloads = fs::absolute(fs::path(*folder));
    if (const auto ec = check_downloads_folder(*downloads)) {
      say(fmt::format("The downloads folder {} can't be used: {}{}\n", downloads->string(), error_text(ec),
                      hint_for(ec)),
          stderr);
      return 1;
    }
  }

  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto interrupt_watch = wait_for_interrupt(runtime, stop, wake);

  app::AppStart start{.runtime = &runtime,
                      .requests = std::move(receiver),
                      .wake = wake,
                      .entries = app::list_entries(std::move(loaded.items)),
                      .settings = std::move(loaded.settings),
                      .queues = std::move(loaded.queues),
                      .columns = std::move(loaded.columns),
                      .next_id = loaded.next_id,
                      .quota_file = app::quota_file_beside(*data_dir / "downloads.json")};
  auto app = app::create_app(std::move(start));
  // The parse tree of a long list file is gone by now; its pages go back to the system instead of
  // staying in the allocator's free lists for the life of the service.
  platform::give_back_free_memory();
  app->headless = true;
  if (downloads) app->default_folder = *downloads;
  if (remote.start) {
    remote.start(*app, hosts);
  } else if (app->settings.remote_on) {
    app::set_remote_hosts_override(hosts);
    (void)app::start_remote_service(*app, ipc::AppInbox{sender, wake}, *data_dir);
  }

  bool reported = false;
  StepTimes step_times;
  while (true) {
    const auto step_began = std::chrono::steady_clock::now();
    app::logic_step(*app);
    step_times.add(std::chrono::steady_clock::now() - step_began);
    run_due_power_action(*app);
    const auto delay = next_delay(*app);
    app->repaint_at.reset();
    if (!reported) {
      print_remote_report(*app, remote);
      reported = true;
    }
    if (stop->load() || app->exit_requested || app->quitting) break;
    wake_signal->wait_for(delay);
  }

  logger().debug("{}", step_times.summary());
  logger().info("stopping: the list is saved");
  say("Stopping: the list is saved.\n", stdout);
  app::drop_app(std::move(app));
  runtime.shutdown();
  interrupt_watch.reset();
  channel.reset();
  logging::flush();
  return 0;
}

}  // namespace headless
