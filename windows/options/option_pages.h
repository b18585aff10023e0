#pragma once
// How the Options window hosts its pages: each page is a body function drawn inside the page frame
// (from (6, 45) to (421, 468) in the window's points) with the window's body context and the working
// state. The pages of other folders plug in by a line in the table of option_pages.cpp. UI thread,
// inside the Options window's frame.

#include <string_view>

#include "app/app.h"
#include "app/options/options_form.h"
#include "ui/dialog/dialog_runner.h"

namespace options {

struct PageContext {
  dialog::BodyContext& body;  // positions in the window's points: body.at_x(x), body.at_y(y)
  app::OptionsForm& form;     // form.working: the settings the page edits in place
  app::App& app;              // read only: lists and services a page shows
};

using PageBody = void (*)(PageContext& page);

// A page key and its body.
struct HostedPage {
  std::string_view key;
  PageBody body;
};

// The page keys of the tabs in their numbering (app::OptionsPage): "general", "types", "saveto",
// "downloads", "connection", "proxy", "logins", "accounts", "sounds", "regional", "archives",
// "remote". Pure.
[[nodiscard]] std::string_view page_key(std::size_t page);

// The body of a page key; none for a page not built yet (the frame then shows an empty page).
[[nodiscard]] PageBody page_body(std::string_view key);

}  // namespace options
