#pragma once
// Opening the Options window on a page, and what its OK and Cancel do to the App's settings. UI
// thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/actions/action_window.h"
#include "app/app.h"

namespace app {

// The page a page key names ("types", "saveto", "connection", ... "remote"; "pair" the remote
// page); every other key, the empty one included, the General page. Pure.
[[nodiscard]] std::size_t options_page_for_key(std::string_view key);

// The working state of a window opened on `page_key` over `settings`.
[[nodiscard]] OptionsForm new_options_form(const settings::Settings& settings, std::string_view page_key);

// Opens the window on the key's page; an open window shows that page and comes forward. "panels"
// also opens the Download panels dialog on the working settings; "pair" the remote page with
// "Pair a device" (apply_remote_and_pair); "account" the first page with "Add an account"; "test"
// the first page with the browser integration test.
void open_options(App& app, ActionWindow& window, std::string_view page_key);

// A number as typed: an optional "+" then decimal digits only, no more than `largest`; anything
// else (empty, a sign alone, another character, too large) gives `invalid`. Pure.
[[nodiscard]] std::uint64_t typed_number(std::string_view text, std::uint64_t invalid, std::uint64_t largest);

// A row taken out of a table while a dialog edits the row at `edited`: a later row moves up one;
// the edited row itself gone, the dialog's OK adds its entry anew (none). Pure.
void follow_removed_row(std::optional<std::size_t>& edited, std::size_t removed);

// The working settings with the typed numbers read back: connections (invalid 8, 0 gives 1, at most
// 32 or 128 with many connections), quota size (invalid 200, 0 gives 1), quota hours (invalid 5, 0
// gives 1), smallest capture size (invalid 0), the remote-control port (typed_remote_port). Pure.
[[nodiscard]] settings::Settings confirmed_options(const OptionsForm& form);

// A folder as the Save to page shows it: ending in "/". Pure.
[[nodiscard]] std::string folder_with_separator(const std::filesystem::path& folder);
// The folder typed for the selected category becomes its own folder in the working settings; an
// empty text, or the category's default folder under `base` (trailing "/" aside), clears it.
void apply_category_folder(OptionsForm& form, const std::filesystem::path& base);

// OK: the keys the window changed replace the App's values, the others keep what the App holds
// now; the running downloads get the global limit again and the settings are saved. Closes the
// window and its "Pair a device". Cancel: the same closing, nothing changes (the logic step gives
// the remote-control service the App's own settings again).
void confirm_options(App& app);
void cancel_options(App& app);

}  // namespace app
