/*
 * Runs the windows in which a user pastes an expected checksum and compares it with a download's
 * file. On each pass run_checksum_windows walks the open entries, open_checksum_dialog shows one
 * and checksum_body draws it and reads its input. The hashing runs on a worker that shares a
 * result slot with the dialog, and the body polls that slot while the check runs. An outcome
 * travels back up the same path: open keeps the entry, saved stores the checksum and drops the
 * entry, closed only drops it.
 */
#include "windows/checksum/checksum_window.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/checksum/check_file.h"
#include "app/checksum/checksum_results.h"
#include "texts/ui_language.h"
#include "core/white_space.h"
#include "engine/files/verify.h"
#include "i18n/placeholders.h"
#include "ui/controls/button.h"
#include "ui/controls/context_menus.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/edit_focus.h"
#include "ui/controls/readonly_field.h"
#include "ui/dialog/body_helpers.h"
#include "ui/paint/full_text.h"
#include "ui/text/caption.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/window/window_shell.h"
#include "windows/dialogs/dialog_request.h"

namespace checksum {
namespace {

using theme::Role;
using widgets::RectF;
using Kind = CheckState::Kind;

// The English template is translated with its placeholder still in it and filled afterwards, so a
// translation can put the algorithm's name where its grammar needs it.
std::string with_algorithm(std::string_view english, const verify::Hash& hash) {
  return intl::fill_placeholders(i18n::tr(english), {{"algorithm", std::string(verify::display_name(hash.algo))}});
}

struct Status {
  std::string text;
  Role colour = Role::text;
};

// The order of the tests matters: the text is judged first, then whether a check exists, and only
// then its state, so the later branches can rely on a parsed checksum. Blank text gives an empty
// status, not an error.
Status status_of(const ChecksumDialog& dialog, const std::optional<verify::Hash>& typed,
                 const std::optional<CheckState>& check) {
  if (!typed) {
    if (white_space::is_blank(dialog.text)) return {};
    return {std::string(i18n::tr("Not a checksum this can read")), Role::error};
  }
  if (!check) {
    if (!dialog.file) return {with_algorithm("{algorithm}: checked when the download finishes", *typed), Role::text};
    return {with_algorithm("{algorithm} checksum", *typed), Role::text};
  }
  switch (check->kind) {
    case Kind::running: return {std::string(i18n::tr("Checking...")), Role::text_disabled};
    case Kind::failed:
      return {intl::fill_placeholders(i18n::tr("Cannot read the file: {error}"), {{"error", check->error}}), Role::error};
    case Kind::done:
      // The digest is compared with the text as it parses now. That holds because an edit drops
      // the check, so a finished digest belongs to the current text.
      if (check->digest == typed->value) return {with_algorithm("The file matches ({algorithm})", *typed), Role::success};
      return {with_algorithm("The file does NOT match ({algorithm})", *typed), Role::error};
  }
  return {};
}

// A button as wide as its translated caption, 73 to 160 points, ending at `right`.
RectF button_rect(const dialog::BodyContext& b, std::string_view caption, float right, float top) {
  // The measured width is in pixels and is divided by the scale to give points. A caption that
  // needs 200 points still gets a button of 160.
  const float width = std::clamp(text::caption_width_ceil(b.text.width(caption) / b.scale, 73), 73.0f, 160.0f);
  return rect_at(b, right - width, top, right, top + 21);
}

// Null means the list holds no entry for the item; both callers test for that before they use the
// pointer.
ChecksumDialog* window_of(app::App& app, std::uint64_t item_id) {
  const auto it = std::find_if(app.slots->checksum_windows.begin(), app.slots->checksum_windows.end(),
                               [&](const ChecksumDialog& d) { return d.item_id == item_id; });
  return it == app.slots->checksum_windows.end() ? nullptr : &*it;
}

}  // namespace

// Gives a digest only when a check has finished and disagrees with the text. Unreadable text, no
// check, a running or failed check and a match all give nothing, so callers can use the result as
// the test for showing the extra row.
std::optional<std::vector<std::uint8_t>> mismatch_digest(const ChecksumDialog& dialog) {
  const auto typed = verify::parse_checksum(dialog.text);
  const auto check = read_check(dialog);
  if (!typed || !check || check->kind != Kind::done || check->digest == typed->value) return std::nullopt;
  return check->digest;
}

ChecksumOutcome checksum_body(dialog::BodyContext& b, ChecksumDialog& dialog,
                              const std::optional<std::vector<std::uint8_t>>& mismatch, float extra) {
  // Positions below are written left to right; the scope mirrors them for right-to-left languages
  // and must live until the body returns. Rectangles handed to hover_full_text go through
  // mirror_rect explicitly.
  widgets::MirrorScope span(b.x, b.at_x(kChecksumWidth), b.right_to_left);
  const theme::ThemePalette& palette = theme::current_palette();

  b.text.paint(b.painter.list, b.at_x(11), b.at_y(21), i18n::tr("Expected checksum (MD5, SHA-1, SHA-256, SHA-512 or CRC32):"),
               palette[Role::text], b.right_to_left);
  const winui::EditResponse box = winui::edit_box(rect_at(b, 11, 31, 419, 54), dialog.text, true, false, false);
  // Focus is given once per dialog. Asking on every frame would pull it back from wherever the
  // user had moved it.
  if (!dialog.focus_given) {
    winui::focus_edit_box(box);
    dialog.focus_given = true;
  }
  // A new text makes a running check's result meaningless: nobody reads its slot any more.
  if (box.changed) dialog.check.reset();
  // Parsed after the edit box has run, so the status and the buttons follow what was typed in this
  // very frame.
  const std::optional<verify::Hash> typed = verify::parse_checksum(dialog.text);
  // Read once into a local, so the status line and the buttons agree within a frame even if the
  // worker finishes while it is drawn.
  const std::optional<CheckState> check = read_check(dialog);
  const bool running = check && check->kind == Kind::running;
  // While the worker runs, the window looks at its slot a few times a second.
  if (running) window::repaint_after(std::chrono::milliseconds(100));

  const Status status = status_of(dialog, typed, check);
  const paint::Label shown = paint::label_with_tip(b.painter, b.text, b.at_x(11), b.at_y(72), status.text,
                                                   palette[status.colour], b.at_x(419),
                                                   paint::full_text_id({"checksum-status"}));
  if (!status.text.empty()) {
    (void)winui::readable_text({shown.rect.left, shown.rect.top, shown.rect.right, shown.rect.bottom},
                               "checksum-status", status.text);
  }

  // The row follows this frame's text and check; the room for it, `extra`, follows one frame later.
  if (const auto own_digest = mismatch ? mismatch_digest(dialog) : std::nullopt) {
    const std::string own = digest_hex(*own_digest);
    const winui::FieldResponse field =
        winui::readonly_field(b.text, rect_at(b, 11, 80, 419, 103), own, true, "checksum-got", b.scale);
    if (field.hovered && !field.cut) {
      paint::hover_full_text(widgets::mirror_rect(rect_at(b, 11, 80, 419, 103)), paint::full_text_id({"checksum-got"}),
                             i18n::tr("The file's own checksum"));
    }
  }

  const bool has_file = dialog.file.has_value();
  const std::string_view primary_caption = i18n::tr(has_file ? "Verify" : "OK");
  const std::string_view second_caption = i18n::tr(has_file ? "Close" : "Cancel");
  const RectF second_rect = button_rect(b, second_caption, 419, 87 + extra);
  // Turns the second button's left edge back into points and leaves a gap of 8. If that button is
  // 73 wide it starts at 346, so the primary one ends at 338.
  const float primary_right = (second_rect.min_x - b.x) / b.scale - 8;
  const RectF primary_rect = button_rect(b, primary_caption, primary_right, 87 + extra);
  // This also gates the Enter key below, so a second check cannot start while one is running.
  const bool primary_on = typed.has_value() && !running;
  const auto primary = winui::button(b.text, primary_rect, primary_caption,
                                     primary_on ? winui::ButtonKind::default_button : winui::ButtonKind::disabled,
                                     b.scale);
  if (!primary_on && primary.hovered) {
    paint::hover_full_text(widgets::mirror_rect(primary_rect), paint::full_text_id({"checksum-primary"}),
                           i18n::tr(running ? "Checking the file..." : "Paste the checksum the download's page gives"));
  }
  const auto second = winui::button(b.text, second_rect, second_caption, winui::ButtonKind::normal, b.scale);

  const widgets::FrameInput& in = widgets::current_input();
  // Tested before the primary action, so closing wins if both arrive in one frame.
  if (second.clicked || widgets::escape_pressed(in)) {
    // Once a check has been started, closing keeps the typed checksum; before that, closing
    // discards it.
    if (typed && dialog.check) return {ChecksumOutcome::Kind::saved, typed};
    return {ChecksumOutcome::Kind::closed, std::nullopt};
  }
  if (primary_on && (primary.clicked || widgets::enter_pressed(in))) {
    // With no file to read yet, confirming just hands the checksum back to be stored.
    if (!has_file) return {ChecksumOutcome::Kind::saved, typed};
    auto slot = std::make_shared<CheckSlot>();
    // The dialog keeps its own share before the other is moved to the worker. Dropping the
    // dialog's share after an edit therefore leaves the worker a valid slot to write to.
    dialog.check = slot;
    check_file_thread(*dialog.file, typed->algo, std::move(slot), [] { window::wake_ui(); });
    // The status line was already drawn in this frame, so another frame is requested at once to
    // show the running state.
    window::repaint_after(std::chrono::milliseconds(0));
  }
  return {};
}

ChecksumOutcome open_checksum_dialog(app::App& app, std::uint64_t item_id) {
  ChecksumDialog* dialog = window_of(app, item_id);
  if (dialog == nullptr) return {ChecksumOutcome::Kind::closed, std::nullopt};
  // Taken before the dialog is requested and passed on by value, so the window's height and the
  // body's layout use the same answer. A mismatch that arrives while the body draws gets its row
  // on a later pass, once there is room for it.
  const std::optional<std::vector<std::uint8_t>> mismatch = mismatch_digest(*dialog);
  const float extra = mismatch ? kMismatchRow : 0;
  const std::string id = "checksum-" + std::to_string(item_id);
  const auto answer = dialog::show_dialog<ChecksumOutcome>(
      dialogs::dialog_request(id, "Verify checksum", kChecksumWidth, kChecksumHeight + extra),
      [&app, item_id, mismatch, extra](dialog::BodyContext& b) -> std::optional<ChecksumOutcome> {
        // The window is looked up when it draws: the list may have changed since the pass.
        ChecksumDialog* shown = window_of(app, item_id);
        if (shown == nullptr) return std::nullopt;
        ChecksumOutcome got = checksum_body(b, *shown, mismatch, extra);
        // An open outcome becomes no answer, which keeps the dialog up.
        if (got.kind == ChecksumOutcome::Kind::open) return std::nullopt;
        return got;
      },
      ChecksumOutcome{ChecksumOutcome::Kind::closed, std::nullopt});
  if (!answer || answer->kind == ChecksumOutcome::Kind::open) return {};
  ChecksumOutcome out = *answer;
  const auto typed = verify::parse_checksum(dialog->text);
  const auto check = read_check(*dialog);
  // A check that still runs goes on; its result is told in a notice.
  if (check && check->kind == Kind::running && typed) {
    const std::string name = dialog->file ? dialog->file->filename().string() : std::string();
    // The report is given the slot because the caller erases this window's entry once it closes,
    // while the worker may still be hashing.
    report_when_done(app, CheckReport{name, *typed, dialog->check});
  }
  // The body already answers saved in this case; this applies the same rule to a closed outcome
  // from elsewhere, such as the one handed to show_dialog.
  if (out.kind == ChecksumOutcome::Kind::closed && typed && dialog->check) out = {ChecksumOutcome::Kind::saved, typed};
  return out;
}

void run_checksum_windows(app::App& app) {
  take_finished_reports(app);
  // The ids are copied first because entries are erased inside the loop, which would upset a walk
  // over the list itself. An id whose entry has gone by its turn comes back as closed, and erasing
  // it again does nothing.
  std::vector<std::uint64_t> ids;
  for (const ChecksumDialog& d : app.slots->checksum_windows) ids.push_back(d.item_id);
  for (const std::uint64_t id : ids) {
    const ChecksumOutcome outcome = open_checksum_dialog(app, id);
    if (outcome.kind == ChecksumOutcome::Kind::open) continue;
    if (outcome.kind == ChecksumOutcome::Kind::saved && outcome.hash) save_expected_checksum(app, id, *outcome.hash);
    std::erase_if(app.slots->checksum_windows, [&](const ChecksumDialog& d) { return d.item_id == id; });
  }
}

}  // namespace checksum
