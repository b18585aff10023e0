#pragma once
// How the Options window hosts its pages: each page is a body function
// (windows/optparts/page_context.h) drawn inside the page frame with the window's body context and
// the working state. The pages of other folders plug in by a line in the table of option_pages.cpp.
// UI thread, inside the Options window's frame.

#include <string_view>

#include "app/options/options_form.h"
#include "ui/dialog/dialog_runner.h"
#include "windows/optparts/page_context.h"

namespace options {

// A page key and its body.
struct HostedPage {
  std::string_view key;
  PageBody body;
};

// A small dialog a page opens by putting `form.sub_dialog` with its id: its title, inner size in
// points (a height of 0: 22 per line of its checks and 120) and body. The body answers 0 while
// open, 1 for OK, 2 for Cancel (ok_cancel_bar); on OK `apply` writes what it edited into the
// working settings. `upkeep`, when there is one, runs before each frame of it with the window's
// state.
struct HostedSubDialog {
  std::string_view id;
  float width = 0, height = 0;
  int (*body)(dialog::BodyContext& b, app::OptionsSubDialog& edited);
  void (*apply)(const app::OptionsSubDialog& edited, settings::Settings& working);
  // Whether the dialog changes an entry that is there (its title then says so); none: it never does.
  bool (*edits)(const app::OptionsSubDialog& edited) = nullptr;
  void (*upkeep)(app::OptionsForm& form) = nullptr;
};

// The page keys of the tabs in their numbering (app::OptionsPage): "general", "types", "saveto",
// "downloads", "connection", "proxy", "logins", "accounts", "sounds", "regional", "archives",
// "remote". Pure.
[[nodiscard]] std::string_view page_key(std::size_t page);

// The body of a page key; none for a page not built yet (the frame then shows an empty page).
[[nodiscard]] PageBody page_body(std::string_view key);
// The sub-dialog of an id; none for an id no page hosts.
[[nodiscard]] const HostedSubDialog* sub_dialog(std::string_view id);
// The English title of the hosted sub-dialog `id`, for an entry it edits or adds ("Edit exception",
// "New exception").
[[nodiscard]] std::string_view sub_dialog_title(std::string_view id, bool edits);

}  // namespace options
