#pragma once
// What an Options page body is handed: the window's body context, the working state and the App.
// Each page is a body function drawn inside the page frame (from (6, 45) to (421, 468) in the
// window's points). UI thread, inside the Options window's frame.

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

}  // namespace options
