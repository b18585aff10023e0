#pragma once
// The theme record: one complete look of the window (two palettes, sizes, control looks, icon
// mode). Plain values; built whole, then made current as one record.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/theme/colour.h"
#include "ui/theme/palette_roles.h"

namespace theme {

using palette::Colour;

enum class Role : std::uint8_t {
#define ZD_ROLE_ENUM(id, key) id,
  ZD_THEME_ROLES(ZD_ROLE_ENUM)
#undef ZD_ROLE_ENUM
};
inline constexpr std::size_t kRoleCount = 0
#define ZD_ROLE_COUNT(id, key) +1
    ZD_THEME_ROLES(ZD_ROLE_COUNT)
#undef ZD_ROLE_COUNT
    ;

using Ramp = std::array<Colour, 13>;
using RoleColours = std::array<Colour, kRoleCount>;

struct PaletteFlags {
  bool dark = false;
  bool focus_line_straight = false;
  bool access_keys_always = false;
  bool tree_chevrons = false;
  bool operator==(const PaletteFlags&) const = default;
};

struct ThemePalette {
  PaletteFlags flags;
  Ramp segments_missing{}, segments_done{}, segments_start{};
  RoleColours roles{};

  [[nodiscard]] Colour operator[](Role r) const { return roles[static_cast<std::size_t>(r)]; }
  Colour& operator[](Role r) { return roles[static_cast<std::size_t>(r)]; }
  bool operator==(const ThemePalette&) const = default;
};

// Role by its key ("button.hot"); flags and ramps are no roles. Case-sensitive.
[[nodiscard]] std::optional<Role> role_by_key(std::string_view key);
[[nodiscard]] std::string_view role_key(Role role);
// A flag of the palette by its key ("dark", "focus-line-straight", ...), or nullptr.
[[nodiscard]] bool* flag_by_key(PaletteFlags& flags, std::string_view key);
// A ramp by its key ("segments.missing", ...), or nullptr.
[[nodiscard]] Ramp* ramp_by_key(ThemePalette& palette, std::string_view key);

enum class Size : std::uint8_t {
  radius, radius_button, radius_part, radius_check, radius_flyout, radius_menu_item, radius_toolkit, radius_popup,
  border, focus_line, chevron_width, font_dialog, font_dialog_bold, font_title, font_code, font_ui, font_ui_bold,
  font_small, font_body, font_heading, list_row, list_header, tooltip_width, tooltip_margin_x, tooltip_margin_top,
  tooltip_margin_bottom,
};
inline constexpr std::size_t kSizeCount = 26;

struct ThemeSizes {
  std::array<float, kSizeCount> values{};
  [[nodiscard]] float operator[](Size s) const { return values[static_cast<std::size_t>(s)]; }
  float& operator[](Size s) { return values[static_cast<std::size_t>(s)]; }
  bool operator==(const ThemeSizes&) const = default;
};
[[nodiscard]] std::optional<Size> size_by_key(std::string_view key);
[[nodiscard]] std::string_view size_key(Size size);
// Sizes read from theme files lie in 0..400.
inline constexpr float kMaxSize = 400.0f;
// The part of that in which the window stays usable (the UI and dialog fonts 8..13 points, titles
// 10..20, list rows 14..32, lines 0..4, ...): a theme's size outside it is kept to its nearer end.
struct UsableSizes {
  float least = 0, most = kMaxSize;
};
[[nodiscard]] UsableSizes usable_size_range(Size size);

// Seven control looks, each a one-byte code; code 0 is the classic look.
struct ControlLooks {
  std::uint8_t scroll = 0, field_focus = 0, focus = 0, progress = 0, button = 0, check = 0, caption = 0;
  bool operator==(const ControlLooks&) const = default;
};
// The code of `word` for the `[controls]` key, or nullopt; both case-sensitive.
[[nodiscard]] std::optional<std::uint8_t> parse_control_look(std::string_view key, std::string_view word);
// The field of `looks` for a `[controls]` key, or nullptr.
[[nodiscard]] std::uint8_t* look_by_key(ControlLooks& looks, std::string_view key);

enum class IconMode : std::uint8_t { colour = 0, mono = 1, accent = 2 };
// "color"/"colour", "mono", "accent".
[[nodiscard]] std::optional<IconMode> icon_mode_by_word(std::string_view word);

struct PaletteSeeds {
  std::optional<Colour> selection;
  Colour background, surface, header, text, accent, error, warning, success;
};
// The seeds a palette would give back: its window, field, header, text, accent, selection and status roles.
[[nodiscard]] PaletteSeeds seeds_of(const ThemePalette& palette);

struct Theme {
  std::string id;
  std::string name;
  std::optional<std::string> icon_set;
  ThemePalette light, dark;
  ThemeSizes sizes;
  ControlLooks looks;
  IconMode icon_mode = IconMode::colour;

  [[nodiscard]] const ThemePalette& palette(bool dark_mode) const { return dark_mode ? dark : light; }
  bool operator==(const Theme&) const = default;
};

}  // namespace theme
