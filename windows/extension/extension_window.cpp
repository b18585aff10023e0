/*
 * Shows the dialog that helps the user add the browser extension, with a row per installed
 * browser, a status block and the closing buttons. run_extension_window is called per frame: it
 * lets the App offer the setup, refreshes it, works out the height and shows setup_body until that
 * returns something other than open. The setup in the App's slots is the shared state, and the
 * dialog exists only while that slot is filled. The body places its lower half from the bottom
 * edge, so the height it receives must come from setup_height.
 */
#include "windows/extension/extension_window.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/help/help_pages.h"
#include "texts/ui_language.h"
#include "platform/run_program.h"
#include "store/launch.h"
#include "ui/controls/button.h"
#include "ui/controls/headline_box.h"
#include "ui/controls/link.h"
#include "ui/controls/scroll_area.h"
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

namespace extensionwin {
namespace {

using theme::Role;
using widgets::RectF;

// In points, relative to the dialog. Buttons are aligned to end at kRight and grow to the left
// with their captions.
constexpr float kRight = 510, kRowPitch = 34, kButtonHeight = 25, kGap = 8, kLine = 14;
constexpr std::string_view kGuide = "guide-catch-browser-downloads.md";

std::string language_code() { return std::string(i18n::catalogue().language_code(i18n::current_language())); }

// The text is measured in pixels and divided by the scale to give points. A translation that needs
// 240 where `most` is 220 gets 220.
float caption_fit(const dialog::BodyContext& b, std::string_view caption, float least, float most) {
  return std::clamp(text::caption_width_ceil(b.text.width(caption) / b.scale, least), least, most);
}

winui::ButtonResponse button_at(dialog::BodyContext& b, float left, float top, float width, std::string_view caption,
                                winui::ButtonKind kind) {
  return winui::button(b.text, {b.at_x(left), b.at_y(top), b.at_x(left + width), b.at_y(top + kButtonHeight)}, caption,
                       kind, b.scale);
}

// Wrapped lines from (18, y) up to `right`, 14 points apart, in one colour; recorded as one text.
void status_lines(dialog::BodyContext& b, float y, std::string_view text, Role colour, float right) {
  const std::size_t lines = winui::paint_wrapped_lines(b.painter, b.text, b.at_x(18), b.at_y(y), text,
                                                       theme::current_palette()[colour], b.at_x(right), b.pt(kLine));
  // The recorded box starts 12 points above y, because y is where the first line's text sits, not
  // its top. Three lines make it 42 points high.
  dialogs::record_text({b.at_x(18), b.at_y(y - 12), b.at_x(right), b.at_y(y - 12 + kLine * float(lines))}, text);
}

// Opens what a row's button leads to: with the browser's own program when known.
void open_row(const browsers::InstalledBrowser& browser) {
  const std::string target = extension::row_target(browser.name, language_code());
  // Without a known program, the system's default handler gets the target, which may be a
  // different browser from the one in the row.
  if (browser.program.empty()) {
    launch::open_with_system(target);
    return;
  }
  const auto started = platform::spawn_quiet({browser.program.string(), target});
  // The child must be reaped once it ends, and a detached thread does so to keep the UI thread
  // from waiting. The pid is captured by value because `started` is gone by then.
  if (started) std::thread([pid = *started] { platform::reap(pid); }).detach();
}

}  // namespace

float setup_height(std::size_t rows, float headline_extra) {
  // Two rows without extra give 68 + 204 = 272. The rows then end at 100 + 68 = 168, and the
  // status text, 84 above the bottom, starts at 188.
  return kRowPitch * static_cast<float>(rows) + 204 + headline_extra;
}

SetupOutcome setup_body(dialog::BodyContext& b, extension::ExtensionSetup& setup, float height) {
  // Must live until the body returns, so that everything drawn below falls within the mirrored
  // span for right-to-left languages.
  widgets::MirrorScope span(b.x, b.at_x(kSetupWidth), b.right_to_left);
  const theme::ThemePalette& palette = theme::current_palette();
  const float extra = dialogs::headline_box(b.painter, b.x, b.y, kSetupWidth, "extension-banner",
                                            i18n::tr("Catch downloads from your browser"),
                                            i18n::tr("Add the free extension: files you download in your browser come "
                                                     "here, and videos get a Download button."));

  // A row per browser.
  for (std::size_t i = 0; i < setup.browsers.size(); ++i) {
    const browsers::InstalledBrowser& browser = setup.browsers[i];
    // The rows start 100 points down, plus whatever the headline has grown by; the third row
    // without extra is at 168.
    const float top = 100 + extra + kRowPitch * static_cast<float>(i);
    const std::string name = browser.name.empty() ? std::string(i18n::tr("Your browser")) : browser.name;
    dialogs::paint_line(b, 22, top + 16, name);
    // The caption follows from whether a store page is known for this browser, and the button's
    // width follows from the caption.
    const std::string_view caption = i18n::tr(extension::store_page(browser.name) ? "Add the extension" : "Show me how");
    const float width = caption_fit(b, caption, 150, 220);
    const float left = kRight - width;
    if (extension::connected(setup, browser.name)) {
      const std::string mark = "\u2714 " + std::string(i18n::tr("Connected"));
      // The mark sits left of the button and is limited to end 8 points before it. With a 150
      // point button, left is 360, so the mark runs from 230 to 352.
      const paint::Label shown = paint::label_with_tip(b.painter, b.text, b.at_x(std::max(22.0f, left - 130)),
                                                       b.at_y(top + 16), mark, palette[Role::success],
                                                       b.at_x(left - kGap), paint::full_text_id({"connected", name}));
      dialogs::record_text(shown.rect, mark);
    }
    // Only the first row is accented, so one button stands out however many browsers there are.
    const winui::ButtonKind kind = i == 0 ? winui::ButtonKind::accent : winui::ButtonKind::normal;
    if (button_at(b, left, top, width, caption, kind).clicked) open_row(browser);
  }

  // The registration's state.
  const float status = height - 84;
  // Three states: registered and seen, registered but still waiting for the extension, and not
  // registered. An extension seen without a registration falls into the last one.
  if (setup.registered && setup.extension_seen) {
    status_lines(b, status, i18n::tr("Connected: downloads from your browser now come here."), Role::success, 502);
  } else if (setup.registered) {
    status_lines(b, status,
                 i18n::tr("Once it is added, this window says so. Chrome may also ask by itself at its next start."),
                 Role::text_muted, 502);
  } else {
    const std::string_view set_up = i18n::tr("Set it up");
    // Measured before the text is painted, since the button's left edge sets where the lines wrap:
    // a width of 110 puts it at 400 and the wrap at 390.
    const float width = caption_fit(b, set_up, 110, 180);
    const float left = kRight - width;
    status_lines(b, status,
                 i18n::tr("Browser integration isn't set up on this computer, so no browser can reach Zaro Download yet."),
                 Role::error, left - 10);
    const auto pressed = button_at(b, left, height - 88, width, set_up, winui::ButtonKind::accent);
    // The result is dropped on purpose; the callback wakes the UI so that a new frame can show the
    // changed state.
    if (pressed.clicked) (void)extension::start_setup([] { window::wake_ui(); });
  }

  paint::etched_separator(b.painter, b.at_x(16), b.at_y(height - 46), b.pt(kSetupWidth - 32));
  if (extension::has_chromium_store_page()) {
    if (winui::link(b.text, b.at_x(18), b.at_y(height - 22), "Install it by hand", "by-hand")) {
      launch::open_with_system(help::help_page_location(kGuide, language_code()));
    }
  }

  // Close (the default), and "Don't ask again" until an extension connected.
  const std::string_view close_caption = i18n::tr("Close");
  const float close_width = caption_fit(b, close_caption, 90, 200);
  const float close_left = kRight - close_width;
  const auto close = button_at(b, close_left, height - 36, close_width, close_caption, winui::ButtonKind::default_button);
  bool never = false;
  if (!setup.extension_seen) {
    const std::string_view never_caption = i18n::tr("Don't ask again");
    const float never_width = caption_fit(b, never_caption, 130, 200);
    // Placed from Close's left edge, so a longer Close caption pushes it left: widths of 90 and
    // 130 put the two at 420 and 282.
    never = button_at(b, close_left - kGap - never_width, height - 36, never_width, never_caption, winui::ButtonKind::normal)
                .clicked;
  }
  const widgets::FrameInput& in = widgets::current_input();
  // Checked first, so "Don't ask again" wins if Enter or Escape arrives in the same frame.
  if (never) return SetupOutcome::never_ask;
  if (close.clicked || widgets::enter_pressed(in) || widgets::escape_pressed(in)) return SetupOutcome::closed;
  return SetupOutcome::open;
}

void run_extension_window(app::App& app) {
  extension::offer_extension_setup(app);
  if (!app.slots->extension_setup) return;
  // Read again each second by the App's step, which asks for a frame when it changed.
  extension::refresh(*app.slots->extension_setup, std::chrono::steady_clock::now());
  // Uses the same id as the headline box in the body. Until a grown height is known it counts as
  // 0.
  const float extra = dialogs::grown_height("extension-banner").value_or(0);
  const float height = setup_height(app.slots->extension_setup->browsers.size(), extra);
  const auto answer = dialog::show_dialog<SetupOutcome>(
      dialogs::dialog_request("extension", "Add Zaro Download to your browser", kSetupWidth, height),
      [&app, height](dialog::BodyContext& b) -> std::optional<SetupOutcome> {
        // The slot is looked up again on each run of the body, because the setup may have been
        // cleared since the dialog was requested.
        if (!app.slots->extension_setup) return SetupOutcome::closed;
        const SetupOutcome got = setup_body(b, *app.slots->extension_setup, height);
        // No value keeps the dialog open; any other outcome ends it.
        if (got == SetupOutcome::open) return std::nullopt;
        return got;
      },
      SetupOutcome::closed);
  if (!answer || *answer == SetupOutcome::open) return;
  if (*answer == SetupOutcome::never_ask) {
    app.settings.extension_never_ask = true;
    app.dirty = true;
  }
  // Either answer empties the slot, which is what keeps the dialog from being shown again in the
  // next frame.
  app.slots->extension_setup.reset();
}

}  // namespace extensionwin
