/*
 * Shows a ready-made recommendation and passes it on by clipboard or mail program. The pass opens
 * the dialog while the slot is filled, and the body draws a frame and answers whether to close.
 * The body also measures the wrapped message and stores the extra height under the window's id,
 * which the pass reads on its next run, so a longer message settles one frame later. The last
 * outcome lives in the slot's window state and goes with it.
 */
#include "windows/help/tell_friend_window.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/help/help_pages.h"
#include "app/slots/window_slots.h"
#include "i18n/placeholders.h"
#include "texts/ui_language.h"
#include "store/launch.h"
#include "ui/controls/button.h"
#include "ui/controls/context_menus.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/text/caption.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/dialog_state.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/window/window_shell.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"

namespace helpwin {
namespace {

using theme::Role;
constexpr std::string_view kWindowId = "tell-a-friend";
// Points. The right edge leaves 11 of the 420 free, the same as the left margin.
constexpr float kRight = 409, kGap = 9, kLine = 13, kShownLines = 5;

// The text is translated when it is set, so a status already shown keeps its wording if the
// language changes.
void set_status(help::TellFriendWindow& window, std::string_view english, bool failure) {
  window.status = help::TellFriendWindow::Status{std::string(i18n::tr(english)), failure};
}

// The grown height the message needs: 13 points a line past five.
void fit_height(float lines) {
  // Seven lines need 26 points more; five or fewer need none.
  const float extra = std::max(0.0f, lines - kShownLines) * kLine;
  // An absent height also reads as 0, so the second test makes sure that a first 0 is still
  // stored. Once the stored height matches, no further repaint is asked for.
  if (dialogs::grown_height(kWindowId).value_or(0) == extra && dialogs::grown_height(kWindowId)) return;
  dialogs::set_grown_height(kWindowId, extra);
  window::repaint_after(std::chrono::milliseconds(0));
}

}  // namespace

bool tell_friend_body(dialog::BodyContext& b, help::TellFriendWindow& window, float extra) {
  widgets::MirrorScope span(b.x, b.at_x(kTellWidth), b.right_to_left);
  const theme::ThemePalette& palette = theme::current_palette();
  const std::string message = help::recommendation();

  dialogs::paint_line(b, 11, 21, i18n::tr("Send this to a friend:"));
  paint::sunken_frame(b.painter, widgets::mirror_rect({b.at_x(11), b.at_y(30), b.at_x(kRight), b.at_y(106 + extra)}),
                      paint::FieldState::read_only);
  // Copied as it is; painted with the address left to right inside a right-to-left sentence.
  std::string shown = message;
  // Only the painted copy gets the direction marks. The clipboard and the mail take the untouched
  // message.
  if (const std::string site = help::site_base(); b.right_to_left && !site.empty())
    if (const std::size_t at = shown.find(site); at != std::string::npos) shown.replace(at, site.size(), intl::isolate_ltr(site));
  fit_height(static_cast<float>(dialogs::paint_wrapped_lines(b, 17, 47, shown, 403)));

  // Copy, Email and Close from the right edge, each as wide as its caption (73 to 130 points).
  const std::string_view captions[] = {"Copy", "Email", "Close"};
  float lefts[3];
  float widths[3];
  float right = kRight;
  // Placed from the right, so Close comes first. With three widths of 73 the left edges are 336
  // for Close, 254 for Email and 172 for Copy.
  for (int i = 2; i >= 0; --i) {
    // The measured width is in scaled units; dividing by the scale brings it back to the points
    // the layout uses.
    widths[i] = std::clamp(text::caption_width_ceil(b.text.width(i18n::tr(captions[i])) / b.scale, 73), 73.0f, 130.0f);
    lefts[i] = right - widths[i];
    right = lefts[i] - kGap;
  }
  const float top = 136 + extra;
  const auto copy = dialogs::dialog_button(b, lefts[0], top, widths[0], "Copy", winui::ButtonKind::default_button);
  const auto email = dialogs::dialog_button(b, lefts[1], top, widths[1], "Email", winui::ButtonKind::normal);
  const auto close = dialogs::dialog_button(b, lefts[2], top, widths[2], "Close", winui::ButtonKind::normal);

  // Drawn before the clicks are handled, so a new status appears from the next frame. The label
  // ends 6 points short of Copy, wherever the captions put that button.
  if (window.status) {
    const paint::Label shown = paint::label_with_tip(
        b.painter, b.text, b.at_x(11), b.at_y(150 + extra), window.status->text,
        palette[window.status->failure ? Role::error : Role::text_muted], b.at_x(lefts[0] - 6),
        paint::full_text_id({"copied"}));
    dialogs::record_text(shown.rect, window.status->text);
  }

  const widgets::FrameInput& in = widgets::current_input();
  // The desktop's clipboard takes every text it is given (the owner serves it on request), so a
  // copy never fails here.
  if (copy.clicked || widgets::enter_pressed(in)) {
    winui::copy_text(message);
    set_status(window, "Copied to the clipboard.", false);
  }
  if (email.clicked) {
    // Asked at each click, so a mail program installed while the window is open is found. Handing
    // over the mail leaves the status as it was.
    if (help::mail_program_present()) {
      launch::open_with_system(help::mail_address(i18n::tr("Zaro Download"), message));
    } else {
      winui::copy_text(message);
      set_status(window, "No mail app: the message is copied, paste it in your mail.", false);
    }
  }
  return close.clicked || widgets::escape_pressed(in);
}

void run_tell_friend_window(app::App& app) {
  if (!app.slots->tell_friend) return;
  // One value serves both the window's height and the body's layout, so the two agree within a
  // frame even when the body stores a new height.
  const float extra = dialogs::grown_height(kWindowId).value_or(0);
  const auto closed = dialog::show_dialog<bool>(
      dialogs::dialog_request(kWindowId, "Tell a friend", kTellWidth, kTellHeight + extra),
      [&app, extra](dialog::BodyContext& b) -> std::optional<bool> {
        // The slot is looked up again in the body, and an empty one ends the dialog.
        if (!app.slots->tell_friend) return true;
        return tell_friend_body(b, *app.slots->tell_friend, extra) ? std::optional<bool>(true) : std::nullopt;
      },
      true);
  // Cleared only after the dialog call has returned, since the body works on a reference into the
  // slot.
  if (closed && *closed) app.slots->tell_friend.reset();
}

}  // namespace helpwin
