#pragma once
// What the windowed start hands the main window's creator, and the interface size it starts at.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "app/app.h"
#include "ipc/inbox.h"
#include "ui/window/window_options.h"

namespace rt {
class Runtime;
}

namespace mainwin {

// The loaded list as the App takes it, and the main window's options its settings give.
struct LoadedStart {
  app::AppStart app;
  window::WindowOptions window;
};

struct MainStart {
  rt::Runtime* runtime = nullptr;
  std::optional<ipc::HandOffReceiver> requests;
  std::function<void()> wake;  // asks the window for a frame; any thread
  // The list loaded beside the window's start: waits for the load. Called once, by the creator.
  std::function<LoadedStart()> list;
  settings::Settings read_ahead;  // the settings the window opened with, read ahead of the list
  window::WindowOptions window;   // what the window opened with
  float desktop_scale = 1.0f;    // the desktop's own (ui/window/desktop_scale.h)
  bool started_hidden = false;  // started with the user's session
  // Set by SIGTERM, SIGINT or SIGHUP: the window closes without asking, the list saved.
  std::shared_ptr<std::atomic<bool>> stop;
  // What the App serves beside its window once it stands (the remote control), on the UI thread.
  std::function<void(app::App&)> serve;
};

// VORQ_ZOOM as a decimal number within 0.5..4 (both included); nullopt when unset, out of range
// or not a number. `zoom_env()` reads the variable once per process.
[[nodiscard]] std::optional<float> parse_zoom(std::optional<std::string_view> value);
[[nodiscard]] std::optional<float> zoom_env();

// The factor the window starts at: VORQ_ZOOM when it gives one, else the interface size setting
// (percent) on its nearest level.
[[nodiscard]] float ui_scale(std::optional<float> zoom, std::uint16_t interface_size);

// The off-screen test mode: VORQ_OFFSCREEN is exactly "1".
[[nodiscard]] bool offscreen_test_mode();

}  // namespace mainwin
