#pragma once
// Lines per notch of the mouse wheel, as the desktop sets them. The desktop that keeps such a
// setting on Linux is KDE Plasma: `WheelScrollLines` in the `[KDE]` group of `kdeglobals` in the
// user's configuration folder. Without it (another desktop, no file, a value that is not a
// positive whole number) a notch is three lines.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace winui {

inline constexpr float kDefaultWheelLines = 3;
// The answer that means "a notch turns a page" (the desktop's page-scroll setting).
inline constexpr std::uint32_t kWheelPageScroll = 0xFFFFFFFFu;

// The `WheelScrollLines` value of a `kdeglobals` text: a whole number from 1 up; nullopt otherwise.
// Pure.
[[nodiscard]] std::optional<std::uint32_t> parse_wheel_scroll_lines(std::string_view kdeglobals);

// Lines per notch for what the desktop answered: 3 without an answer, `page` for the page-scroll
// answer, else the answer. Pure.
[[nodiscard]] float lines_per_notch(std::optional<std::uint32_t> answer, float page);

// The desktop's answer, read from `$XDG_CONFIG_HOME/kdeglobals` (`~/.config/kdeglobals` when
// XDG_CONFIG_HOME is not set); nullopt when there is none. Reads the file on each call: callers ask
// only in frames with wheel input, so a changed setting takes effect at once. Any thread.
[[nodiscard]] std::optional<std::uint32_t> desktop_wheel_lines();
[[nodiscard]] std::optional<std::uint32_t> desktop_wheel_lines(const std::filesystem::path& kdeglobals);

}  // namespace winui
