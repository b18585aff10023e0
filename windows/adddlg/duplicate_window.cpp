/*
 * Shows the waiting duplicate questions one at a time and passes each answer on. A pass fills the
 * empty prompt slot from the queue, sizes the window to the translated choices and runs the body,
 * which keeps the selected radio in the prompt between frames. Once there is an answer the slot is
 * emptied, which lets a later pass take the next question.
 */
#include "windows/adddlg/duplicate_window.h"
#include "app/slots/window_slots.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "app/adding/add_road.h"
#include "texts/address_text.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "ui/controls/button.h"
#include "ui/dialog/dialog_runner.h"
#include "ui/controls/check_box.h"
#include "ui/controls/context_menus.h"
#include "ui/paint/full_text.h"
#include "ui/text/style_shapers.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/window/zoom.h"
#include "windows/dialogs/dialog_request.h"

namespace adddlg {
namespace {

constexpr float kDuplicateWidth = 460, kDuplicateHeight = 156;
// The order is part of the answer: a choice's index plus one is the number given to
// answer_duplicate, so reordering the texts changes what they do.
constexpr std::array<std::string_view, 3> kChoices = {
    "Add the duplicate with a numbered file name",
    "Add the duplicate and overwrite the existing file",
    "If existing file is complete, show download complete dialog; otherwise resume it.",
};

// The window's width: wide enough for the longest choice the UI language writes (a radio's caption
// starts 16 pt after its left at 14 pt and ends 5 pt before the body's right edge, 11 pt from the
// window's).
float duplicate_width() {
  const fonts::TextShaper& shaper =
      text::shaper(fonts::Family::tahoma, theme::current_theme().sizes[theme::Size::font_dialog]);
  const float zoom = window::zoom_factor();
  float widest = 0;
  // The shaper measures in window units, so dividing by the zoom gives the points that the
  // dialog's layout is written in.
  for (const std::string_view choice : kChoices) widest = std::max(widest, shaper.width(i18n::tr(choice)) / zoom);
  // A widest caption of 400 points needs 447 and leaves the window at 460; one of 430 gives 14 +
  // 16 + 430 + 5 + 11 + 1 = 477.
  return std::max(kDuplicateWidth, std::ceil(14 + 16 + widest + 5 + 11) + 1);
}

}  // namespace

// Returns nothing while undecided, 0 for Cancel and otherwise `chosen`. The caller must start
// `chosen` within 1 to 3, since OK would hand back a 0 that reads as Cancel.
std::optional<std::uint8_t> duplicate_body(dialog::BodyContext& b, std::string_view address, std::uint8_t& chosen,
                                           float width) {
  const float right = width - 11;
  widgets::MirrorScope span(b.x, b.at_x(width), b.right_to_left);
  const palette::Colour ink = theme::current_palette()[theme::Role::text];
  b.text.paint(b.painter.list, b.at_x(11), b.at_y(21), i18n::tr("This address is already in the list of downloads:"),
               ink, b.right_to_left);
  // The address as every window shows it: readable, left to right inside a right-to-left UI.
  const std::string shown = i18n::shown_address(address);
  const paint::Label label = paint::label_elided(b.painter, b.text, b.at_x(11), b.at_y(39), shown, ink, b.at_x(right), b.right_to_left);
  // Only a shortened address gets the hover text; one that fits is already shown whole.
  if (label.cut) {
    paint::hover_full_text(widgets::RectF{label.rect.left, label.rect.top, label.rect.right, label.rect.bottom},
                           paint::full_text_id({"duplicate-name"}), shown);
  }
  (void)winui::readable_text(widgets::mirror_rect({b.at_x(11), b.at_y(27), b.at_x(right), b.at_y(43)}), "duplicate-address",
                             intl::without_isolates(shown));
  std::array<winui::ControlResponse, 3> radios{};
  for (std::size_t i = 0; i < kChoices.size(); ++i) {
    const auto value = static_cast<std::uint8_t>(i + 1);
    radios[i] = winui::radio_button(b.text, b.at_x(14), b.at_y(52 + 20 * static_cast<float>(i)), chosen == value, true,
                                    b.at_x(right), kChoices[i]);
    if (radios[i].clicked) chosen = value;
  }
  // Moving the focus within the group also selects the radio it lands on. This needs all three
  // responses, so it comes after the loop and takes precedence over a click in the same frame.
  if (const auto moved = winui::move_focus_in_group(radios)) chosen = static_cast<std::uint8_t>(*moved + 1);
  // The buttons hang from the right edge and follow a wider window: at 460 points `right` is 449,
  // with OK at 295 to 368 and Cancel at 376 to 449.
  const auto ok = winui::button_caption(b.text, {b.at_x(right - 154), b.at_y(124), b.at_x(right - 81), b.at_y(145)}, "OK",
                                        winui::ButtonKind::default_button, b.scale);
  const auto cancel = winui::button_caption(b.text, {b.at_x(right - 73), b.at_y(124), b.at_x(right), b.at_y(145)}, "Cancel",
                                            winui::ButtonKind::normal, b.scale);
  const widgets::FrameInput& in = widgets::current_input();
  if (cancel.clicked || widgets::escape_pressed(in)) return std::uint8_t{0};
  if (ok.clicked || widgets::enter_pressed(in)) return chosen;
  return std::nullopt;
}

void run_duplicate_window(app::App& app) {
  // The queue is touched only while no question is open, so a new duplicate never replaces the one
  // on screen.
  if (!app.slots->duplicate_prompt && !app.slots->duplicate_queue.empty()) {
    app.slots->duplicate_prompt = std::move(app.slots->duplicate_queue.front());
    app.slots->duplicate_queue.pop_front();
  }
  if (!app.slots->duplicate_prompt) return;
  const app::DuplicatePrompt& prompt = *app.slots->duplicate_prompt;
  const std::string address = prompt.add ? prompt.add->address.href() : prompt.hand_off.url.value_or("");
  const float width = duplicate_width();
  const dialog::DialogRequest request = dialogs::dialog_request("duplicate", "Duplicate download link", width, kDuplicateHeight);
  const auto answer = dialog::show_dialog<std::uint8_t>(
      request,
      [at = &app, address, width](dialog::BodyContext& b) -> std::optional<std::uint8_t> {
        // The body runs in the window's own frame: the question as it is then.
        if (!at->slots->duplicate_prompt) return std::nullopt;
        // `chosen` is passed by reference into the prompt, so the selection outlives the frame.
        return duplicate_body(b, address, at->slots->duplicate_prompt->chosen, width);
      },
      std::uint8_t{0});
  // The address often comes from a browser, which has the keyboard: the question comes in front
  // of it once its window is made, as the file-information window does.
  if (app.slots->duplicate_prompt && !app.slots->duplicate_prompt->raised)
    app.slots->duplicate_prompt->raised = dialog::bring_dialog_forward("duplicate");
  // Without an answer the prompt stays in its slot and the next pass shows it again.
  if (!answer) return;
  // The prompt is moved out and the slot emptied before the answer is carried out, so a new prompt
  // stored during that call is not wiped afterwards.
  const app::DuplicatePrompt answered = std::move(*app.slots->duplicate_prompt);
  app.slots->duplicate_prompt.reset();
  // Zero drops the question without calling answer_duplicate.
  if (*answer != 0) app::answer_duplicate(app, answered, *answer);
}

}  // namespace adddlg
