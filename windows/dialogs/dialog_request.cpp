/*
 * Fills a dialog request from the caller's id, title and size, the table of dialogs, the UI
 * language and the theme.
 */
#include "windows/dialogs/dialog_request.h"

#include <string>

#include "texts/ui_language.h"
#include "ui/dialog/dialog_table.h"
#include "ui/theme/current_theme.h"
#include "ui/window/window_styling.h"

namespace dialogs {

dialog::DialogRequest dialog_request(std::string_view id, std::string_view english_title, float width, float height) {
  dialog::DialogRequest r;
  r.id = std::string(id);
  r.title = std::string(i18n::tr(english_title));
  r.width = width;
  r.height = height;
  // An id without an entry in the table keeps the request's own defaults for these three fields.
  if (const auto kind = dialog::dialog_kind(id)) {
    r.minimise = kind->minimise;
    r.takes_focus = !kind->opens_by_itself;
    // A window that opens by itself does not take the focus, and goes under the focused window
    // unless its entry says it is shown on top.
    r.under_focused = kind->opens_by_itself && !kind->shown_on_top;
  }
  r.app_caption = theme_draws_captions();
  r.right_to_left = i18n::catalogue().is_rtl(i18n::current_language());
  r.caption_language = {&i18n::catalogue(), i18n::current_language()};
  return r;
}

bool theme_draws_captions() { return window::theme_draws_captions(theme::current_theme()); }

}  // namespace dialogs
