/*
 * Shows the Find window and starts the search when it is confirmed. The body edits the query
 * inside the window's slot, so what was typed and ticked lasts between frames. Its result is true
 * for Find, false for Cancel or Escape, and empty while the window stays open.
 */
#include "windows/dialogs/find_window.h"
#include "app/slots/window_slots.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/actions/dialog_opens.h"
#include "texts/ui_language.h"
#include "core/ascii.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/edit_focus.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"

namespace dialogs {
namespace {

constexpr float kFindWidth = 345, kFindHeight = 241;

std::optional<bool> find_body(dialog::BodyContext& b, app::FindWindow& window) {
  widgets::MirrorScope span(b.x, b.at_x(kFindWidth), b.right_to_left);
  find::FindRequest& q = window.query;
  paint_line(b, 11, 21, i18n::tr("Find:"));
  const auto box = winui::edit_box_leading({b.at_x(11), b.at_y(31), b.at_x(335), b.at_y(54)}, q.text, true, false);
  // The focus is requested once per opened window; asking in every frame would keep pulling the
  // keyboard back from the other controls.
  if (!window.focus_sent) {
    winui::focus_edit_box(box);
    window.focus_sent = true;
  }
  (void)dialog_check(b, 11, 60, q.file_name, "File name or part of the name");
  (void)dialog_check(b, 11, 82, q.description, "Description or part of the description");
  (void)dialog_check(b, 11, 104, q.addresses, "Site name/Download link/Parent web page/Referer");
  paint::etched_separator(b.painter, b.at_x(11), b.at_y(143), b.pt(324));
  (void)dialog_check(b, 23, 159, q.match_case, "Match case");
  (void)dialog_check(b, 23, 180, q.whole, "Match whole string only");
  // Worked out after the edit box and the check boxes have run, so a change made in this frame
  // already counts for the button and for Enter.
  const bool enabled = find_enabled(q);
  // The measured width is in pixels; dividing by the scale gives the points the layout works in.
  const auto [left, width] = find_button_place(b.text.measure().width(i18n::tr("Find")) / b.scale);
  const auto find = dialog_button(b, left, 207, width, "Find",
                                  enabled ? winui::ButtonKind::default_button : winui::ButtonKind::disabled);
  if (!enabled) {
    paint::hover_full_text({b.at_x(left), b.at_y(207), b.at_x(left + width), b.at_y(228)},
                           paint::full_text_id({"find-disabled"}),
                           i18n::tr("Type what to find, and tick at least one place to look"));
  }
  const auto cancel = dialog_button(b, 198, 207, 73, "Cancel", winui::ButtonKind::normal);
  const widgets::FrameInput& in = widgets::current_input();
  if (cancel.clicked || widgets::escape_pressed(in)) return false;
  // Enter needs the same condition as the button, so an incomplete query cannot be sent from the
  // keyboard.
  if (enabled && (find.clicked || widgets::enter_pressed(in))) return true;
  return std::nullopt;
}

}  // namespace

// Text made only of blanks counts as empty, and at least one place to look must be ticked.
bool find_enabled(const find::FindRequest& query) {
  return !ascii::trim(query.text).empty() && (query.file_name || query.description || query.addresses);
}

// Widens the button evenly around its 73 pt place, then holds it between 11 and 190, short of
// Cancel at 198. A caption of 60 gives left 73, width 73; 120 gives left 49, width 120. A caption
// of 200 is limited to 179, and the right limit moves left from 20 to 11.
std::pair<float, float> find_button_place(float caption_width) {
  const float width = std::clamp(std::ceil(caption_width), 73.0f, 179.0f);
  const float left = std::max(11.0f, std::min(std::floor((73 - width) / 2 + 73), 190 - width));
  return {left, width};
}

void run_find_window(app::App& app) {
  if (!app.slots->find_window) return;
  const dialog::DialogRequest request = dialog_request("find", "Find file", kFindWidth, kFindHeight);
  std::optional<app::FindWindow>* slot = &app.slots->find_window;
  const auto found = dialog::show_dialog<bool>(
      request,
      [slot](dialog::BodyContext& b) -> std::optional<bool> {
        if (!*slot) return false;
        return find_body(b, **slot);
      },
      false);
  if (!found) return;
  if (*found) {
    // The query is copied so that the call does not depend on the slot, which it can reach through
    // `app`.
    const find::FindRequest query = app.slots->find_window->query;
    app::find_from_window(app, query);
  } else {
    // Only a cancelled or closed window empties the slot here; after Find this function leaves it
    // to find_from_window.
    app.slots->find_window.reset();
  }
}

}  // namespace dialogs
