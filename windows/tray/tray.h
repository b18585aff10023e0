#pragma once
// The notification-area icon with its menu, as the application keeps it: the commands its clicks
// send, the tooltip, the "Downloads in progress" submenu, the check marks of the speed limiter, the
// queue entries, the texts in the current language and whether the icon can be seen. UI thread,
// apart from the clicks, which arrive on the icon's bus thread and go through the command channel.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status_icon.h"
#include "windows/tray/tray_command.h"
#include "windows/tray/tray_menu.h"
#include "windows/tray/tray_menu_item.h"

namespace tray {

struct TrayDownload {
  std::uint64_t id = 0;
  std::string label;
  bool operator==(const TrayDownload&) const = default;
};

struct TraySetup {
  std::function<void()> repaint;  // any thread
  std::string (*translate)(std::string_view english) = nullptr;
  bool (*right_to_left)() = nullptr;
  std::string tooltip;
  const std::vector<std::uint8_t>* rgba = nullptr;  // side × side pixels
  int side = 0;
  bool limiter_on = false;
};

// A submenu entry's text: the first 48 characters of the label, then "…" when it has more.
[[nodiscard]] std::string download_label(std::string_view label);

class Tray {
 public:
  // None when the icon can't be made (no session bus); nothing is shown then.
  static std::unique_ptr<Tray> build(TraySetup setup);

  [[nodiscard]] std::optional<TrayCommand> next_command();
  // Sets the tooltip at most once a second; the same text is not set again.
  void set_tooltip(std::string text);
  void set_downloads(std::vector<TrayDownload> downloads);
  void set_limiter(bool on);
  void set_queue_running(bool running);
  void retranslate();
  [[nodiscard]] bool icon_visible() const;

  [[nodiscard]] std::optional<bool> limiter_shown() const { return limiter_shown_; }
  [[nodiscard]] std::optional<bool> queue_shown() const { return queue_shown_; }

 private:
  Tray() = default;
  platform::StatusMenuEntry* entry(int id);
  void push_menu();

  TraySetup setup_;
  std::optional<rt::Receiver<TrayCommand>> commands_;
  std::shared_ptr<TrayMenu> dispatch_;
  std::unique_ptr<platform::StatusIcon> icon_;
  std::vector<platform::StatusMenuEntry> menu_;
  std::vector<FixedEntry> actions_;
  std::vector<LabelEntry> labels_;
  int downloads_menu_ = 0, limiter_on_ = 0, limiter_off_ = 0, start_queue_ = 0, stop_queue_ = 0;
  std::optional<std::string> tooltip_;
  std::chrono::steady_clock::time_point tooltip_at_{};
  std::optional<std::vector<TrayDownload>> downloads_;
  std::optional<bool> limiter_shown_, queue_shown_;
};

}  // namespace tray
