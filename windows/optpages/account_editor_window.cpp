/*
 * Draws the dialog that signs in to a debrid service and hands the confirmed account to the
 * Options window's working accounts. Each frame reads the sign-in state from the editor's slot and
 * draws the controls by it; the buttons start a sign-in through the browser or with a token, and
 * its progress is seen when a later frame reads the slot again. The body answers with a number,
 * and run_account_editor acts on it once the dialog has ended, then empties the account_editor
 * slot.
 */
#include "windows/optpages/account_editor_window.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/debrid/account_editor.h"
#include "texts/ui_language.h"
#include "core/ascii.h"
#include "i18n/placeholders.h"
#include "store/launch.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/context_menus.h"
#include "ui/controls/edit_box.h"
#include "ui/fonts/font_files.h"
#include "ui/paint/full_text.h"
#include "ui/paint/text_painters.h"
#include "ui/text/style_shapers.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/window/clipboard.h"
#include "ui/window/window_shell.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"
#include "windows/optparts/page_parts.h"

namespace optpages {
namespace {

using namespace std::chrono_literals;
using app_debrid::AccountEditor;
using settings::ServiceKind;
using theme::Role;

// In points. The right edge 406 used throughout is this width less a margin of 14, the same as on
// the left.
constexpr float kEditorWidth = 420, kEditorHeight = 300;
// In the order of ServiceKind: the index chosen in the combo box is cast to it and back, so a
// change in one needs the same change in the other.
constexpr std::array<std::string_view, 3> kServices{"Real-Debrid", "AllDebrid", "Premiumize"};

palette::Colour role_colour(Role role) { return theme::current_palette()[role]; }
std::string language_code() { return std::string(i18n::catalogue().language_code(i18n::current_language())); }

// A button `english` from `left`, `width` points wide and 21 high at `top`.
winui::ButtonResponse push(dialog::BodyContext& b, float left, float top, float width, std::string_view english,
                           bool enabled, winui::ButtonKind kind = winui::ButtonKind::normal) {
  return winui::button_translated(b.text, {b.at_x(left), b.at_y(top), b.at_x(left + width), b.at_y(top + 21)}, english,
                                  enabled ? kind : winui::ButtonKind::disabled, b.scale);
}

// A caption's width in points, rounded up, between `least` and `most`.
float caption_points(dialog::BodyContext& b, std::string_view english, float padding, float least, float most) {
  // The text width is in pixels and is divided by the scale before the padding is added. With
  // padding 24, least 90 and most 200, a caption of 70 points gives 94 and one of 50 gives 90.
  return std::clamp(std::ceil(b.text.width(i18n::tr(english)) / b.scale + padding), least, most);
}

// Shown while the service waits for the user to enter the code: the code in large type, the
// buttons to copy it and open the page, and the sentence with the time left.
void code_part(dialog::BodyContext& b, const app_debrid::ShowCode& code) {
  text::TextPainter big(text::shaper(fonts::Family::tahoma_bold, theme::current_theme().sizes[theme::Size::font_code]));
  // The code reads left to right even when the window's language runs the other way.
  big.set_right_to_left(false);
  const text::Rect painted = big.paint(b.painter.list, b.at_x(14), b.at_y(96), code.code, role_colour(Role::text), false);
  dialogs::record_text(painted, code.code);
  const float code_width = big.width(code.code) / b.scale;
  const float left = std::min(code_width + 26, 200.0F);
  const float copy_width = caption_points(b, "Copy code", 24, 90, 200);
  const float open_width = caption_points(b, "Open the page", 24, 110, 200);
  const float copy_x = std::max(left, 200.0F);
  // "Copy code" starts at 200 and is at least 90 wide, so 200 + 90 + 6 = 296 is the nearest place
  // for this button; a width of 120 moves it to 326.
  const float open_x = std::max(copy_x + copy_width + 6, 296.0F);
  if (push(b, copy_x, 80, copy_width, "Copy code", true).clicked) {
    // The guard decides what may reach the clipboard; when it gives back nothing, the clipboard is
    // left as it was.
    if (const auto allowed = window::clipboard_guard(winui::offscreen_test_mode(), code.code))
      ImGui::SetClipboardText(allowed->c_str());
  }
  if (push(b, open_x, 80, open_width, "Open the page", true).clicked && !winui::offscreen_test_mode()) {
    launch::open_with_system(code.url);
  }
  // The address is isolated as left-to-right text, or a right-to-left sentence around it could
  // reorder its parts.
  const std::string waiting = intl::fill_placeholders(
      i18n::tr("Type this code at {page} and allow Zaro; waiting for you (the code expires in {time})."),
      {{"page", intl::isolate_ltr(code.url)},
       {"time", app_debrid::time_left(code.expires_at, std::chrono::steady_clock::now())}});
  const std::size_t lines = paint::wrapped_text(b.painter, b.text, b.at_x(14), b.at_y(131), waiting,
                                                role_colour(Role::text), b.at_x(406), b.pt(14), language_code(),
                                                b.right_to_left);
  // The recorded height follows the wrapped lines at 14 points each: two lines reach from 120 to
  // 148.
  dialogs::record_text({b.at_x(14), b.at_y(120), b.at_x(406), b.at_y(120 + 14 * static_cast<float>(lines))}, waiting);
  // Without this the time left would stand still while the user does nothing in the window.
  window::repaint_after(1s);
}

// 1: OK with a signed-in account, 2: cancelled, 0: still open.
int editor_body(dialog::BodyContext& b, app::App& app, AccountEditor& editor) {
  widgets::MirrorScope span(b.x, b.at_x(kEditorWidth), b.right_to_left);
  // Read once into a copy, so every control of this frame goes by the same state even if the slot
  // changes meanwhile.
  const app_debrid::SignInState state = app_debrid::read_sign_in_state(*editor.slot);
  const bool busy = app_debrid::sign_in_busy(state);

  options::page_text(b, 14, 26, "Service:");
  std::array<std::string, 3> items{};
  std::array<std::string, 3> english{};
  for (std::size_t i = 0; i < kServices.size(); ++i) {
    items[i] = std::string(kServices[i]);
    english[i] = std::string(kServices[i]);
  }
  const auto chosen = winui::combo_box(b.text, {b.at_x(90), b.at_y(12), b.at_x(290), b.at_y(33)}, items,
                                       static_cast<std::size_t>(editor.service), !busy, "opt-account-service", b.scale,
                                       english);
  const std::string_view service_caption = i18n::tr("Service:");
  // Names the control drawn last, so it has to follow the combo box directly.
  dialogs::name_last_control(service_caption.substr(0, service_caption.find_last_not_of(": ") + 1));
  // The index is checked against the list before the cast, so no value outside the three services
  // gets into the editor.
  if (chosen.changed && !busy && chosen.selected < kServices.size()) {
    editor.service = static_cast<ServiceKind>(chosen.selected);
    // The token and the state belong to the service chosen before. Going back to Idle also takes
    // OK away: otherwise a sign-in confirmed by one service could be added under the name of
    // another.
    editor.token.clear();
    app_debrid::set_sign_in_state(*editor.slot, app_debrid::Idle{}, app.wake);
  }
  const bool premiumize = editor.service == ServiceKind::premiumize;
  // Premiumize has no sign-in through the browser here, only the pasted key. The stop flag is
  // lowered before the start, since a raised one means that the sign-in should end.
  if (winui::button_translated(b.text, {b.at_x(14), b.at_y(44), b.at_x(234), b.at_y(67)}, "Sign in in the browser",
                               busy || premiumize ? winui::ButtonKind::disabled : winui::ButtonKind::normal, b.scale)
          .clicked &&
      !busy && !premiumize) {
    *editor.stop = false;
    app_debrid::start_browser_sign_in(app_debrid::editor_sign_in(app, editor));
  }
  if (const auto* code = std::get_if<app_debrid::ShowCode>(&state)) code_part(b, *code);

  options::page_text(b, 14, 178,
                     premiumize ? "Paste your API key (from the service's Account page):" : "Or paste your API token:");
  const float use_width = caption_points(b, "Use the token", 24, 106, 200);
  // Taken before the edit box below is drawn, so a change to the text counts from the next frame
  // on; a token of blanks counts as none.
  const bool has_token = !ascii::trim(editor.token).empty();
  if (push(b, 406 - use_width, 186, use_width, "Use the token", !busy && has_token).clicked && !busy && has_token) {
    app_debrid::start_token_sign_in(app_debrid::editor_sign_in(app, editor), editor.token);
  }
  (void)winui::edit_box({b.at_x(14), b.at_y(186), b.at_x(406 - use_width - 6), b.at_y(207)}, editor.token, !busy, false,
                        true);
  dialogs::name_last_control(i18n::tr(premiumize ? "API key" : "API token"));

  const float find_caption = std::ceil(b.text.width(i18n::tr("Find my token")) / b.scale);
  // Captions up to 156 points share the width 160; a longer one gets 16 more than its own, so 180
  // gives 196, and 392 is the whole span from 14 to 406.
  const float find_width = find_caption <= 156 ? 160 : std::min(find_caption + 16, 392.0F);
  if (push(b, 14, 212, find_width, "Find my token", true).clicked && !winui::offscreen_test_mode()) {
    launch::open_with_system(app_debrid::token_page(editor.service));
  }

  const app_debrid::EditorStatus status = app_debrid::editor_status(state);
  if (!status.text.empty()) {
    // Text that would pass x 406 is cut there and shown in full as a tip; the whole text is
    // recorded either way.
    const paint::Label shown =
        paint::label_with_tip(b.painter, b.text, b.at_x(14), b.at_y(252), status.text,
                              role_colour(status.error ? Role::error : Role::text), b.at_x(406),
                              paint::full_text_id({"opt-account-state"}));
    dialogs::record_text(shown.rect, status.text);
  }
  return options::ok_cancel_bar(b, 252, 266, std::holds_alternative<app_debrid::SignedIn>(state));
}

}  // namespace

void run_account_editor(app::App& app) {
  if (!app.slots->account_editor) return;
  if (!app.slots->options_window) {
    // The Options window ended: a running sign-in runs to its end unheard.
    app.slots->account_editor.reset();
    return;
  }
  app::App* owner = &app;
  const dialog::DialogRequest request = dialogs::dialog_request("opt-account", "Add an account", kEditorWidth, kEditorHeight);
  const auto ended = dialog::show_dialog<int>(
      request,
      [owner](dialog::BodyContext& b) -> std::optional<int> {
        if (!owner->slots->account_editor) return 2;
        const int r = editor_body(b, *owner, *owner->slots->account_editor);
        if (r == 0) return std::nullopt;
        return r;
      },
      2);
  // Still open: the editor stays in its slot for the next frame.
  if (!ended) return;
  AccountEditor& editor = *app.slots->account_editor;
  // The state is read again here because the body returns only a number. The account goes into the
  // working copy of the Options window and not straight into the App's settings. Any end other
  // than OK raises the stop flag for a sign-in that may still be running.
  if (*ended == 1 && app.slots->options_window) {
    if (const auto state = app_debrid::read_sign_in_state(*editor.slot); std::holds_alternative<app_debrid::SignedIn>(state))
      app_debrid::add_signed_in_account(app.slots->options_window->working.debrid_accounts, editor.service,
                                        std::get<app_debrid::SignedIn>(state));
  } else {
    *editor.stop = true;
  }
  // Done after both OK and cancel; a filled slot would bring the dialog up again on the next call.
  app.slots->account_editor.reset();
}

}  // namespace optpages
