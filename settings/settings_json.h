#pragma once
// The settings record as JSON: the `settings` member of downloads.json (the list store writes the
// file and calls these for that member) and the value trees of the Options merge.
//
// Reading accepts an object keyed by the 118 key texts (unknown keys are read over, a repeated
// key fails, missing keys take the default record's values) or an array in declaration order.
// Secret fields are opened from their stored form on the way in and sealed on the way out,
// unless the calling thread holds secrets::KeepStoredForm (see secrets.h). Any thread.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"
#include "core/json_value.h"

namespace settings {

// Position (1 to 118) of a key text, matched whole and byte for byte; nullopt for unknown keys.
[[nodiscard]] std::optional<std::size_t> field_for_key(std::string_view key);
// Key text of a position 1 to 118.
[[nodiscard]] std::string_view key_name(std::size_t position);

// A complete record, or the first failure with the position where reading stopped. Never a
// partial record.
[[nodiscard]] std::expected<Settings, json::Error> read_from_value(const json::Value& value);
// Parses `text` (one JSON value, blanks around it allowed) and reads it as above; syntax errors
// come from the strict reader with their line and column.
[[nodiscard]] std::expected<Settings, json::Error> read_from_text(std::string_view text);

// The settings object as text in the list file's layout: two blanks per level, members one per
// line, "[]" and "{}" for empty containers, non-ASCII as UTF-8. `level` is the nesting level at
// which the object itself stands (1 inside downloads.json): its members are indented by
// (level + 1) units and its closing brace by `level` units; the opening brace is not indented.
// A secret that cannot be sealed is written empty, never in the clear.
[[nodiscard]] std::string write_object(const Settings& s, std::size_t level = 1);
// The settings as one object value of 118 members. With the flag clear a secret that cannot be
// sealed is carried in a readable form: the tree is for memory, never for a file.
[[nodiscard]] json::Value write_value_object(const Settings& s);

// Merge of a confirmed Options dialog: every key whose value in `edited` differs from `opened`
// (the copy taken when the dialog opened) replaces that key of `current`; other keys keep
// `current`'s values. Secrets are compared by their opened values. UI thread.
[[nodiscard]] Settings round_trip(const Settings& current, const Settings& opened, const Settings& edited);

// Any value tree in the same layout, at nesting level `level` (shared with the list store).
[[nodiscard]] std::string pretty_text(const json::Value& value, std::size_t level = 0);
// The same text appended to `out`.
void append_pretty_text(std::string& out, const json::Value& value, std::size_t level);
// The same tree on one line, without spaces (strings keep their line breaks escaped).
[[nodiscard]] std::string one_line_text(const json::Value& value);
// Structural equality of two value trees (positions ignored; numbers by their text).
[[nodiscard]] bool same_value(const json::Value& a, const json::Value& b);

// The named values and records the list file shares with the settings (its items' `category` and
// their video part's `subs`), in the same forms as inside the settings.
[[nodiscard]] std::expected<Category, json::Error> read_category(const json::Value& value);
[[nodiscard]] json::Value category_value(const Category& category);
[[nodiscard]] std::expected<Subs, json::Error> read_subs(const json::Value& value);
[[nodiscard]] json::Value subs_value(const Subs& subs);
[[nodiscard]] std::expected<View, json::Error> read_view(const json::Value& value);

// "opengl", "direct3d", "vulkan", "metal"; other names fail as an unknown variant.
[[nodiscard]] std::expected<Api, std::string> read_renderer_api(std::string_view name);

}  // namespace settings
