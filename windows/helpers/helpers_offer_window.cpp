/*
 * Offers to download two helper programs and then follows that download in the same window. Each
 * pass lets the app fill the prompt slot, takes a snapshot of the job's state under its lock, and
 * shows the dialog with it. The body draws from the snapshot and returns an act, which the
 * dialog's callback carries out: start keeps the window open, close ends it and empties the slot.
 * Whether the prompt has a job decides the height, the note and the buttons.
 */
#include "windows/helpers/helpers_offer_window.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/helpers/helpers_prompt.h"
#include "texts/ui_language.h"
#include "ui/controls/button.h"
#include "ui/controls/button_row.h"
#include "ui/controls/headline_box.h"
#include "ui/controls/progress_bar.h"
#include "ui/icons/theme_icons.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/paint/text_painters.h"
#include "ui/fonts/font_files.h"
#include "ui/text/elide.h"
#include "ui/text/style_shapers.h"
#include "ui/text/word_wrap.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/dialog_state.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/window/window_shell.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"

namespace helpers {
namespace {

using namespace std::chrono_literals;
using theme::Role;

// The second id is the key for the headline box's grown height: the box is drawn with it, and the
// window's height is read back through it.
constexpr std::string_view kId = "helpers", kBanner = "helpers-banner";
constexpr float kWidth = 520;

// The texts are the English originals, translated at each paint, so a change of language shows at
// once.
struct Card {
  std::string_view icon, title, description;
};
constexpr std::array<Card, 3> kCards{{
    {"ft-video", "yt-dlp: finds the video",
     "Reads a page and lists every quality the site offers, up to 4K, from YouTube, Vimeo and over a thousand other "
     "sites."},
    {"ft-audio", "ffmpeg: joins picture and sound",
     "Sites send their best quality as separate video and audio. ffmpeg puts them together into one file that plays "
     "anywhere."},
    {"misc-emblem-ok", "Free, official and checked",
     "Both are open source. Zaro gets them from their official releases with its own downloader and checks each "
     "file's signature before it runs. About 100 MB, once."},
}};

enum class Act : std::uint8_t { none, start, close };

// The language's code, which the word wrap of the descriptions takes.
std::string ui_language() { return std::string(i18n::catalogue().language_code(i18n::current_language())); }

palette::Colour colour(Role role) { return theme::current_palette()[role]; }

Role tone_role(app::HelpersStatus::Tone tone) {
  switch (tone) {
    case app::HelpersStatus::Tone::error: return Role::error;
    case app::HelpersStatus::Tone::success: return Role::success;
    case app::HelpersStatus::Tone::text: break;
  }
  return Role::text;
}

// The offset u, in points, moves all cards down together when the headline box has grown.
void paint_cards(dialog::BodyContext& b, float u) {
  // A painter of its own for the bold titles, so it has to be told the direction separately from
  // the body's.
  text::TextPainter bold(text::bold_shaper());
  bold.set_right_to_left(b.right_to_left);
  for (std::size_t i = 0; i < kCards.size(); ++i) {
    const Card& card = kCards[i];
    // Cards stand 72 points apart: with u at 0 they start at 100, 172 and 244.
    const float t = u + 100 + 72 * static_cast<float>(i);
    themeicons::paint_own_icon(b.painter, card.icon,
                               widgets::mirror_rect({b.at_x(22), b.at_y(t + 2), b.at_x(54), b.at_y(t + 34)}), true);
    const std::string_view title = i18n::tr(card.title);
    const text::Rect painted =
        bold.paint(b.painter.list, b.at_x(68), b.at_y(t + 22), title, colour(Role::text), b.right_to_left);
    dialogs::record_text(painted, title);
    const std::string_view description = i18n::tr(card.description);
    const std::size_t lines = paint::wrapped_text(b.painter, b.text, b.at_x(68), b.at_y(t + 40), description,
                                                  colour(Role::text_muted), b.at_x(502), b.pt(14), ui_language(),
                                                  b.right_to_left);
    // The recorded area follows the number of wrapped lines: two reach t + 57 and three reach t +
    // 71, just inside the card's 72 points.
    dialogs::record_text({b.at_x(68), b.at_y(t + 29), b.at_x(502), b.at_y(t + 29 + 14 * static_cast<float>(lines))},
                         description);
  }
}

// Needs a prompt with a job, which it dereferences; the body calls it only then. Until progress
// exists, the status is worked out without a fraction.
void paint_status(dialog::BodyContext& b, const app::HelpersPrompt& prompt, float u) {
  const std::optional<double> fraction = prompt.progress ? app::progress_fraction(*prompt.progress) : std::nullopt;
  const app::HelpersStatus status = app::helpers_status(*prompt.job, fraction);
  winui::progress_bar(b.painter, {b.at_x(100), b.at_y(u + 312), b.at_x(420), b.at_y(u + 320)},
                      static_cast<float>(std::clamp(status.bar, 0.0, 1.0)));
  const std::string shown = text::elide_to_width(b.text.measure(), status.text, b.pt(480));
  const float width = b.text.width(shown);
  // Centred by its measured width and rounded to a whole pixel: at scale 1 a text 200 wide starts
  // 160 from the window's left.
  const float left = std::round(b.x + (b.pt(kWidth) - width) * 0.5F);
  const text::Rect painted =
      b.text.paint(b.painter.list, left, b.at_y(u + 351), shown, colour(tone_role(status.tone)), b.right_to_left);
  // The full text is recorded, even when a shortened one was painted. The hover tip is added only
  // in that case.
  dialogs::record_text(painted, status.text);
  if (shown != status.text) {
    paint::hover_full_text({painted.left, painted.top, painted.right, painted.bottom}, paint::full_text_id({"helpers-status"}),
                           status.text);
  }
}

// The order matters: a running job gets its note even if a failure is already recorded, and the
// last text is left for a job that ended in failure.
std::string_view note(const app::HelpersPrompt& prompt, bool running, bool failed) {
  if (!prompt.job) return "Not now? Get them later from Tasks \u2192 Download video from a page.";
  if (running) return "They keep downloading if you close this window.";
  if (!failed) return "All set: on a page with a video, use Tasks \u2192 Download video from a page.";
  return "Check your connection, then try again, or get them later from the video window.";
}

// Draws one frame and only reports what was chosen. The download starts after this returns, so the
// job can't appear halfway through a layout made without it.
Act body(dialog::BodyContext& b, const app::HelpersPrompt& prompt, bool running, bool failed) {
  widgets::MirrorScope span(b.x, b.at_x(kWidth), b.right_to_left);
  const float grown = dialogs::headline_box(b.painter, b.x, b.y, kWidth, kBanner,
                                            i18n::tr("Download videos from YouTube and 1,000+ sites"),
                                            i18n::tr("Two free helpers make it work. Get them now, and saving a video "
                                                     "is one click away when you find one."));
  const float u = grown;
  paint_cards(b, u);
  if (prompt.job) paint_status(b, prompt, u);

  // The progress bar and status line take 36 points, so everything from the separator down moves
  // by that much. The window's height differs by the same 36, 418 against 382.
  const float w = prompt.job ? 358 : 322;
  paint::etched_separator(b.painter, b.at_x(16), b.at_y(u + w), b.pt(488));
  const std::string_view note_text = i18n::tr(note(prompt, running, failed));
  const text::Rect painted =
      b.text.paint(b.painter.list, b.at_x(16), b.at_y(u + w + 20), note_text, colour(Role::text_muted), b.right_to_left);
  dialogs::record_text(painted, note_text);

  // The buttons, right-aligned on the row under the note.
  const float top = u + w + 30;
  const widgets::FrameInput& in = widgets::current_input();
  Act act = Act::none;
  // Both captions go in together because the first button's place depends on the second one's
  // width.
  const auto row = [&](std::string_view first, std::string_view second) {
    const std::array<float, 2> widths{winui::button_width(b.text, first, b.pt(73)),
                                      winui::button_width(b.text, second, b.pt(73))};
    const std::vector<float> lefts = winui::button_row_lefts(b.at_x(16), b.pt(488), widths, b.pt(6));
    return std::array<widgets::RectF, 2>{
        widgets::RectF{lefts[0], b.at_y(top), lefts[0] + widths[0], b.at_y(top + 25)},
        widgets::RectF{lefts[1], b.at_y(top), lefts[1] + widths[1], b.at_y(top + 25)}};
  };
  if (prompt.job) {
    // Both places are worked out even when Try again isn't drawn, so Close doesn't move when a
    // failure brings it up.
    const auto rects = row("Try again", "Close");
    if (failed && !running &&
        winui::button_translated(b.text, rects[0], "Try again", winui::ButtonKind::normal, b.scale).clicked)
      act = Act::start;
    // Tested second and without an else, so closing wins if both are asked for in one frame. Enter
    // closes here, while in the offer below it accepts.
    if (winui::button_translated(b.text, rects[1], "Close", winui::ButtonKind::default_button, b.scale).clicked ||
        widgets::enter_pressed(in))
      act = Act::close;
  } else {
    const auto rects = row("Not now", "Yes, download them (recommended)");
    // Drawn before the test on the other button, not inside its else branch, or it would be
    // missing from a frame in which the download is accepted.
    const bool later = winui::button_translated(b.text, rects[0], "Not now", winui::ButtonKind::normal, b.scale).clicked;
    if (winui::button_translated(b.text, rects[1], "Yes, download them (recommended)",
                                 winui::ButtonKind::default_button, b.scale)
            .clicked ||
        widgets::enter_pressed(in))
      act = Act::start;
    else if (later)
      act = Act::close;
  }
  // Escape counts only when no button or Enter has acted in this frame.
  if (act == Act::none && widgets::escape_pressed(in)) act = Act::close;
  return act;
}

// True when the offer is to close.
bool show_offer(app::App& app) {
  app::HelpersPrompt& prompt = *app.slots->helpers_prompt;
  bool done = false, failed = false;
  if (prompt.job) {
    // The job's fields are read under its mutex and copied. The lock is released before the dialog
    // runs, so drawing doesn't hold up the job.
    std::lock_guard lock(prompt.job->mutex);
    done = prompt.job->done;
    failed = prompt.job->failed.has_value();
  }
  const bool running = prompt.job && !done;
  // Asks for another frame while the job runs, so progress moves without any input; once it is
  // done, the repaints stop.
  if (running) window::repaint_after(150ms);
  const float height = dialogs::grown_height(kBanner).value_or(0) + (prompt.job ? 418 : 382);
  const dialog::DialogRequest request = dialogs::dialog_request(kId, "Get ready for video downloads", kWidth, height);
  app::App* owner = &app;
  const auto answer = dialog::show_dialog<bool>(
      request,
      [owner, running, failed](dialog::BodyContext& b) -> std::optional<bool> {
        if (!owner->slots->helpers_prompt) return true;
        switch (body(b, *owner->slots->helpers_prompt, running, failed)) {
          // No answer is returned, so the window stays open and later passes show the job. Try
          // again comes through here too.
          case Act::start: app::start_helper_downloads(*owner, *owner->slots->helpers_prompt); return std::nullopt;
          case Act::close: return true;
          case Act::none: break;
        }
        return std::nullopt;
      },
      true);
  // No answer from the dialog means the offer stays open.
  return answer.value_or(false);
}

}  // namespace

void run_helpers_offer(app::App& app) {
  app::offer_helpers(app);
  // The slot is tested first because showing the offer dereferences it. A prompt filled by the
  // call above is shown in the same pass.
  if (app.slots->helpers_prompt && show_offer(app)) app.slots->helpers_prompt.reset();
}

}  // namespace helpers
