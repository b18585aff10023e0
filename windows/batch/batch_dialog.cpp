/*
 * Draws the batch window, in which an address with an asterisk becomes a run of addresses, and
 * acts on its answer. `run_batch_dialog` does nothing until the app's slot holds a form; while the
 * window stays open the form remains there, and an OK or Cancel empties the slot. The controls
 * edit that form directly, and `current_expansion` derives from it the addresses, or the error,
 * that the body previews and that decide whether OK is enabled. An accepted form ends in one of
 * two ways: its addresses are added as downloads, or, when the address box held a pasted list, the
 * links in that text go to the grabber.
 */
#include "windows/batch/batch_dialog.h"

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/batch/add_batch.h"
#include "app/feeds/grabber_intake.h"
#include "texts/ui_language.h"
#include "engine/files/naming_disposition.h"
#include "i18n/placeholders.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/context_menus.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/edit_focus.h"
#include "ui/controls/number_box.h"
#include "ui/controls/readonly_field.h"
#include "ui/dialog/body_helpers.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/paint/text_painters.h"
#include "ui/text/word_wrap.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "windows/batch/batch_expansion.h"
#include "windows/dialogs/dialog_request.h"

namespace batch {
namespace {

using theme::Role;
using widgets::RectF;

constexpr std::string_view kId = "batch";
constexpr float kLineHeight = 13;
// The English text is also the key by which the translation is looked up. Its line break does not
// decide the layout, as `introduction` joins the lines before wrapping.
constexpr std::string_view kIntroduction =
    "It's possible to add a group of sequential file names like img001.jpg, img002.jpg, etc.,\n"
    "img100.jpg to Zaro download queue. Use the asterisk wildcard for the file name pattern.";
constexpr std::string_view kExample = "http://www.example.com/pictures/img*.jpg";

palette::Colour ink() { return theme::current_palette()[Role::text]; }

void label(dialog::BodyContext& b, float x, float y, std::string_view english) {
  b.text.paint(b.painter.list, b.at_x(x), b.at_y(y), i18n::tr(english), ink(), b.right_to_left);
}

// The caption of the box that starts at `box_left`, at x; a longer translation moves back so that
// it ends 3 points before the box (not past x 14), so the box never covers it.
void box_caption(dialog::BodyContext& b, float x, float y, std::string_view english, float box_left, bool enabled) {
  const std::string_view caption = i18n::tr(english);
  // Text is measured at the window's scale while `x` and `box_left` are unscaled, hence the
  // division. "Login" at x 85 before the box at 116 has 28 points of room; a caption 40 wide would
  // start at 73.
  const float width = b.text.width(caption) / b.scale;
  const float start = std::max(14.0f, std::min(x, box_left - 3 - width));
  paint::paint_text_state(b.painter, b.text, b.at_x(start), b.at_y(y), caption, enabled);
}

std::string_view language_code() { return i18n::catalogue().language_code(i18n::current_language()); }

// The introduction, wrapped before x 470; its line count.
std::size_t introduction(dialog::BodyContext& b) {
  const std::string joined = text::join_paragraph_lines(i18n::tr(kIntroduction), language_code());
  const std::vector<std::string> lines = text::wrap_text(b.text.measure(), joined, b.pt(470 - 11));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    b.text.paint(b.painter.list, b.at_x(11), b.at_y(17 + kLineHeight * static_cast<float>(i)), lines[i], ink(),
                 b.right_to_left);
  }
  return lines.size();
}

// A letter box keeps only its first ASCII letter; a step moves it within its own case.
void keep_one_letter(std::string& text, int step) {
  // Filtering comes before cutting, so that "1b2c" gives "b" and not an empty box.
  std::erase_if(text, [](char c) { return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')); });
  if (text.size() > 1) text.resize(1);
  if (step == 0) return;
  if (text.empty()) {
    // An empty box steps as if it held "a": up gives "b", down stays at the start of the alphabet.
    text = step > 0 ? "b" : "a";
    return;
  }
  // Lower-case letters come after upper-case ones in ASCII, so this one comparison tells the case.
  // The clamp stops at the ends without wrapping: "z" up stays "z", "M" down gives "L".
  const char base = text[0] >= 'a' ? 'a' : 'A';
  const int moved = std::clamp(text[0] - base + step, 0, 25);
  text[0] = static_cast<char>(base + moved);
}

// Numbers or Letters; a change of mode puts that mode's first and last values in the boxes.
void choose_mode(BatchForm& form, bool letters) {
  // Without this return, a click on the mode already chosen would overwrite the values typed in
  // the From and To boxes.
  if (form.letters == letters) return;
  form.letters = letters;
  form.from = letters ? "a" : "0";
  form.to = letters ? "z" : "10";
}

// One line of the preview. Without an `index` its field is still drawn, but empty.
struct PreviewRow {
  float y;
  std::string_view caption;
  std::optional<std::size_t> index;
};

// The file names of the first, second and last addresses.
void preview(dialog::BodyContext& b, std::span<const url::Url> addresses) {
  // One address fills just the first row. With two, the second and last rows both show the address
  // at index 1.
  const std::size_t n = addresses.size();
  const PreviewRow rows[] = {{268, "First file:", n >= 1 ? std::optional<std::size_t>(0) : std::nullopt},
              {289, "Second file:", n >= 2 ? std::optional<std::size_t>(1) : std::nullopt},
              {323, "Last file:", n >= 2 ? std::optional<std::size_t>(n - 1) : std::nullopt}};
  for (const auto& row : rows) {
    label(b, 11, row.y + 12, row.caption);
    const std::string name = row.index ? naming::name_from_url(std::nullopt, addresses[*row.index]) : std::string();
    // The row's y keeps the ids of the three fields apart, as in "batch-preview268".
    const std::string salt = "batch-preview" + std::to_string(static_cast<int>(row.y));
    (void)winui::readonly_field(b.text, rect_at(b, 102, row.y, 464, row.y + 18), name, true, salt, b.scale);
  }
  b.text.paint(b.painter.list, b.at_x(23), b.at_y(317), "...", ink(), b.right_to_left);
  // The count appears from three addresses on; up to two, the rows above already show them all.
  if (n > 2) {
    const std::string count = i18n::catalogue().translate_plural(i18n::current_language(), n, "{n} file", "{n} files");
    const text::Rect r = b.text.paint(b.painter.list, b.at_x(102), b.at_y(317), count, ink(), b.right_to_left);
    (void)winui::readable_text({r.left, r.top, r.right, r.bottom}, "batch-count", count);
  }
}

}  // namespace

// Draws the box for one `key` and edits the form in place. The box reaches 18 points past `right`,
// so From, given 80 to 115, ends at 133. A key other than "size" and "from" edits `to`.
void batch_field(dialog::BodyContext& b, float left, float right, std::string_view key, BatchForm& form) {
  const RectF box = rect_at(b, left, 154, right + 18, 180);
  const std::string salt = "batch-" + std::string(key);
  // Handled before the mode is looked at, because the size is a number from 1 to 10 for letters
  // too.
  if (key == "size") {
    (void)winui::spin_box(box, form.wildcard_size, 1, 10, true, salt);
    return;
  }
  std::string& text = key == "from" ? form.from : form.to;
  if (form.letters) {
    const auto [response, step] = winui::text_spin_box(box, true, salt, text);
    // Runs each time the box is drawn, so a digit or a second letter that was typed is gone from
    // the form before the next pass.
    keep_one_letter(text, step);
    (void)response;
    return;
  }
  (void)winui::spin_box(box, text, 0, 999'999'999, true, salt);
}

BatchAnswer batch_body(dialog::BodyContext& b, BatchForm& form, std::span<const url::Url> addresses,
                       std::string_view error) {
  // Must live until the end of the body: the controls below are given left-to-right positions, and
  // this scope holds the span in which they are mirrored for a right-to-left language.
  widgets::MirrorScope span(b.x, b.at_x(kBatchWidth), b.right_to_left);
  const paint::Painter& p = b.painter;

  const std::size_t lines = introduction(b);
  // The address is isolated as left-to-right text, so that its slashes and dots keep their order
  // inside a right-to-left sentence.
  const std::string example =
      intl::fill_placeholders(i18n::tr("For example:  {address}"), {{"address", intl::isolate_ltr(kExample)}});
  b.text.paint(p.list, b.at_x(11), b.at_y(17 + kLineHeight * static_cast<float>(lines)), example, ink(),
               b.right_to_left);
  box_caption(b, 11, 86, "Address", 59, true);
  const winui::EditResponse address = winui::edit_box(rect_at(b, 59, 72, 464, 93), form.address, true, false, false);
  // Focus is given once per form. Without the flag, each pass would pull it back to the address
  // box and the other boxes could not be typed in.
  if (!form.focus_given) {
    winui::focus_edit_box(address);
    form.focus_given = true;
  }

  // The mode.
  const std::string_view group = i18n::tr("Replace asterisk to");
  // The gap in the frame leaves 2 points on either side of the group's caption, which starts at x
  // 20. The measured width is already scaled, so it is added after `at_x`.
  paint::frame_with_gap(p, rect_at(b, 11, 110, 464, 192),
                        std::pair{b.at_x(18), b.at_x(22) + b.text.width(group)});
  b.text.paint(p.list, b.at_x(20), b.at_y(114), group, ink(), b.right_to_left);
  const winui::ControlResponse modes[] = {
      winui::radio_button(b.text, b.at_x(23), b.at_y(129), !form.letters, true, std::nullopt, "Numbers"),
      winui::radio_button(b.text, b.at_x(138), b.at_y(129), form.letters, true, std::nullopt, "Letters")};
  // A change is applied before the From and To boxes are drawn, so they appear in the new mode
  // with its values in this same pass. The order of `modes` counts: index 1 is Letters.
  if (modes[0].clicked) choose_mode(form, false);
  if (modes[1].clicked) choose_mode(form, true);
  if (const auto moved = winui::move_focus_in_group(modes)) choose_mode(form, *moved == 1);

  box_caption(b, 17, 173, "From:", 80, true);
  batch_field(b, 80, 115, "from", form);
  box_caption(b, 161, 173, "To:", 204, true);
  batch_field(b, 204, 239, "to", form);
  const std::string_view size_caption = i18n::tr("Wildcard size");
  const paint::Label size_label =
      paint::paint_text_fit(p, b.text, b.at_x(334), b.at_y(173), size_caption, ink(), b.at_x(402), b.at_x(270));
  // The caption may use the space from x 270 to the box at 402. A translation that still does not
  // fit is cut, and its full text is shown on hover.
  if (size_label.cut) {
    paint::hover_full_text({size_label.rect.left, size_label.rect.top, size_label.rect.right, size_label.rect.bottom},
                           paint::full_text_id({"batch-size"}), size_caption);
  }
  batch_field(b, 402, 429, "size", form);

  // The login.
  const std::string_view check_caption = i18n::tr("Use authorization");
  // Compares the texts, not the language, so a language without a translation here keeps the fixed
  // English gap, which ends at 124. A translation 110 points wide ends its gap at 20 + 16 + 110 +
  // 2 = 148.
  const bool translated = check_caption != std::string_view("Use authorization");
  const float gap_end = translated ? 20 + 16 + b.text.width(check_caption) / b.scale + 2 : 124;
  paint::frame_with_gap(p, rect_at(b, 11, 211, 464, 251), std::pair{b.at_x(20), b.at_x(gap_end)});
  (void)winui::check_box(b.text, b.at_x(20), b.at_y(205), form.use_authorization, "Use authorization");
  // Read after the check box has run, so that a tick enables the login boxes in the same pass.
  const bool login_on = form.use_authorization;
  box_caption(b, 85, 236, "Login", 116, login_on);
  (void)winui::edit_box(rect_at(b, 116, 221, 233, 244), form.login, login_on, false, false);
  box_caption(b, 290, 236, "Password", 342, login_on);
  (void)winui::edit_box(rect_at(b, 342, 221, 455, 244), form.password, login_on, false, true);

  preview(b, addresses);

  const bool can_add = !addresses.empty();
  const RectF ok_rect = rect_at(b, 274, 354, 347, 375);
  const auto ok = winui::button(b.text, ok_rect, i18n::tr("OK"),
                                can_add ? winui::ButtonKind::default_button : winui::ButtonKind::disabled, b.scale);
  // The reason why nothing can be added is told just here, when the pointer rests on the disabled
  // OK.
  if (!can_add && ok.hovered && !error.empty()) {
    // `ok_rect` is the unmirrored position; the hover text needs the place where the button was
    // painted.
    const RectF painted = widgets::mirror_rect(ok_rect);
    paint::hover_full_text(painted, paint::full_text_id({"batch-ok"}), i18n::tr(error));
  }
  const auto cancel = winui::button(b.text, rect_at(b, 372, 354, 445, 375), i18n::tr("Cancel"),
                                    winui::ButtonKind::normal, b.scale);

  const widgets::FrameInput& in = widgets::current_input();
  // Cancel and Escape come first, so they work with an invalid form and win over an Enter in the
  // same pass. Enter does not pass through the button, so the `can_add` test below is what stops
  // it when there are no addresses.
  if (cancel.clicked || widgets::escape_pressed(in)) return BatchAnswer::cancel;
  if (!can_add) return BatchAnswer::open;
  if (ok.clicked || widgets::enter_pressed(in)) return BatchAnswer::ok;
  return BatchAnswer::open;
}

// The slot must hold a form, since it is read here without a check; `run_batch_dialog` makes sure
// of that.
BatchOutcome open_batch_dialog(app::App& app) {
  BatchForm& form = *app.slots->batch_dialog;
  const BatchExpansion& expansion = current_expansion(form);
  const dialog::DialogRequest request = dialogs::dialog_request(kId, "Batch download", kBatchWidth, kBatchHeight);
  const auto answer = dialog::show_dialog<BatchAnswer>(
      request,
      [&app](dialog::BodyContext& b) -> std::optional<BatchAnswer> {
        // The form is read where it is when the window draws: the slot may have been emptied since.
        if (!app.slots->batch_dialog) return std::nullopt;
        BatchForm& shown = *app.slots->batch_dialog;
        // The expansion is not touched by the body: it is made again only in the next call.
        const BatchExpansion& now = current_expansion(shown);
        const BatchAnswer a = batch_body(b, shown, now.addresses, now.error);
        // An empty result tells the dialog that there is no answer yet.
        if (a == BatchAnswer::open) return std::nullopt;
        return a;
      },
      BatchAnswer::cancel);
  BatchOutcome out;
  if (!answer || *answer == BatchAnswer::open) return out;
  if (*answer == BatchAnswer::cancel) {
    out.kind = BatchOutcome::Kind::cancelled;
    return out;
  }
  out.kind = BatchOutcome::Kind::accepted;
  // For a pasted list the text itself is handed on, without addresses or credentials: a login
  // typed in the window is not passed along.
  if (expansion.listed) {
    out.pasted = form.last_check->inputs.address;  // the text the list was read from
    return out;
  }
  out.addresses = expansion.addresses;
  // A login that was typed and then switched off by the check box stays in the form but is not
  // handed on.
  if (form.use_authorization) out.credentials = std::pair{form.login, form.password};
  return out;
}

void run_batch_dialog(app::App& app) {
  if (!app.slots->batch_dialog) return;
  BatchOutcome outcome = open_batch_dialog(app);
  // No answer yet: the form stays in the slot, and the next call goes on with what was typed.
  if (outcome.kind == BatchOutcome::Kind::open) return;
  // The form is gone from here on, so the steps below work from `outcome` alone.
  app.slots->batch_dialog.reset();
  // A non-empty `pasted` is what marks a list. It must be tested first, because the branch below
  // takes any accepted outcome, and a list carries no addresses in it.
  if (outcome.kind == BatchOutcome::Kind::accepted && !outcome.pasted.empty()) {
    app::open_grabber_with(app, i18n::tr("Pasted"), app::link_records(outcome.pasted));
  } else if (outcome.kind == BatchOutcome::Kind::accepted) {
    (void)app::add_batch_downloads(app, outcome.addresses, outcome.credentials);
  }
}

}  // namespace batch
