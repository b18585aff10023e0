#pragma once
// The "Pair a device" window ("opt-pair"): the remote-control service's address and the current
// pairing code as a QR code, the address in a copyable field, the code in large digits with the
// time it stays valid, "New code" once it has expired, and the name of the device that paired.
// Shown while `App::pairing_window` is set and the service exists; closing it drops the code.
// UI thread, inside a frame of the main window.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/dialog/dialog_runner.h"

namespace app {
struct App;
}

namespace optpages {

// What the window shows, read from the service every frame.
struct PairingView {
  std::vector<std::string> addresses;  // sorted; the first is shown
  std::optional<std::string> code;     // eight digits while valid
  std::chrono::seconds left{};
  std::optional<std::string> paired;   // the device that paired with the current code
};

// The QR code's text: the first address with "#pair=" and the code, or the address alone. Pure.
[[nodiscard]] std::string pairing_text(const PairingView& view);
// "9:05". Pure.
[[nodiscard]] std::string time_left_text(std::chrono::seconds left);

enum class PairingEnd { open, done, close };

// One frame of the body; `new_code` is set when "New code" was pressed.
[[nodiscard]] PairingEnd pairing_body(dialog::BodyContext& b, const PairingView& view, bool& new_code);
// The window for one frame; its body runs in the window's own frame and reads `view` there (none
// closes the window) and calls `new_code` when "New code" is pressed. The ending in the frame it
// finished.
[[nodiscard]] std::optional<PairingEnd> show_pairing_window(std::function<std::optional<PairingView>()> view,
                                                            std::function<void()> new_code);

void run_pairing_window(app::App& app);

}  // namespace optpages
