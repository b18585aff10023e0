#pragma once
// The test driver of windows: lists a program's windows and the nodes their controls recorded in
// the last frame, finds them by title, role and accessible name, presses them, sets values, types,
// sends keys and takes a window's screenshot. It drives the windows of the test's own process, or
// a program started in test mode (VORQ_TEST_DRIVER=1) over the socket in its data folder. Waits
// poll the node table until a deadline; none sleeps a fixed time.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/widgets/node_table.h"
#include "ui/widgets/node_windows.h"

namespace fixture {

using UiWindow = widgets::NodeWindowEntry;
using UiNode = widgets::Node;

class UiDriver {
 public:
  // How long a wait may take before it fails: long, since a window's first frame on a loaded
  // machine (a software OpenGL, tests in parallel) can take many seconds; a wait that is met ends at once.
  static constexpr std::chrono::milliseconds kWait{30000};

  // The windows of this process.
  UiDriver();
  // A program in test mode: connects to its socket, waiting for it up to `wait`.
  static std::expected<UiDriver, std::string> connect(const std::filesystem::path& socket,
                                                      std::chrono::milliseconds wait = kWait);
  ~UiDriver();
  UiDriver(UiDriver&&) noexcept;
  UiDriver& operator=(UiDriver&&) noexcept;

  [[nodiscard]] std::vector<UiWindow> windows();
  // The frames a window has drawn so far (0 when it is not open): the first of that title, or that
  // window itself (whose title may change, as a progress window's does).
  [[nodiscard]] std::uint64_t frames_of(std::string_view title);
  [[nodiscard]] std::uint64_t frames_of(const UiWindow& window);
  // The first window whose title is `title`, once there is one that drew a frame.
  [[nodiscard]] std::optional<UiWindow> wait_for_window(std::string_view title, std::chrono::milliseconds wait = kWait);

  // The window once it has drawn `frames` frames without moving: a window manager frames and
  // places a window after it shows, so this is where a hand can aim. None when it closed or kept moving.
  [[nodiscard]] std::optional<UiWindow> wait_until_still(const UiWindow& window, std::uint64_t frames = 10,
                                                         std::chrono::milliseconds wait = kWait);

  [[nodiscard]] std::vector<UiNode> nodes(const UiWindow& window);
  [[nodiscard]] std::optional<UiNode> find_node(const UiWindow& window, widgets::NodeRole role, std::string_view name);
  // The value (an edit box's text, a combo box's choice) of the node of that role and name.
  [[nodiscard]] std::optional<std::string> value(const UiWindow& window, widgets::NodeRole role, std::string_view name);
  // The node of that role and name once it exists and `holds` is true of it.
  [[nodiscard]] std::optional<UiNode> wait_for_node(
      const UiWindow& window, widgets::NodeRole role, std::string_view name,
      const std::function<bool(const UiNode&)>& holds = {}, std::chrono::milliseconds wait = kWait);

  // Queue an action that the control reads in its next frame. False when the program refused it.
  bool act(const UiWindow& window, const UiNode& node, widgets::NodeAction action, std::string_view value = {});
  bool press(const UiWindow& window, const UiNode& node) { return act(window, node, widgets::NodeAction::press); }
  bool set_value(const UiWindow& window, const UiNode& node, std::string_view value) {
    return act(window, node, widgets::NodeAction::set_value, value);
  }
  // Keyboard input into the window (to the control that has the focus): text, or one key chord
  // such as "Return", "Tab" or "Ctrl+A".
  bool type_text(const UiWindow& window, std::string_view text);
  bool send_key(const UiWindow& window, std::string_view chord);
  // The window's contents as a PNG file.
  bool screenshot(const UiWindow& window, const std::filesystem::path& png);

 private:
  struct Link;
  explicit UiDriver(std::unique_ptr<Link> link);
  std::unique_ptr<Link> link_;
};

// The names a window test reads windows by, for its file's `using namespace fixture::ui_names;`.
namespace ui_names {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fixture::UiDriver;
using fixture::UiNode;
using fixture::UiWindow;
using widgets::NodeRole;
}  // namespace ui_names

}  // namespace fixture
