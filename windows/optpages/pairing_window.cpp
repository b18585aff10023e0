/*
 * Paints the window that pairs a device and runs it one frame at a time. `run_pairing_window`
 * hands `show_pairing_window` two callbacks over the app: one reads a fresh `PairingView` from the
 * service, the other asks it for a new code. The dialog's body calls the first, lets
 * `pairing_body` paint the result, and calls the second if the button was pressed. An ending
 * travels back to `run_pairing_window`, which cancels the pairing and clears the slot flag that
 * keeps the window open.
 */
#include "windows/optpages/pairing_window.h"

#include <fmt/format.h>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/remote/remote_service.h"
#include "texts/language_digits.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "remote/remote_server.h"
#include "ui/controls/button.h"
#include "ui/controls/readonly_field.h"
#include "ui/fonts/font_files.h"
#include "ui/paint/text_painters.h"
#include "ui/text/style_shapers.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/window/window_shell.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"
#include "windows/optpages/qr_painter.h"

namespace optpages {
namespace {

constexpr float kPairWidth = 360, kPairHeight = 420;

// The rectangle recorded for the text is one line high, from 11 above `y` to 3 below it, even
// where the text wraps further.
void wrapped(dialog::BodyContext& b, float y, std::string_view text, palette::Colour colour) {
  (void)paint::wrapped_text(b.painter, b.text, b.at_x(14), b.at_y(y), text, colour, b.at_x(346), b.pt(14),
                            i18n::catalogue().language_code(i18n::current_language()), b.right_to_left);
  dialogs::record_text({b.at_x(14), b.at_y(y - 11), b.at_x(346), b.at_y(y + 3)}, text);
}

}  // namespace

std::optional<PairingView> service_view(const app::App& app);

std::string pairing_text(const PairingView& view) {
  if (view.addresses.empty()) return {};
  // A code that is not exactly eight characters long is left out, so the link opens the plain
  // address.
  if (!view.code || view.code->size() != 8) return view.addresses.front();
  return view.addresses.front() + "#pair=" + *view.code;
}

std::string time_left_text(std::chrono::seconds left) {
  // A negative time counts as zero. Minutes have no upper limit: 125 s gives "2:05" and 3600 s
  // gives "60:00".
  const long long s = std::max<long long>(0, left.count());
  return i18n::in_language_digits(fmt::format("{}:{:02}", s / 60, s % 60));
}

// A missing address outranks a finished pairing, and that outranks the code. `new_code` is written
// only in the branch without a code, so the caller must set it to false first.
PairingEnd pairing_body(dialog::BodyContext& b, const PairingView& view, bool& new_code) {
  widgets::MirrorScope span(b.x, b.at_x(kPairWidth), b.right_to_left);
  const theme::ThemePalette& pal = theme::current_palette();
  const palette::Colour ink = pal[theme::Role::text], error = pal[theme::Role::error_strong];
  if (view.addresses.empty()) {
    wrapped(b, 30, i18n::tr("Zaro can't be reached on the network now: Options \u2192 Remote says why."), error);
  } else if (view.paired) {
    // The name is isolated so that a device name in another script cannot reorder the sentence
    // around it.
    wrapped(b, 30, intl::fill_placeholders(i18n::tr("{device} is paired. It can control Zaro now."),
                                           {{"device", intl::isolate_first_strong(*view.paired)}}), ink);
  } else {
    wrapped(b, 24, i18n::tr("On the phone, scan this code with the camera, or open the address and enter the code."), ink);
    // A square of 180 points. Without a code it still holds the address, the same one as in the
    // field below.
    paint_qr_code(b.painter, widgets::mirror_rect({b.at_x(90), b.at_y(56), b.at_x(270), b.at_y(236)}), pairing_text(view),
                  b.scale);
    (void)winui::readonly_field(b.text, {b.at_x(14), b.at_y(246), b.at_x(346), b.at_y(267)}, view.addresses.front(), true,
                                "opt-pair-address", b.scale);
    if (!view.code) {
      wrapped(b, 300, i18n::tr("This code can't be used any more."), error);
      new_code = dialogs::dialog_button(b, 14, 318, 100, "New code", winui::ButtonKind::normal).clicked;
    } else {
      dialogs::paint_line(b, 14, 300, i18n::tr("Code:"));
      // "12345678" is shown as "1234 5678"; the isolate keeps the two groups in this order in
      // right-to-left languages.
      const std::string digits = intl::isolate_ltr(view.code->substr(0, 4) + " " + view.code->substr(4));
      text::TextPainter big(text::shaper(fonts::Family::tahoma_bold, 26));
      // The text is measured first because mirroring needs both edges of the rectangle.
      const widgets::RectF place = widgets::mirror_rect({b.at_x(80), b.at_y(290), b.at_x(80) + big.width(digits), b.at_y(312)});
      dialogs::record_text(big.paint(b.painter.list, place.min_x, b.at_y(312), digits, ink), digits);
      wrapped(b, 336, intl::fill_placeholders(i18n::tr("Waiting for the device. The code works for {time}."),
                                              {{"time", time_left_text(view.left)}}), ink);
    }
  }
  const auto button = dialogs::dialog_button(b, 274, 387, 73, view.paired ? "Done" : "Close", winui::ButtonKind::default_button);
  const widgets::FrameInput& in = widgets::current_input();
  // A click wins over Escape in the same frame. Escape gives `close` even after a pairing.
  if (button.clicked) return view.paired ? PairingEnd::done : PairingEnd::close;
  if (widgets::escape_pressed(in)) return PairingEnd::close;
  return PairingEnd::open;
}

std::optional<PairingEnd> show_pairing_window(std::function<std::optional<PairingView>()> view,
                                              std::function<void()> new_code) {
  const dialog::DialogRequest request = dialogs::dialog_request("opt-pair", "Pair a device", kPairWidth, kPairHeight);
  // The time left counts down while the window is open.
  window::repaint_after(std::chrono::milliseconds(500));
  return dialog::show_dialog<PairingEnd>(
      request,
      [view = std::move(view), new_code = std::move(new_code)](dialog::BodyContext& b) -> std::optional<PairingEnd> {
        const std::optional<PairingView> shown = view();
        // No view means the service has gone: the window ends without painting a body.
        if (!shown) return PairingEnd::close;
        bool pressed = false;
        const PairingEnd end = pairing_body(b, *shown, pressed);
        // Called after painting, so this frame still shows the old view and the next call of
        // `view` can bring the new code.
        if (pressed) new_code();
        if (end == PairingEnd::open) return std::nullopt;
        return end;
      },
      PairingEnd::close);
}

// What the service says now.
std::optional<PairingView> service_view(const app::App& app) {
  const remote::RemoteServer* service = app.remote ? app.remote->service.get() : nullptr;
  if (!service) return std::nullopt;
  PairingView view;
  view.addresses = service->listen_addresses();
  // The status is read once, so the code, the time and the name come from the same answer.
  const remote::PairingStatus status = service->pairing_status();
  view.code = status.code;
  // The cast drops fractions: 59.9 s shows as 59, and the last second as 0:00.
  view.left = std::chrono::duration_cast<std::chrono::seconds>(status.left);
  view.paired = status.paired_name;
  return view;
}

void run_pairing_window(app::App& app) {
  if (!app.slots->pairing_window) return;
  // The flag is cleared too, so the window does not come back by itself when a service starts
  // later.
  if (!app.remote || !app.remote->service) {
    app.slots->pairing_window = false;
    return;
  }
  app::App* owner = &app;
  const auto ended = show_pairing_window([owner] { return service_view(*owner); },
                                         [owner] {
                                           // The service is looked up again at the press instead
                                           // of being captured, so the callback holds no pointer
                                           // to a service that has since gone.
                                           if (owner->remote && owner->remote->service) (void)owner->remote->service->new_pairing_code();
                                         });
  if (ended) {
    // This runs for `done` and `close` alike. The service is tested again because its absence is
    // itself a reason for the window to end.
    if (app.remote && app.remote->service) app.remote->service->cancel_pairing();
    app.slots->pairing_window = false;
  }
}

}  // namespace optpages
