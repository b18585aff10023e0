/*
 * Holds seven theme files as raw string literals and hands them out as a read-only table of key
 * and text. Nothing is parsed here: the texts stay plain TOML, so a slip in a role name or a
 * colour still compiles and can show only once a reader takes the text in. They share one layout:
 * the name and icon lines, then optional tables, then a seed table per variant and, in six of the
 * seven, roles set by hand. Data runs from literal to kPresets to preset_texts(), with no
 * allocation and no state that changes, so the order of calls doesn't matter.
 */
#include "ui/theme/preset_texts.h"

namespace themefile {
namespace {

// The raw literal opens right at the first # and closes after the last newline, so the text has no
// blank first line, and its toml delimiter lets the quotes inside stand unescaped. In TOML a key
// belongs to the nearest table header above it, so name, icons and contrast have to stay above
// [sizes]: moved below it, contrast would become a size. This is the one preset with a contrast
// line, and it has no [controls] table and no roles set by hand. Background, surface and header
// are equal within each variant, so those fills can't tell one area from another and edges have
// to.
constexpr std::string_view kHighContrast = R"toml(# The built-in "High contrast" theme, written as a theme file: a user theme in the themes folder
# takes the same keys and may start from a copy of this text.
name = "High contrast"
icons = "mono"
# Every edge in the text colour, muted text at 7:1 or more.
contrast = "high"

# Corner radii and lines, in points.
[sizes]
"focus-line" = 3

# Seeds: every colour role of the light variant is derived from these.
[seeds.light]
background = "#ffffff"
surface = "#ffffff"
header = "#ffffff"
text = "#000000"
accent = "#00009f"
selection = "#00009f"
error = "#a00000"
warning = "#6b4000"
success = "#005a00"

# Seeds: every colour role of the dark variant is derived from these.
[seeds.dark]
background = "#000000"
surface = "#000000"
header = "#000000"
text = "#ffffff"
accent = "#1aebff"
selection = "#1aebff"
error = "#ff8080"
warning = "#ffff00"
success = "#3ff23f"
)toml";

// Dotted names such as "radius.part" are quoted because TOML would read the bare form as a table
// radius holding part, which can't coexist with the plain value "radius" = 0. The same holds for
// "button" beside "button.border". Hand-set roles are literal copies and don't follow the seeds:
// the light accent #2672ec is written again for the default button's border and bottom and for the
// caption, so a new accent means four edits. The dark table sets fewer roles than the light one:
// the default button's two edges and the meter's track and edge are left to derivation there.
constexpr std::string_view kMetro = R"toml(# The built-in "Metro" theme, written as a theme file: a user theme in the themes folder
# takes the same keys and may start from a copy of this text.
name = "Metro"
icon-set = "metro"
icons = "mono"

[controls]
"field-focus" = "border"
"check" = "square"
"progress" = "bar"
"scroll" = "classic"
"caption" = "metro"

# Corner radii and lines, in points.
[sizes]
"radius" = 0
"radius.part" = 0
"radius.check" = 0
"radius.flyout" = 0
"radius.menu-item" = 0
"radius.popup" = 0
"radius.toolkit" = 0

# Seeds: every colour role of the light variant is derived from these.
[seeds.light]
background = "#f0f0f0"
surface = "#ffffff"
header = "#ffffff"
text = "#000000"
accent = "#2672ec"
selection = "#cce8ff"
error = "#c42b1c"
warning = "#9d5d00"
success = "#107c10"

# Seeds: every colour role of the dark variant is derived from these.
[seeds.dark]
background = "#1f1f1f"
surface = "#2b2b2b"
header = "#1f1f1f"
text = "#ffffff"
accent = "#1ba1e2"
selection = "#1d4f73"
error = "#ff99a4"
warning = "#fce100"
success = "#6ccb5f"

# Roles set by hand over the derived ones.
[light]
"button" = "#e1e1e1"
"button.border" = "#adadad"
"button.bottom" = "#adadad"
"button.hot" = "#e5f1fb"
"button.pressed" = "#cce4f7"
"button.default.border" = "#2672ec"
"button.default.bottom" = "#2672ec"
"progress.bar" = "#06b025"
"meter.track" = "#e6e6e6"
"meter.edge" = "#bcbcbc"
"scroll.track" = "#f0f0f0"
"scroll.corner" = "#f0f0f0"
"scroll.thumb" = "#a6a6a6"
"scroll.thumb.hot" = "#858585"
"scroll.thumb.pressed" = "#606060"
"caption" = "#2672ec"
"caption.text" = "#ffffff"
"caption.text.inactive" = "#c3d8fa"
"caption.hot" = "#ffffff33"
"caption.pressed" = "#00000033"

# Roles set by hand over the derived ones.
[dark]
"button" = "#333333"
"button.border" = "#5a5a5a"
"button.bottom" = "#5a5a5a"
"button.hot" = "#1d4f73"
"button.pressed" = "#16405e"
"progress.bar" = "#06b025"
"scroll.track" = "#2b2b2b"
"scroll.corner" = "#2b2b2b"
"scroll.thumb" = "#6e6e6e"
"scroll.thumb.hot" = "#8e8e8e"
"scroll.thumb.pressed" = "#b0b0b0"
"caption" = "#1f1f1f"
"caption.text" = "#ffffff"
"caption.text.inactive" = "#8a8a8a"
"caption.hot" = "#ffffff26"
"caption.pressed" = "#ffffff14"
)toml";

// The button's border and bottom repeat its resting fill, #e6e7e7 in light and #3a3a3a in dark, so
// it shows no outline at rest; change the three together or an edge appears. Some values have
// eight digits, a fourth pair after the colour: the light focus ring is the accent 1c71d8 followed
// by bf. The caption buttons use the caption text colour with that pair rising from 1a to 26 on
// hover and 4d when pressed. The dark table ends with nine roles the light one lacks: they keep
// filled buttons and checked boxes on #1c71d8, the light accent, although the dark accent seed is
// #78aeed.
constexpr std::string_view kAdwaita = R"toml(# The built-in "Adwaita" theme, written as a theme file: a user theme in the themes folder
# takes the same keys and may start from a copy of this text.
name = "Adwaita"
icon-set = "adwaita"
icons = "mono"

[controls]
"field-focus" = "ring"
"check" = "adwaita"
"focus" = "ring"
"caption" = "adwaita"

# Corner radii and lines, in points.
[sizes]
"radius" = 6
"radius.part" = 4
"radius.check" = 4
"radius.flyout" = 12
"radius.menu-item" = 6
"radius.popup" = 6
"radius.toolkit" = 6

# Seeds: every colour role of the light variant is derived from these.
[seeds.light]
background = "#fafafa"
surface = "#ffffff"
header = "#ffffff"
text = "#2e3436"
accent = "#1c71d8"
selection = "#d0e2f8"
error = "#c01c28"
warning = "#9c6e03"
success = "#1b8553"

# Seeds: every colour role of the dark variant is derived from these.
[seeds.dark]
background = "#242424"
surface = "#1e1e1e"
header = "#1e1e1e"
text = "#ffffff"
accent = "#78aeed"
selection = "#2a4a6e"
error = "#ff7b63"
warning = "#f8e45c"
success = "#8ff0a4"

# Roles set by hand over the derived ones.
[light]
"button" = "#e6e7e7"
"button.hot" = "#dcdddd"
"button.pressed" = "#c0c2c3"
"button.border" = "#e6e7e7"
"button.bottom" = "#e6e7e7"
"button.default.border" = "#1c71d8"
"button.default.bottom" = "#1c71d8"
"button.accent.bottom" = "#1c71d8"
"field.border" = "#d5d6d7"
"field.bottom" = "#d5d6d7"
"check" = "#ffffff"
"check.hot" = "#f1f1f1"
"check.pressed" = "#e4e4e4"
"check.border" = "#c0bfbc"
"check.border.hot" = "#a9a9a9"
"check.border.pressed" = "#9a9996"
"focus.ring" = "#1c71d8bf"
"caption" = "#ebebeb"
"caption.text" = "#2e3436"
"caption.text.inactive" = "#929595"
"caption.button" = "#2e34361a"
"caption.hot" = "#2e343626"
"caption.pressed" = "#2e34364d"
"caption.close" = "#2e343626"
"caption.close.text" = "#2e3436"
"menubar" = "#ebebeb"
"menubar.bottom" = "#ebebeb"
"menubar.line" = "#dadada"

# Roles set by hand over the derived ones.
[dark]
"button" = "#3a3a3a"
"button.hot" = "#454545"
"button.pressed" = "#666666"
"button.border" = "#3a3a3a"
"button.bottom" = "#3a3a3a"
"button.default.border" = "#78aeed"
"button.default.bottom" = "#78aeed"
"button.accent.bottom" = "#1c71d8"
"field.border" = "#3d3d3d"
"field.bottom" = "#3d3d3d"
"check" = "#1e1e1e"
"check.hot" = "#2a2a2a"
"check.pressed" = "#333333"
"check.border" = "#5e5c64"
"check.border.hot" = "#77767b"
"check.border.pressed" = "#9a9996"
"focus.ring" = "#78aeed8c"
"caption" = "#303030"
"caption.text" = "#ffffff"
"caption.text.inactive" = "#919191"
"caption.button" = "#ffffff1a"
"caption.hot" = "#ffffff26"
"caption.pressed" = "#ffffff4d"
"caption.close" = "#ffffff26"
"caption.close.text" = "#ffffff"
"menubar" = "#303030"
"menubar.bottom" = "#303030"
"menubar.line" = "#1f1f1f"
"button.accent" = "#1c71d8"
"button.accent.hot" = "#2a7de1"
"button.accent.pressed" = "#1a62b9"
"button.accent.text" = "#ffffff"
"button.accent.text.pressed" = "#e6f0fa"
"check.on" = "#1c71d8"
"check.on.hot" = "#2a7de1"
"check.on.pressed" = "#1a62b9"
"check.mark" = "#ffffff"
)toml";

// The two seed tables differ just in background, surface, header and text; accent, selection,
// error, warning and success are the same in both, so a change to one of those five belongs in
// both tables. Hover leaves the fills alone, since "button.hot" equals "button" and "check.hot"
// equals "check"; for the check box the hover cue is its border, which turns to the accent
// #3daee9. The caption inverts on purpose of contrast: "caption.hot" repeats the caption text
// colour and "caption.close.text" repeats the caption fill, #dee0e2 in light and #292c30 in dark,
// so each pair has to be edited together.
constexpr std::string_view kBreeze = R"toml(# The built-in "Breeze" theme, written as a theme file: a user theme in the themes folder
# takes the same keys and may start from a copy of this text.
name = "Breeze"
icon-set = "breeze"
icons = "mono"

[controls]
"field-focus" = "border"
"check" = "breeze"
"button" = "breeze"
"focus" = "frame"
"caption" = "breeze"

# Corner radii and lines, in points.
[sizes]
"radius" = 5
"radius.part" = 3
"radius.check" = 3
"radius.flyout" = 5
"radius.menu-item" = 3
"radius.popup" = 5
"radius.toolkit" = 3

# Seeds: every colour role of the light variant is derived from these.
[seeds.light]
background = "#eff0f1"
surface = "#ffffff"
header = "#ffffff"
text = "#232629"
accent = "#3daee9"
selection = "#3daee9"
error = "#da4453"
warning = "#f67400"
success = "#27ae60"

# Seeds: every colour role of the dark variant is derived from these.
[seeds.dark]
background = "#202326"
surface = "#141618"
header = "#141618"
text = "#fcfcfc"
accent = "#3daee9"
selection = "#3daee9"
error = "#da4453"
warning = "#f67400"
success = "#27ae60"

# Roles set by hand over the derived ones.
[light]
"button" = "#fcfcfc"
"button.hot" = "#fcfcfc"
"button.pressed" = "#c3e5f6"
"button.border" = "#bcbebf"
"button.bottom" = "#bcbebf"
"button.text" = "#232629"
"button.text.pressed" = "#232629"
"button.default.border" = "#81bad8"
"button.default.bottom" = "#81bad8"
"field.border" = "#bcbebf"
"field.bottom" = "#bcbebf"
"check" = "#fcfcfc"
"check.hot" = "#fcfcfc"
"check.pressed" = "#e3e3e3"
"check.border" = "#a8aaac"
"check.border.hot" = "#3daee9"
"check.border.pressed" = "#3daee9"
"check.on" = "#3daee9"
"check.on.hot" = "#3daee9"
"check.on.pressed" = "#2e94c9"
"check.mark" = "#232629"
"focus.ring" = "#1891d1"
"toolbar.hot" = "#e3f2fa"
"toolbar.hot.faint" = "#f0f8fc"
"toolbar.hot.edge" = "#3daee9"
"toolbar.hot.border" = "#3daee9"
"toolbar.pressed" = "#c3e5f6"
"caption" = "#dee0e2"
"caption.text" = "#232629"
"caption.text.inactive" = "#6e7276"
"caption.hot" = "#232629"
"caption.pressed" = "#a6a8aa"
"caption.close" = "#ed5565"
"caption.close.text" = "#dee0e2"
"menubar" = "#dee0e2"
"menubar.bottom" = "#dee0e2"
"menubar.line" = "#c9cbcd"

# Roles set by hand over the derived ones.
[dark]
"button" = "#292c30"
"button.hot" = "#292c30"
"button.pressed" = "#2f5368"
"button.border" = "#5e6063"
"button.bottom" = "#5e6063"
"button.text" = "#fcfcfc"
"button.text.pressed" = "#fcfcfc"
"button.default.border" = "#3c7393"
"button.default.bottom" = "#3c7393"
"field.border" = "#4d5054"
"field.bottom" = "#4d5054"
"check" = "#292c30"
"check.hot" = "#292c30"
"check.pressed" = "#33363a"
"check.border" = "#6e7175"
"check.border.hot" = "#3daee9"
"check.border.pressed" = "#3daee9"
"check.on" = "#3daee9"
"check.on.hot" = "#3daee9"
"check.on.pressed" = "#5bbcef"
"check.mark" = "#fcfcfc"
"focus.ring" = "#3daee9"
"toolbar.hot" = "#24394a"
"toolbar.hot.faint" = "#222c35"
"toolbar.hot.edge" = "#3daee9"
"toolbar.hot.border" = "#3daee9"
"toolbar.pressed" = "#2f5368"
"caption" = "#292c30"
"caption.text" = "#fcfcfc"
"caption.text.inactive" = "#a1a9b1"
"caption.hot" = "#fcfcfc"
"caption.pressed" = "#686a6d"
"caption.close" = "#ed5565"
"caption.close.text" = "#292c30"
"menubar" = "#292c30"
"menubar.bottom" = "#292c30"
"menubar.line" = "#1b1d20"
)toml";

// One name can appear in several tables with unrelated meanings: "button" is a style under
// [controls] and a colour under [light], while header is a seed of #ffffff and also a role set to
// #f2f1e8. All radii are 0 except "radius.button", so buttons alone are rounded. The button's fill
// is the same at rest and on hover, and this is the one preset that sets "button.glow". The
// default button changes its border but keeps the ordinary bottom colour, #003c74 in light.
// "check.on" and "check.mark" share one green per variant, and menu, menu bar and toolbar share
// one hover colour, #c1d2ee in light and #2d4170 in dark.
constexpr std::string_view kLuna = R"toml(# The built-in "Luna" theme, written as a theme file: a user theme in the themes folder
# takes the same keys and may start from a copy of this text.
name = "Luna"
icon-set = "luna"
icons = "color"

[controls]
"field-focus" = "border"
"check" = "luna"
"button" = "luna"
"progress" = "blocks"
"scroll" = "classic"
"focus" = "dotted"
"caption" = "luna"

# Corner radii and lines, in points.
[sizes]
"radius" = 0
"radius.button" = 3
"radius.part" = 0
"radius.check" = 0
"radius.flyout" = 0
"radius.menu-item" = 0
"radius.popup" = 0
"radius.toolkit" = 0

# Seeds: every colour role of the light variant is derived from these.
[seeds.light]
background = "#ece9d8"
surface = "#ffffff"
header = "#ffffff"
text = "#000000"
accent = "#316ac5"
selection = "#316ac5"
error = "#c42b1c"
warning = "#9d5d00"
success = "#1d7c1d"

# Seeds: every colour role of the dark variant is derived from these.
[seeds.dark]
background = "#1f2533"
surface = "#161b26"
header = "#161b26"
text = "#ffffff"
accent = "#6d9cf0"
selection = "#2f5fb8"
error = "#ff8f80"
warning = "#f7c35c"
success = "#6fd36f"

# Roles set by hand over the derived ones.
[light]
"gloss" = "#ffffff"
"button" = "#d8d2c6"
"button.hot" = "#d8d2c6"
"button.pressed" = "#c4bdaf"
"button.border" = "#003c74"
"button.bottom" = "#003c74"
"button.default.border" = "#7fa2ee"
"button.default.bottom" = "#003c74"
"button.glow" = "#f6b73c"
"button.text" = "#000000"
"button.text.pressed" = "#000000"
"button.disabled" = "#f4f3ee"
"button.disabled.border" = "#c9c7ba"
"field.border" = "#7f9db9"
"field.bottom" = "#7f9db9"
"check" = "#ffffff"
"check.hot" = "#ffffff"
"check.pressed" = "#dedbcf"
"check.border" = "#1c5180"
"check.border.hot" = "#1c5180"
"check.border.pressed" = "#1c5180"
"check.border.disabled" = "#cac8bb"
"check.on" = "#21a121"
"check.on.hot" = "#21a121"
"check.on.pressed" = "#1a8a1a"
"check.on.disabled" = "#cac8bb"
"check.mark" = "#21a121"
"progress.bar" = "#2bb52b"
"meter.fill" = "#2bb52b"
"meter.track" = "#ffffff"
"meter.edge" = "#686868"
"focus.ring" = "#000000"
"menu" = "#ffffff"
"menu.item" = "#ffffff"
"menu.hot" = "#c1d2ee"
"menu.border" = "#8a867a"
"menubar" = "#ece9d8"
"menubar.bottom" = "#ece9d8"
"menubar.hot" = "#c1d2ee"
"menubar.open" = "#c1d2ee"
"menubar.line" = "#d8d2bd"
"toolbar.hot" = "#c1d2ee"
"toolbar.hot.faint" = "#dfe8f6"
"toolbar.hot.edge" = "#316ac5"
"toolbar.hot.border" = "#316ac5"
"toolbar.pressed" = "#98b5e2"
"scroll.track" = "#f7f6f1"
"scroll.corner" = "#ece9d8"
"scroll.thumb" = "#9db6ec"
"scroll.thumb.hot" = "#7c9de4"
"scroll.thumb.pressed" = "#5f86d8"
"header" = "#f2f1e8"
"header.sep" = "#cbc7b8"
"header.line" = "#d6d2c2"
"header.sorted" = "#e8e6da"
"caption" = "#0a54e0"
"caption.inactive" = "#7a96df"
"caption.text" = "#ffffff"
"caption.text.inactive" = "#d8e4f8"
"caption.button" = "#2f6ff0"
"caption.close" = "#e0441c"
"caption.close.text" = "#ffffff"

# Roles set by hand over the derived ones.
[dark]
"gloss" = "#6a7795"
"button" = "#3a4560"
"button.hot" = "#3a4560"
"button.pressed" = "#2c3550"
"button.border" = "#6a80b4"
"button.bottom" = "#6a80b4"
"button.default.border" = "#4d7fe0"
"button.default.bottom" = "#6a80b4"
"button.glow" = "#e0a13a"
"button.text" = "#ffffff"
"button.text.pressed" = "#ffffff"
"button.disabled" = "#2a3142"
"button.disabled.border" = "#3c4558"
"field.border" = "#4a5a7c"
"field.bottom" = "#4a5a7c"
"check" = "#161b26"
"check.hot" = "#1e2535"
"check.pressed" = "#262f44"
"check.border" = "#7b93c8"
"check.border.hot" = "#7b93c8"
"check.border.pressed" = "#7b93c8"
"check.border.disabled" = "#3c4558"
"check.on" = "#4fc24f"
"check.on.hot" = "#4fc24f"
"check.on.pressed" = "#3fa83f"
"check.on.disabled" = "#4a5266"
"check.mark" = "#4fc24f"
"progress.bar" = "#2fae2f"
"meter.fill" = "#2fae2f"
"meter.track" = "#161b26"
"meter.edge" = "#4a5a7c"
"focus.ring" = "#ffffff"
"menu" = "#1c2230"
"menu.item" = "#1c2230"
"menu.hot" = "#2d4170"
"menu.border" = "#3c4558"
"menubar" = "#1f2533"
"menubar.bottom" = "#1f2533"
"menubar.hot" = "#2d4170"
"menubar.open" = "#2d4170"
"menubar.line" = "#121620"
"toolbar.hot" = "#2d4170"
"toolbar.hot.faint" = "#232f48"
"toolbar.hot.edge" = "#4d7fe0"
"toolbar.hot.border" = "#4d7fe0"
"toolbar.pressed" = "#25365e"
"scroll.track" = "#1a1f2b"
"scroll.corner" = "#1f2533"
"scroll.thumb" = "#4f6596"
"scroll.thumb.hot" = "#6079b0"
"scroll.thumb.pressed" = "#7890c6"
"header" = "#232a3a"
"header.sep" = "#3c4558"
"header.line" = "#2e3648"
"header.sorted" = "#2a3245"
"caption" = "#0b3fa8"
"caption.inactive" = "#3a4f7e"
"caption.text" = "#ffffff"
"caption.text.inactive" = "#a9b8d6"
"caption.button" = "#2558c8"
"caption.close" = "#c8401c"
"caption.close.text" = "#ffffff"
)toml";

// Here the button has a distinct fill for each state, #cfcfcf, #a9daf6 and #6cb5de in light, so
// hover shows in the fill itself. The light menu bar is the one place among the presets where
// "menubar" and "menubar.bottom" differ, #e3ecf7 against #e1e9f5; the dark variant uses #1f2a36
// for both. The dark default button, hovered check border and focused toolbar edges repeat the
// dark accent #5aa4e6 as literals, whereas the light default button uses #3c7fb1 rather than the
// light accent #3274c2. "caption.hot" and "caption.pressed" aren't set in either variant, so both
// stay as derived.
constexpr std::string_view kAero = R"toml(# The built-in "Aero" theme, written as a theme file: a user theme in the themes folder
# takes the same keys and may start from a copy of this text.
name = "Aero"
icon-set = "aero"
icons = "color"

[controls]
"field-focus" = "border"
"check" = "aero"
"button" = "aero"
"progress" = "gloss"
"scroll" = "classic"
"focus" = "dotted"
"caption" = "aero"

# Corner radii and lines, in points.
[sizes]
"radius" = 2
"radius.button" = 3
"radius.part" = 2
"radius.check" = 0
"radius.flyout" = 4
"radius.menu-item" = 3
"radius.popup" = 3
"radius.toolkit" = 2

# Seeds: every colour role of the light variant is derived from these.
[seeds.light]
background = "#f0f0f0"
surface = "#ffffff"
header = "#ffffff"
text = "#000000"
accent = "#3274c2"
selection = "#cce8ff"
error = "#c42b1c"
warning = "#9d5d00"
success = "#0f7b0f"

# Seeds: every colour role of the dark variant is derived from these.
[seeds.dark]
background = "#22272e"
surface = "#1a1e24"
header = "#1a1e24"
text = "#ffffff"
accent = "#5aa4e6"
selection = "#25476b"
error = "#ff8f8f"
warning = "#f7c35c"
success = "#6ccb5f"

# Roles set by hand over the derived ones.
[light]
"gloss" = "#ffffff"
"button" = "#cfcfcf"
"button.hot" = "#a9daf6"
"button.pressed" = "#6cb5de"
"button.border" = "#707070"
"button.bottom" = "#707070"
"button.default.border" = "#3c7fb1"
"button.default.bottom" = "#3c7fb1"
"button.text" = "#000000"
"button.text.pressed" = "#000000"
"button.disabled" = "#f4f4f4"
"button.disabled.border" = "#adb2b5"
"field.border" = "#abadb3"
"field.bottom" = "#abadb3"
"check" = "#f4f4f4"
"check.hot" = "#def4fd"
"check.pressed" = "#c2e4f6"
"check.border" = "#8e8f8f"
"check.border.hot" = "#3c7fb1"
"check.border.pressed" = "#2c628b"
"check.border.disabled" = "#bcbcbc"
"check.on" = "#3b6fb6"
"check.on.hot" = "#4a85d1"
"check.on.pressed" = "#2f5f9e"
"check.on.disabled" = "#bcbcbc"
"check.mark" = "#25356e"
"progress.bar" = "#06b025"
"meter.fill" = "#06b025"
"meter.track" = "#e6e6e6"
"meter.edge" = "#a8a8a8"
"focus.ring" = "#000000"
"menu" = "#f5f5f5"
"menu.item" = "#f5f5f5"
"menu.hot" = "#dce9f8"
"menu.border" = "#979797"
"menubar" = "#e3ecf7"
"menubar.bottom" = "#e1e9f5"
"menubar.hot" = "#cfe2f8"
"menubar.open" = "#bed8f6"
"menubar.line" = "#c5d3e6"
"toolbar.hot" = "#dceaf9"
"toolbar.hot.faint" = "#edf4fc"
"toolbar.hot.edge" = "#7da2ce"
"toolbar.hot.border" = "#7da2ce"
"toolbar.pressed" = "#c2dbf6"
"scroll.track" = "#f0f0f0"
"scroll.corner" = "#f0f0f0"
"scroll.thumb" = "#a7a9b0"
"scroll.thumb.hot" = "#7fb0dc"
"scroll.thumb.pressed" = "#5a97cc"
"header" = "#ffffff"
"header.sep" = "#dde3ea"
"header.sorted" = "#f2f7fc"
"caption" = "#9cc0e6"
"caption.inactive" = "#cddbea"
"caption.text" = "#000000"
"caption.text.inactive" = "#5e6a78"
"caption.button" = "#86aedb"
"caption.close" = "#c74343"
"caption.close.text" = "#ffffff"

# Roles set by hand over the derived ones.
[dark]
"gloss" = "#7a828e"
"button" = "#3b4048"
"button.hot" = "#2b5b86"
"button.pressed" = "#22496d"
"button.border" = "#5d636d"
"button.bottom" = "#5d636d"
"button.default.border" = "#5aa4e6"
"button.default.bottom" = "#5aa4e6"
"button.text" = "#ffffff"
"button.text.pressed" = "#ffffff"
"button.disabled" = "#2a2e35"
"button.disabled.border" = "#3b4048"
"field.border" = "#4a515b"
"field.bottom" = "#4a515b"
"check" = "#2a2f37"
"check.hot" = "#24425f"
"check.pressed" = "#1f3a54"
"check.border" = "#7d838c"
"check.border.hot" = "#5aa4e6"
"check.border.pressed" = "#5aa4e6"
"check.border.disabled" = "#555b64"
"check.on" = "#5aa4e6"
"check.on.hot" = "#73b4ec"
"check.on.pressed" = "#4a90d0"
"check.on.disabled" = "#555b64"
"check.mark" = "#a6d4ff"
"progress.bar" = "#2fbf4f"
"meter.fill" = "#2fbf4f"
"meter.track" = "#1a1e24"
"meter.edge" = "#4a515b"
"focus.ring" = "#ffffff"
"menu" = "#24292f"
"menu.item" = "#24292f"
"menu.hot" = "#2f4a66"
"menu.border" = "#3b4048"
"menubar" = "#1f2a36"
"menubar.bottom" = "#1f2a36"
"menubar.hot" = "#2f4a66"
"menubar.open" = "#355578"
"menubar.line" = "#121820"
"toolbar.hot" = "#2b4058"
"toolbar.hot.faint" = "#253240"
"toolbar.hot.edge" = "#5aa4e6"
"toolbar.hot.border" = "#5aa4e6"
"toolbar.pressed" = "#22496d"
"scroll.track" = "#1d2127"
"scroll.corner" = "#22272e"
"scroll.thumb" = "#59606b"
"scroll.thumb.hot" = "#5f8fbf"
"scroll.thumb.pressed" = "#79a9d8"
"header" = "#1f242b"
"header.sep" = "#363c45"
"header.sorted" = "#25303c"
"caption" = "#2a3a4f"
"caption.inactive" = "#3a4554"
"caption.text" = "#ffffff"
"caption.text.inactive" = "#9aa6b5"
"caption.button" = "#3c516b"
"caption.close" = "#b83a3a"
"caption.close.text" = "#ffffff"
)toml";

// Ordinary buttons stay grey at rest and on hover and turn blue when pressed: #d4d4d4, #cbcbcb,
// then #8db2ea in light. Accent buttons are set by hand in both variants, text included, because
// the fills differ in lightness: black text on #5c9cf0 in light, white on #2f6fd0 in dark. Change
// such a fill and its text has to be judged again. The bottom edge of an accent button matches the
// default button's border, #2c64b8 in light and #1f4f99 in dark. In dark, the menu and menu bar
// highlights and the pressed toolbar repeat the selection seed #2c5aa0, so they don't move with
// it.
constexpr std::string_view kAqua = R"toml(# The built-in "Aqua" theme, written as a theme file: a user theme in the themes folder
# takes the same keys and may start from a copy of this text.
name = "Aqua"
icon-set = "aqua"
icons = "color"

[controls]
"field-focus" = "ring"
"check" = "aqua"
"button" = "aqua"
"progress" = "gloss"
"scroll" = "classic"
"focus" = "ring"
"caption" = "aqua"

# Corner radii and lines, in points.
[sizes]
"radius" = 3
"radius.part" = 3
"radius.check" = 3
"radius.flyout" = 6
"radius.menu-item" = 0
"radius.popup" = 4
"radius.toolkit" = 3

# Seeds: every colour role of the light variant is derived from these.
[seeds.light]
background = "#e8e8e8"
surface = "#ffffff"
header = "#ffffff"
text = "#000000"
accent = "#3875d7"
selection = "#3875d7"
error = "#c42b1c"
warning = "#9d5d00"
success = "#1e7f2e"

# Seeds: every colour role of the dark variant is derived from these.
[seeds.dark]
background = "#2b2b2b"
surface = "#1e1e1e"
header = "#1e1e1e"
text = "#ffffff"
accent = "#5a9cf5"
selection = "#2c5aa0"
error = "#ff8f80"
warning = "#f7c35c"
success = "#6ccb5f"

# Roles set by hand over the derived ones.
[light]
"gloss" = "#ffffff"
"button" = "#d4d4d4"
"button.hot" = "#cbcbcb"
"button.pressed" = "#8db2ea"
"button.border" = "#8b8b8b"
"button.bottom" = "#8b8b8b"
"button.text" = "#000000"
"button.text.pressed" = "#000000"
"button.default.border" = "#2c64b8"
"button.default.bottom" = "#2c64b8"
"button.accent" = "#5c9cf0"
"button.accent.hot" = "#4e90ea"
"button.accent.pressed" = "#3a7bdc"
"button.accent.bottom" = "#2c64b8"
"button.accent.text" = "#000000"
"button.accent.text.pressed" = "#000000"
"button.disabled" = "#ececec"
"button.disabled.border" = "#bdbdbd"
"field.border" = "#9a9a9a"
"field.bottom" = "#9a9a9a"
"check" = "#e0e0e0"
"check.hot" = "#d4d4d4"
"check.pressed" = "#c4c4c4"
"check.border" = "#8b8b8b"
"check.border.hot" = "#7a7a7a"
"check.border.pressed" = "#6a6a6a"
"check.border.disabled" = "#bdbdbd"
"check.on" = "#4c8ff0"
"check.on.hot" = "#4285ea"
"check.on.pressed" = "#2f6fd6"
"check.on.disabled" = "#c4c4c4"
"check.mark" = "#10203a"
"focus.ring" = "#3a7ad6"
"progress.bar" = "#4a8ee8"
"meter.fill" = "#4a8ee8"
"meter.track" = "#f0f0f0"
"meter.edge" = "#9a9a9a"
"menu" = "#f6f6f6"
"menu.item" = "#f6f6f6"
"menu.hot" = "#cddcf6"
"menu.border" = "#b5b5b5"
"menubar" = "#cbcbcb"
"menubar.bottom" = "#cbcbcb"
"menubar.hot" = "#b8c9e8"
"menubar.open" = "#a9bfe6"
"menubar.line" = "#a5a5a5"
"toolbar.hot" = "#d7d7d7"
"toolbar.hot.faint" = "#e0e0e0"
"toolbar.hot.edge" = "#a8a8a8"
"toolbar.hot.border" = "#a8a8a8"
"toolbar.pressed" = "#c4c4c4"
"scroll.track" = "#efefef"
"scroll.corner" = "#e8e8e8"
"scroll.thumb" = "#7ea6e0"
"scroll.thumb.hot" = "#6595da"
"scroll.thumb.pressed" = "#4c82d0"
"header" = "#f4f4f4"
"header.sep" = "#cfcfcf"
"header.sorted" = "#d5e3f7"
"caption" = "#cbcbcb"
"caption.inactive" = "#e3e3e3"
"caption.text" = "#262626"
"caption.text.inactive" = "#8a8a8a"
"caption.button" = "#8f9db3"
"caption.close" = "#e0443e"
"caption.close.text" = "#ffffff"
"caption.hot" = "#00000014"
"caption.pressed" = "#00000024"

# Roles set by hand over the derived ones.
[dark]
"gloss" = "#8a8a8a"
"button" = "#4a4a4a"
"button.hot" = "#555555"
"button.pressed" = "#2f5fa8"
"button.border" = "#6a6a6a"
"button.bottom" = "#6a6a6a"
"button.text" = "#ffffff"
"button.text.pressed" = "#ffffff"
"button.default.border" = "#1f4f99"
"button.default.bottom" = "#1f4f99"
"button.accent" = "#2f6fd0"
"button.accent.hot" = "#3b7be0"
"button.accent.pressed" = "#255fb8"
"button.accent.bottom" = "#1f4f99"
"button.accent.text" = "#ffffff"
"button.accent.text.pressed" = "#e6f0fa"
"button.disabled" = "#333333"
"button.disabled.border" = "#444444"
"field.border" = "#5a5a5a"
"field.bottom" = "#5a5a5a"
"check" = "#3a3a3a"
"check.hot" = "#444444"
"check.pressed" = "#505050"
"check.border" = "#6e6e6e"
"check.border.hot" = "#7d7d7d"
"check.border.pressed" = "#8a8a8a"
"check.border.disabled" = "#4a4a4a"
"check.on" = "#3b7be0"
"check.on.hot" = "#4a88ea"
"check.on.pressed" = "#2f6fd0"
"check.on.disabled" = "#555555"
"check.mark" = "#ffffff"
"focus.ring" = "#5a9cf5"
"progress.bar" = "#3b7be0"
"meter.fill" = "#3b7be0"
"meter.track" = "#1e1e1e"
"meter.edge" = "#5a5a5a"
"menu" = "#2a2a2a"
"menu.item" = "#2a2a2a"
"menu.hot" = "#2c5aa0"
"menu.border" = "#444444"
"menubar" = "#363636"
"menubar.bottom" = "#363636"
"menubar.hot" = "#2c5aa0"
"menubar.open" = "#2c5aa0"
"menubar.line" = "#1a1a1a"
"toolbar.hot" = "#3a3a3a"
"toolbar.hot.faint" = "#333333"
"toolbar.hot.edge" = "#5a5a5a"
"toolbar.hot.border" = "#5a5a5a"
"toolbar.pressed" = "#2c5aa0"
"scroll.track" = "#242424"
"scroll.corner" = "#2b2b2b"
"scroll.thumb" = "#5c6f8f"
"scroll.thumb.hot" = "#6d84ab"
"scroll.thumb.pressed" = "#8098c2"
"header" = "#262626"
"header.sep" = "#3c3c3c"
"header.sorted" = "#24395a"
"caption" = "#3a3a3a"
"caption.inactive" = "#2e2e2e"
"caption.text" = "#e8e8e8"
"caption.text.inactive" = "#8a8a8a"
"caption.button" = "#68768c"
"caption.close" = "#d0403a"
"caption.close.text" = "#ffffff"
"caption.hot" = "#ffffff1a"
"caption.pressed" = "#ffffff26"
)toml";

// Pairs a key with its text; row order is the order callers see. The key is separate from the name
// inside the text, "high-contrast" against "High contrast", so changing one leaves the other as it
// was, and nothing here checks that keys are unique. The views hold a pointer and a length into
// literals with static storage, so a copied PresetText stays valid for the whole run. A new preset
// needs both its constant above and a row here: the constants have internal linkage, so without a
// row the text can't be reached from outside.
constexpr PresetText kPresets[] = {
    {"high-contrast", kHighContrast},
    {"metro", kMetro},
    {"adwaita", kAdwaita},
    {"breeze", kBreeze},
    {"luna", kLuna},
    {"aero", kAero},
    {"aqua", kAqua},
};

}  // namespace

// The span takes its length from the array type, so a row added to kPresets needs no edit here. It
// points at static storage: it can't dangle, and repeated calls give the same elements. There is
// no lookup by key; a caller walks the rows and compares. The classic theme has no row, so an
// index here isn't a menu position: "metro" is index 1, but third in a menu that starts with
// classic.
std::span<const PresetText> preset_texts() { return kPresets; }

}  // namespace themefile
