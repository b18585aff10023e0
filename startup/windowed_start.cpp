#include "startup/windowed_start.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "app/headless/interrupts.h"
#include "app/app_runtime.h"
#include "app/remote/remote_service.h"
#include "startup/data_option.h"
#include "startup/list_beside_window.h"
#include "startup/panic_hook.h"
#include "startup/windowed_request.h"
#include "app/updates/apply_update.h"
#include "core/log.h"
#include "core/runtime.h"
#include "core/terminal_text.h"
#include "core/version.h"
#include "crash/log_setup.h"
#include "crash/wiring.h"
#include "ipc/channel_client.h"
#include "ipc/channel_file.h"
#include "ipc/channel_listener.h"
#include "ipc/data_folder.h"
#include "ipc/inbox.h"
#include "ipc/instance_lock.h"
#include "ipc/launch_request.h"
#include "ui/renderer/first_frame_watch.h"
#include "ui/renderer/markers.h"
#include "ui/renderer/renderer_choice.h"
#include "ui/renderer/start_loop.h"
#include "ui/window/desktop_scale.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "windows/main/main_app_creator.h"
#include "windows/main/main_start.h"
#include "windows/main/restart_save.h"

// Recorded at configure time (startup/CMakeLists.txt).
#ifndef ZD_BUILD_LABEL
#define ZD_BUILD_LABEL "unknown"
#endif

namespace startup {

namespace {

using namespace std::chrono_literals;

logging::Logger& logger() {
  static logging::Logger log = logging::get("zarodownload::startup");
  return log;
}

// After an update the old instance may still be closing: its lock is polled for up to 20 s while
// it is held.
std::expected<ipc::InstanceLock, ipc::LockRefusal> wait_for_old_instance() {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    auto lock = ipc::lock_instance();
    if (lock || lock.error().kind != ipc::LockRefusal::Kind::held) return lock;
    if (std::chrono::steady_clock::now() - start > 20s) return lock;
    std::this_thread::sleep_for(200ms);
  }
}

void say(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

window::WindowOptions main_options(const settings::Settings& s, float ui_scale, bool started_with_session) {
  window::MainWindowInputs in;
  in.version = std::string(build::kVersion);
  if (s.window) in.saved = window::SavedGeometry{s.window->x, s.window->y, s.window->width, s.window->height};
  in.window_maximized = s.window_maximized;
  in.zoom_override = mainwin::zoom_env().has_value();
  in.offscreen = mainwin::offscreen_test_mode();
  in.ui_scale = ui_scale;
  in.started_with_session = started_with_session;
  in.offscreen_at = env_text("VORQ_OFFSCREEN_AT");
  return window::main_window_options(in);
}

renderer::RendererChoice renderer_choice(const std::vector<std::string>& args, const settings::Settings& s) {
  const bool failed_before = renderer::apply_startup_markers();
  const std::optional<std::uint8_t> stored =
      s.renderer ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*s.renderer)) : std::nullopt;
  return renderer::choose_renderers(renderer::ChoiceInputs{.setting = renderer::renderer_setting(stored),
                                                           .override_name = renderer::renderer_override(args),
                                                           .failed_before = failed_before,
                                                           .opengl_slow = renderer::opengl_slow_marked(),
                                                           .test_mode = mainwin::offscreen_test_mode()});
}

}  // namespace

int run_windowed(const std::vector<std::string>& all_args) {
  // The data folder named on the command line is the one every step below uses.
  const auto data_option = take_data_option(all_args);
  if (!data_option) {
    say(fmt::format("Error: {}\n", data_option.error()));
    return 2;
  }
  if (data_option->folder) ipc::set_data_dir(*data_option->folder);
  const std::vector<std::string>& args = data_option->rest;
  // Before anything that could fail: a panic from here on leaves crash.log in the data folder.
  const auto data_dir = ipc::data_dir();
  install_panic_hook(data_dir.value_or(std::filesystem::path{}));

  const auto windowed = windowed_request(args);
  const auto& request = windowed.parsed;
  const ipc::LaunchRequest& to_send = windowed.to_send;

  // An empty VORQ_DATA_DIR names no folder either.
  if (!data_dir || data_dir->empty()) {
    say("No data folder: set VORQ_DATA_DIR to the folder Zaro Download keeps its list in.\n");
    return 1;
  }

  std::expected<ipc::InstanceLock, ipc::LockRefusal> taken = std::unexpected(ipc::LockRefusal{});
  if (windowed.updated) {
    taken = wait_for_old_instance();
  } else {
    const auto handed = ipc::send_launch_request(to_send);
    if (handed) return 0;
    // There is no instance to tell to exit, and none is started for it.
    if (request && request->exit) return 0;
    taken = ipc::lock_instance();
  }
  if (!taken && taken.error().kind == ipc::LockRefusal::Kind::unusable) {
    // A read-only file system, or a folder this user may not write into: no instance runs there.
    say(fmt::format("The data folder {} can't be used: {}\n", data_dir->string(), taken.error().error.message));
    return 1;
  }
  if (!taken) {
    // Another process holds the data folder: it gets the request, or the user learns why not.
    const auto failure = ipc::hand_off_with_retries(to_send, 10s);
    if (!failure) return 0;
    // The running program's answer may quote a name from outside (a refused torrent's).
    say(fmt::format("Another Zaro Download uses the data folder {} but did not take the request ({}).\n",
                    data_dir->string(), terminal::escape_controls(*failure)));
    return 1;
  }
  std::optional<ipc::InstanceLock> lock(std::move(*taken));
  // Installers and updaters tell from it that a copy of the program runs.
  const auto running = ipc::hold_running_marker();

  // The program's own command line reaches the App first, exactly as a later start's would.
  auto [sender, receiver] = ipc::handoff_queue();
  if (request) sender.send(ipc::HandOff{.request = to_send, .answer = std::nullopt});
  // Before the window exists a wake does nothing: the request waits for the App's first step.
  std::function<void()> wake = [] { window::wake_ui(); };

  std::unique_ptr<ipc::ChannelListener> channel;
  // Hand-offs are answered with the App's verdict, as without a window: "ok" once their downloads
  // are on disk, so a kill right after the answer loses none.
  if (auto opened = ipc::ChannelListener::start(ipc::AppInbox{.queue = sender, .wake = wake, .hand_offs_answered = true},
                                                ipc::endpoint_file())) {
    channel = std::move(*opened);
  }

  rt::Runtime runtime(app::app_runtime_options());
  (void)crash::init_logging(*data_dir, "vorq");
  // The list loads (its unfinished downloads repaired) while the window, its renderer and its fonts
  // start; the App is made of it once it is whole.
  auto list = std::make_shared<ListBesideWindow>(store::downloads_path());
  const settings::Settings& early = list->window_settings();

  logger().info("Zaro Download {} ({}) starting", build::kVersion, ZD_BUILD_LABEL);
  // The colours the first frame shows; the window says when the desktop's preference changes them.
  crash::start_reports(*data_dir, crash::make_session(early.language.value_or("system"), early.always_dark));
  // What the last update moved aside, and its downloads, go beside the window's start.
  std::jthread tidy([] { updates::tidy_leftovers(updates::this_process_place()); });

  const bool started_with_session = request && request->startup;
  if (started_with_session) logger().info("started with the session: hidden");
  // The desktop's scale (a high-resolution screen) goes with the interface size.
  const float desktop_scale = window::read_desktop_scale();
  if (desktop_scale != 1.0f) logger().info("the desktop's scale is {}", desktop_scale);
  const auto options_for = [desktop_scale, started_with_session](const settings::Settings& s) {
    return main_options(s, mainwin::ui_scale(mainwin::zoom_env(), s.interface_size) * desktop_scale,
                        started_with_session);
  };
  const auto options = options_for(early);
  const auto choice = renderer_choice(args, early);
  renderer::set_renderer_hooks(renderer::RendererHooks{
      .first_frame_drawn = [] { crash::note_first_frame(); },
      .note_renderer = [](const std::string& text) { crash::note_renderer(text); },
      .note_closing = [] { crash::note_closing(); },
      .save_before_restart = mainwin::save_before_restart});

  // SIGTERM, SIGINT and SIGHUP close the window as an exit would: the list saved, the lock freed.
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto interrupt_watch = headless::wait_for_interrupt(runtime, stop, wake);

  auto inputs = std::make_shared<mainwin::MainInputsCell>(mainwin::MainStart{.runtime = &runtime,
                                                                             .requests = std::move(receiver),
                                                                             .wake = wake,
                                                                             .list = [list, options_for] {
                                                                               auto app = list->take();
                                                                               auto window = options_for(app.settings);
                                                                               return mainwin::LoadedStart{
                                                                                   std::move(app), std::move(window)};
                                                                             },
                                                                             .read_ahead = early,
                                                                             .window = options,
                                                                             .desktop_scale = desktop_scale,
                                                                             .started_hidden = started_with_session,
                                                                             .stop = stop,
                                                                             .serve = [sender, wake, data_dir](app::App& app) {
                                                                               // The phones' road: made off or on as the
                                                                               // settings say, so the Options can switch it.
                                                                               (void)app::start_remote_service(
                                                                                   app, ipc::AppInbox{.queue = sender, .wake = wake},
                                                                                   data_dir);
                                                                             }});
  const auto ran = renderer::run_with_fallback(choice, options, renderer::shell_switches_from_env(),
                                               mainwin::main_app_creator(inputs));

  inputs.reset();
  crash::note_closing();
  interrupt_watch.reset();
  channel.reset();
  runtime.shutdown();
  logging::flush();
  lock.reset();
  if (!ran) {
    say(fmt::format("The window could not open: {}\n", ran.error()));
    return 1;
  }
  return 0;
}

}  // namespace startup
