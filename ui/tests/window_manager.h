#pragma once
// A window manager for window tests (openbox on the test's X server): moves, frames, focus and
// window activation as a desktop gives them. It serves once it runs its start-up command: it names
// itself on the root window before that, and a window mapped in between was once never managed,
// nor shown, and the window's start waited for ever.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "testing/child_process.h"
#include "testing/temp_folder.h"

namespace zdtest {

class WindowManager {
 public:
  // Starts openbox on $DISPLAY with its log in a folder named after `name`; running() tells
  // whether it serves (false without openbox).
  explicit WindowManager(const std::string& name) {
    using namespace std::chrono_literals;
    const auto openbox = fixture::find_program("/usr/bin/openbox", "openbox");
    if (!openbox) return;
    log_ = fixture::make_temp_folder(name);
    const auto ready = log_ / "openbox.ready";
    pid_ = fixture::spawn_child({openbox->string(), "--sm-disable", "--startup", "/usr/bin/touch " + ready.string()},
                                log_ / "openbox.log", "");
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    if (!std::filesystem::exists(ready)) fixture::stop_child(pid_, 2s);
  }
  ~WindowManager() {
    fixture::stop_child(pid_, std::chrono::seconds(2));
    if (!log_.empty()) std::filesystem::remove_all(log_);
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  [[nodiscard]] bool running() const { return pid_ > 0; }

 private:
  std::filesystem::path log_;
  pid_t pid_ = -1;
};

}  // namespace zdtest
