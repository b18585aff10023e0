#include <algorithm>

#include "ui/theme/theme.h"

namespace theme {
namespace {

constexpr std::array<std::string_view, kRoleCount> kRoleKeys{
#define ZD_ROLE_KEY(id, key) key,
    ZD_THEME_ROLES(ZD_ROLE_KEY)
#undef ZD_ROLE_KEY
};

constexpr std::array<std::string_view, kSizeCount> kSizeKeys{
    "radius",           "radius.button",    "radius.part",   "radius.check",       "radius.flyout",
    "radius.menu-item", "radius.toolkit",   "radius.popup",  "border",             "focus-line",
    "chevron.width",    "font.dialog",      "font.dialog.bold", "font.title",      "font.code",
    "font.ui",          "font.ui.bold",     "font.small",    "font.body",          "font.heading",
    "list.row",         "list.header",      "tooltip.width", "tooltip.margin-x",   "tooltip.margin-top",
    "tooltip.margin-bottom",
};

struct LookWords {
  std::string_view key;
  std::uint8_t ControlLooks::*field;
  std::initializer_list<std::string_view> words;  // position = code
};

const LookWords kLooks[] = {
    {"scroll", &ControlLooks::scroll, {"overlay", "classic"}},
    {"field-focus", &ControlLooks::field_focus, {"line", "border", "ring"}},
    {"focus", &ControlLooks::focus, {"dotted", "ring", "frame"}},
    {"progress", &ControlLooks::progress, {"line", "bar", "blocks", "gloss"}},
    {"button", &ControlLooks::button, {"fluent", "breeze", "luna", "aero", "aqua"}},
    {"check", &ControlLooks::check, {"fluent", "square", "adwaita", "breeze", "luna", "aero", "aqua"}},
    {"caption", &ControlLooks::caption, {"system", "metro", "adwaita", "breeze", "luna", "aero", "aqua"}},
};

const LookWords* look(std::string_view key) {
  for (const auto& l : kLooks) {
    if (l.key == key) return &l;
  }
  return nullptr;
}

}  // namespace

std::optional<Role> role_by_key(std::string_view key) {
  const auto it = std::find(kRoleKeys.begin(), kRoleKeys.end(), key);
  if (it == kRoleKeys.end()) return std::nullopt;
  return static_cast<Role>(it - kRoleKeys.begin());
}

std::string_view role_key(Role role) { return kRoleKeys[static_cast<std::size_t>(role)]; }

bool* flag_by_key(PaletteFlags& flags, std::string_view key) {
  if (key == "dark") return &flags.dark;
  if (key == "focus-line-straight") return &flags.focus_line_straight;
  if (key == "access-keys-always") return &flags.access_keys_always;
  if (key == "tree-chevrons") return &flags.tree_chevrons;
  return nullptr;
}

Ramp* ramp_by_key(ThemePalette& palette, std::string_view key) {
  if (key == "segments.missing") return &palette.segments_missing;
  if (key == "segments.done") return &palette.segments_done;
  if (key == "segments.start") return &palette.segments_start;
  return nullptr;
}

std::optional<Size> size_by_key(std::string_view key) {
  const auto it = std::find(kSizeKeys.begin(), kSizeKeys.end(), key);
  if (it == kSizeKeys.end()) return std::nullopt;
  return static_cast<Size>(it - kSizeKeys.begin());
}

std::string_view size_key(Size size) { return kSizeKeys[static_cast<std::size_t>(size)]; }

UsableSizes usable_size_range(Size size) {
  switch (size) {
    case Size::radius: case Size::radius_button: case Size::radius_part: case Size::radius_check:
    case Size::radius_flyout: case Size::radius_menu_item: case Size::radius_toolkit: case Size::radius_popup:
      return {0, 16};
    case Size::border: case Size::focus_line: case Size::chevron_width: return {0, 4};
    // The windows are laid out in points for the classic sizes (12-point UI, 11-point dialogs):
    // much larger text runs into its neighbours (the menu bar's titles, the dialogs' rows), much
    // smaller is not read.
    case Size::font_ui: case Size::font_ui_bold: case Size::font_dialog: case Size::font_dialog_bold:
    case Size::font_small: case Size::font_body:
      return {8, 13};
    case Size::font_title: case Size::font_heading: return {10, 20};
    case Size::font_code: return {12, 28};
    case Size::list_row: return {14, 32};
    case Size::list_header: return {16, 40};
    case Size::tooltip_width: return {120, 800};
    case Size::tooltip_margin_x: case Size::tooltip_margin_top: case Size::tooltip_margin_bottom: return {0, 24};
  }
  return {0, kMaxSize};
}

std::optional<std::uint8_t> parse_control_look(std::string_view key, std::string_view word) {
  const LookWords* l = look(key);
  if (!l) return std::nullopt;
  std::uint8_t code = 0;
  for (std::string_view w : l->words) {
    if (w == word) return code;
    ++code;
  }
  return std::nullopt;
}

std::uint8_t* look_by_key(ControlLooks& looks, std::string_view key) {
  const LookWords* l = look(key);
  return l ? &(looks.*(l->field)) : nullptr;
}

std::optional<IconMode> icon_mode_by_word(std::string_view word) {
  if (word == "color" || word == "colour") return IconMode::colour;
  if (word == "mono") return IconMode::mono;
  if (word == "accent") return IconMode::accent;
  return std::nullopt;
}

PaletteSeeds seeds_of(const ThemePalette& p) {
  PaletteSeeds s;
  s.selection = p[Role::selection];
  s.background = p[Role::window];
  s.surface = p[Role::field];
  s.header = p[Role::header];
  s.text = p[Role::text];
  s.accent = p[Role::accent];
  s.error = p[Role::error];
  s.warning = p[Role::warning];
  s.success = p[Role::success];
  return s;
}

}  // namespace theme
