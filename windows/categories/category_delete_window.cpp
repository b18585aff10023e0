/*
 * Asks whether a category's downloads move or leave the list, and carries the answer out. The
 * App's slot is both the question's data and its open flag: an empty slot means no dialog, and the
 * body writes the chosen option straight into it. Each frame the height kept under the dialog's
 * key sizes the window and shifts the body's lower rows, so both must use the same number. A
 * question that needs another height stores it for the next frame.
 */
#include "windows/categories/category_delete_window.h"
#include "app/slots/window_slots.h"

#include <algorithm>
#include <chrono>

#include "app/categories/category_form.h"
#include "app/categories/category_windows.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/paint/text_painters.h"
#include "ui/text/caption.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/dialog_state.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/window/window_shell.h"
#include "windows/dialogs/dialog_request.h"

namespace categories {
namespace {

constexpr std::string_view kId = "delete-category";
constexpr float kWidth = 500, kHeight = 150, kLine = 13;

// A button as wide as its caption needs, 73 to 140 points, ending at `right` (window units).
widgets::RectF caption_button_rect(dialog::BodyContext& b, std::string_view caption, float right, float top) {
  const float w = std::clamp(text::caption_width_ceil(b.text.width(caption), b.pt(73)), b.pt(73), b.pt(140));
  return {right - w, top, right, top + b.pt(21)};
}

}  // namespace

std::string delete_question(const settings::Category& category) {
  // The title can run against the direction of the translated sentence; isolating it keeps the
  // quotes and words around it in order.
  return intl::fill_placeholders(i18n::tr("Delete the category \"{category}\"? Its files stay where they are."),
                                 {{"category", intl::isolate_first_strong(shown_title(category))}});
}

DeleteAnswer delete_category_body(dialog::BodyContext& b, std::string_view question, std::string_view key, float grown,
                                  bool& remove) {
  widgets::MirrorScope span(b.x, b.at_x(kWidth), b.right_to_left);
  const std::string_view language = i18n::catalogue().language_code(i18n::current_language());
  const std::size_t lines =
      paint::wrapped_text(b.painter, b.text, b.at_x(11), b.at_y(22), question, theme::current_palette()[theme::Role::text],
                          b.at_x(489), b.pt(kLine), language, b.right_to_left);
  // The fixed layout has room for two lines. A question of four lines needs 13 * 2 = 26 points
  // more, which makes the window 176 high and moves the first choice from 52 to 78.
  const float needed = lines > 2 ? kLine * static_cast<float>(lines - 2) : 0;
  // Writing only a changed height lets the repaints stop once it has settled. This frame still
  // draws with the old `grown`.
  if (dialogs::grown_height(key).value_or(0) != needed) {
    dialogs::set_grown_height(key, needed);
    window::repaint_after(std::chrono::milliseconds(0));
  }

  const float right = b.at_x(kWidth - 12);
  if (winui::radio_button(b.text, b.at_x(14), b.at_y(52 + grown), !remove, true, right,
                          "Move its downloads to General").clicked) {
    remove = false;
  }
  if (winui::radio_button(b.text, b.at_x(14), b.at_y(75 + grown), remove, true, right,
                          "Remove its downloads from the list (running ones move to General)").clicked) {
    remove = true;
  }

  const std::string_view cancel_caption = i18n::tr("Cancel");
  const std::string_view delete_caption = i18n::tr("Delete");
  // Cancel is measured first because Delete hangs on its left edge: 73 wide it starts at 415, so
  // Delete ends at 407, and a longer caption pushes Delete further left.
  const widgets::RectF cancel_rect = caption_button_rect(b, cancel_caption, b.at_x(488), b.at_y(118 + grown));
  const widgets::RectF delete_rect = caption_button_rect(b, delete_caption, cancel_rect.min_x - b.pt(8), cancel_rect.min_y);
  const auto del = winui::button(b.text, delete_rect, delete_caption, winui::ButtonKind::default_button, b.scale);
  const auto cancel = winui::button(b.text, cancel_rect, cancel_caption, winui::ButtonKind::normal, b.scale);
  const widgets::FrameInput& in = widgets::current_input();
  // Cancel is tested before Delete, so a frame with both Escape and Enter deletes nothing.
  if (cancel.clicked || widgets::escape_pressed(in)) return DeleteAnswer::cancel;
  if (del.clicked || widgets::enter_pressed(in)) return DeleteAnswer::remove_category;
  return DeleteAnswer::open;
}

void run_delete_category_window(app::App& app) {
  if (!app.slots->category_delete) return;
  const float grown = dialogs::grown_height(kId).value_or(0);
  const dialog::DialogRequest request = dialogs::dialog_request(kId, "Delete category", kWidth, kHeight + grown);
  const std::string question = delete_question(app.slots->category_delete->category);
  app::App* owner = &app;
  const auto answer = dialog::show_dialog<DeleteAnswer>(
      request,
      [owner, question, grown](dialog::BodyContext& b) -> std::optional<DeleteAnswer> {
        // The slot is tested before each use, because the body reaches it through the App and not
        // through a copy.
        if (!owner->slots->category_delete) return std::nullopt;
        const DeleteAnswer a = delete_category_body(b, question, kId, grown, owner->slots->category_delete->remove);
        if (a == DeleteAnswer::open) return std::nullopt;
        return a;
      },
      DeleteAnswer::cancel);
  if (!answer) return;
  // The copy has to come before the reset, which destroys the category and the choice that the
  // deletion still needs. Either answer empties the slot and so closes the question.
  const app::CategoryDeletion deletion = *app.slots->category_delete;
  app.slots->category_delete.reset();
  if (*answer == DeleteAnswer::remove_category) app::delete_category_confirmed(app, deletion.category, deletion.remove);
}

}  // namespace categories
