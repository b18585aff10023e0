/*
 * Draws the link grabber dialog and hands the packages the user confirms to the download queue.
 * The grabber's state lives in the App's slot, and the body edits it in place on each frame, so no
 * separate copy has to be written back on confirmation. A frame that brings a decision returns it
 * through the dialog to open_link_grabber, which collects the chosen packages into an outcome.
 * run_link_grabber then empties the slot and passes those packages on. Pasted links and picked
 * folders arrive asynchronously and are taken up by whichever later frame finds the answer.
 */
#include "windows/grabber/link_grabber_window.h"
#include "app/slots/window_slots.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/feeds/grabber_confirm.h"
#include "app/feeds/grabber_intake.h"
#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "feeds/grabber/grabber_model.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/edit_box.h"
#include "ui/paint/full_text.h"
#include "ui/text/caption.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/clipboard_reader.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"
#include "windows/grabber/links_table.h"
#include "windows/pickers/file_picker.h"

namespace grabber {
namespace {

using theme::Role;
using winui::ButtonKind;

// Starting the folder picker and taking its answer must use the same key, as it is what links the
// two calls.
constexpr std::string_view kPickerKey = "grabber-folder";
// Sizes are in unscaled dialog points. kRight leaves the same 11-point margin on the right (640 -
// 629) as the content has on the left.
constexpr float kWidth = 640, kHeight = 476, kRight = 629;

palette::Colour body_colour(Role role) { return theme::current_palette()[role]; }

// A button's width for its translated caption: 24 points of padding, at least `least`.
float button_width(const dialog::BodyContext& b, std::string_view caption, float least) {
  // With one pixel to a point and `least` 75, a caption 40 wide needs 64 and gets 75, while one 60
  // wide gets 84. Rounding up keeps a fractional text width from eating into the padding.
  return std::max(b.pt(least), std::ceil(b.text.width(caption) + b.pt(24)));
}

// Buttons in one row whose right edge is at `right`, 6 points apart; their left edges in order.
std::vector<float> button_row(const dialog::BodyContext& b, const std::vector<float>& widths, float right) {
  std::vector<float> lefts(widths.size());
  float x = b.at_x(right);
  // Laid out from the last button back to the first. The widths are in pixels already, whereas
  // `right` is in dialog points. With one pixel to a point, two widths of 75 and `right` 629 give
  // lefts of 554 and then 554 - 6 - 75 = 473. An empty list skips the loop, since the index is
  // tested before it is lowered.
  for (std::size_t i = widths.size(); i-- > 0;) {
    lefts[i] = x - widths[i];
    x = lefts[i] - b.pt(6);
  }
  return lefts;
}

// The key becomes part of the id of the label's full-text tip, so each label in the dialog needs
// its own.
void label(dialog::BodyContext& b, float x, float baseline, std::string_view text, float right, std::string_view key,
           Role role = Role::text) {
  (void)paint::label_with_tip(b.painter, b.text, b.at_x(x), b.at_y(baseline), text, body_colour(role), b.at_x(right),
                              paint::full_text_id({"grabber", key}));
}

// The package the editor shows: the selected one while it has a row, else the first that has one.
std::optional<std::size_t> editor_package(GrabberState& state) {
  // Marks the packages that have something in the table: a package row counts for itself and a
  // link row counts for the package it belongs to.
  std::vector<bool> has_row(state.packages.size(), false);
  for (const Row& r : visible_rows(state)) {
    const std::size_t p = r.kind == Row::Kind::Package ? r.index : state.links[r.index].package;
    if (p < has_row.size()) has_row[p] = true;
  }
  // The bounds test has to come before the lookup in has_row, because the stored selection may
  // point past the end of the current list.
  if (state.selected_package && *state.selected_package < state.packages.size() && has_row[*state.selected_package])
    return state.selected_package;
  for (std::size_t p = 0; p < state.packages.size(); ++p)
    if (has_row[p]) {
      // The fallback is written back to the state, so the table and the editor agree on the
      // selection.
      state.selected_package = p;
      return p;
    }
  // Packages exist but none has a row, for example when the filter hides their links. The
  // selection goes to the first one, yet nothing is returned, so the editor is drawn disabled.
  if (!state.packages.empty()) state.selected_package = 0;
  return std::nullopt;
}

// Ctrl+V outside the package editor's boxes: the clipboard is read without holding up the frame
// and its links join the grabber when the answer comes. While a box of the editor had the focus in
// the last frame the paste is that box's.
void take_pasted_links(GrabberState& state) {
  const widgets::WidgetId target = widgets::state_id("grabber-paste");
  widgets::FrameInput& in = widgets::current_input();
  // The answer to an earlier paste is taken before the focus test below. Links requested before
  // the user clicked into an edit box therefore still reach the grabber.
  if (auto text = window::take_paste(in, target)) app::add_pasted_links(state, *text);
  if (widgets::ui_state().get_or<bool>(widgets::state_id("grabber-edit-focus"), false)) return;
  for (widgets::KeyPress& press : in.presses) {
    const widgets::Mods& m = press.mods;
    // Plain Ctrl+V alone counts. With Alt or Shift held, or when something has already used the
    // press, it is left alone.
    if (press.consumed || press.key != widgets::Key::v || !m.ctrl || m.alt || m.shift) continue;
    // Marked as used before the controls of this frame are drawn, so that none of them handles the
    // same press. The read started here is collected by take_paste in a later frame.
    press.consumed = true;
    window::start_paste_read(target);
  }
}

}  // namespace

// Runs once per frame and returns `nothing` until the user decides. Pasted links are taken in
// first, because they can add packages, and further down a reference into the package list is held
// until the end of the frame.
BodyResult grabber_body(dialog::BodyContext& b, GrabberState& state) {
  // Has to be a named local: the mirroring for right-to-left languages lasts as long as this
  // object, which is the whole body.
  widgets::MirrorScope span(b.x, b.at_x(kWidth), b.right_to_left);
  take_pasted_links(state);
  // The format string is a translation known only at run time, hence fmt::runtime. The named
  // placeholder lets a translation put the source anywhere in the sentence.
  label(b, 11, 20, fmt::format(fmt::runtime(std::string(i18n::tr("Source: {source}"))), fmt::arg("source", state.source)),
        kRight, "grabber-source");

  links_table(b, state, 11, 30, kRight, 288);

  const bool hide_before = state.hide_web_pages;
  const winui::ControlResponse hide = winui::check_box(b.text, b.at_x(11), b.at_y(299), state.hide_web_pages,
                                                       "Hide web pages", true, b.at_x(300));
  (void)hide_before;
  const auto [total, checked_count] = link_counts(state);
  // While a large batch is still being added nothing can be confirmed yet.
  const auto adding = queued_progress(state);
  // Treating the count as zero while links are still being added disables both confirm buttons and
  // also blocks Enter further down.
  const std::size_t n = adding ? 0 : checked_count;
  // The count starts 24 points after the check box's caption, whose translated width varies, so
  // the position is measured: 16 points for the box plus the text.
  const float hide_end = b.at_x(11) + b.pt(16) + b.text.width(i18n::tr("Hide web pages"));
  std::string count_text =
      adding ? fmt::format(fmt::runtime(std::string(i18n::tr("Adding links: {done} of {total}\u2026"))),
                           fmt::arg("done", i18n::format_integer(adding->first)),
                           fmt::arg("total", i18n::format_integer(adding->second)))
             : fmt::format(fmt::runtime(std::string(i18n::tr("{n} of {total} selected"))),
                           fmt::arg("n", i18n::format_integer(n)), fmt::arg("total", i18n::format_integer(total)));
  // The links "Hide web pages" leaves out are counted too: a page's address alone reads "0 of 0
  // selected", as if nothing had come.
  if (const std::size_t hidden = state.links.size() - total; !adding && hidden > 0) {
    count_text += "   ";
    count_text +=
        i18n::catalogue().translate_plural(i18n::current_language(), hidden, "{n} web page hidden", "{n} web pages hidden");
  }
  // Recorded as a text, so that a screen reader (and a test) can follow the progress.
  dialogs::record_text(paint::label_with_tip(b.painter, b.text, hide_end + b.pt(24), b.at_y(310), count_text,
                                             body_colour(Role::text), b.at_x(440), paint::full_text_id({"grabber-count"}))
                           .rect,
                       count_text);
  (void)hide;

  const std::string_view check_all = i18n::tr("Check all"), uncheck_all = i18n::tr("Uncheck all");
  const std::vector<float> check_widths{button_width(b, check_all, 75), button_width(b, uncheck_all, 75)};
  const std::vector<float> check_lefts = button_row(b, check_widths, kRight);
  if (winui::button(b.text, {check_lefts[0], b.at_y(296), check_lefts[0] + check_widths[0], b.at_y(318)}, check_all,
                    ButtonKind::normal, b.scale)
          .clicked) {
    // Hidden web pages are unchecked rather than skipped, so the user does not confirm links that
    // the table does not show. The count was taken earlier in this frame and follows in the next
    // one.
    for (GrabbedLink& link : state.links) link.checked = !(state.hide_web_pages && is_web_page(link.name));
  }
  if (winui::button(b.text, {check_lefts[1], b.at_y(296), check_lefts[1] + check_widths[1], b.at_y(318)}, uncheck_all,
                    ButtonKind::normal, b.scale)
          .clicked) {
    // Clears hidden links as well, so none stays checked out of sight.
    for (GrabbedLink& link : state.links) link.checked = false;
  }

  // The group frame and the editor of the selected package.
  const palette::Colour line = body_colour(Role::group_line);
  const std::string_view caption = i18n::tr("Package");
  // The frame's top line is drawn in two pieces, leaving a gap for the caption: it stops at 16,
  // the caption starts at 20, and the line resumes 4 points after the measured text.
  const float gap_end = b.at_x(20) + b.text.width(caption) + b.pt(4);
  paint::draw_line(b.painter, b.at_x(11), b.at_y(337), b.at_x(16), b.at_y(337), line);
  paint::draw_line(b.painter, gap_end, b.at_y(337), b.at_x(kRight), b.at_y(337), line);
  paint::draw_line(b.painter, b.at_x(11), b.at_y(337), b.at_x(11), b.at_y(436), line);
  paint::draw_line(b.painter, b.at_x(kRight), b.at_y(337), b.at_x(kRight), b.at_y(436), line);
  paint::draw_line(b.painter, b.at_x(11), b.at_y(436), b.at_x(kRight), b.at_y(436), line);
  label(b, 20, 341, caption, kRight - 8, "grabber-package");

  const std::optional<std::size_t> chosen = editor_package(state);
  static GrabberPackage throw_away;
  GrabberPackage& package = chosen ? state.packages[*chosen] : (throw_away = GrabberPackage{});
  const bool enabled = chosen.has_value();

  const std::string_view name_caption = i18n::tr("Name:"), save_caption = i18n::tr("Save to:");
  // Both boxes share one left edge, set by the wider caption. Dividing by the scale turns pixels
  // into points, and 29 is the caption's start at 21 plus a gap of 8. A caption of 70 points gives
  // 99, one of 40 is raised to 80, and a very long one stops at 160.
  const float l = std::clamp(std::max(b.text.width(name_caption), b.text.width(save_caption)) / b.scale + 29, 80.0f, 160.0f);
  label(b, 21, 360, name_caption, l - 4, "grabber-name-caption");
  const auto name_box = winui::edit_box_leading({b.at_x(l), b.at_y(345), b.at_x(328), b.at_y(368)}, package.name,
                                                enabled, false);
  const std::string_view password_caption = i18n::tr("Password:");
  // The caption starts at 340 and is followed by a gap of 8, so a 60-point caption puts the box at
  // 408. The cap of 470 keeps at least 151 points for the box, which ends at 621.
  const float p = std::min(470.0f, b.text.width(password_caption) / b.scale + 348);
  label(b, 340, 360, password_caption, p - 4, "grabber-password-caption");
  const auto password_box = winui::edit_box_leading({b.at_x(p), b.at_y(345), b.at_x(621), b.at_y(368)},
                                                    package.password, enabled, true);
  (void)winui::set_secret_field_node(password_box.id, i18n::tr("Archive password"), "grabber-password");

  label(b, 21, 391, save_caption, l - 4, "grabber-save-caption");
  const std::string_view browse = i18n::tr("Browse");
  // Kept in points because the folder box is sized from it too. At the minimum of 73 the button
  // starts at 548 and the box ends 8 points earlier, at 540.
  const float browse_w = std::max(73.0f, std::ceil(b.text.width(browse) / b.scale + 24));
  const widgets::RectF folder_rect{b.at_x(l), b.at_y(376), b.at_x(621 - browse_w - 8), b.at_y(399)};
  const auto folder_box = winui::edit_box_leading(folder_rect, package.folder, enabled, false);
  // Records that the folder was set by hand. A folder taken from the picker sets the same flag
  // below.
  if (folder_box.changed) package.folder_edited = true;
  // An empty folder is a valid choice, and the muted hint says what it means. It goes away on
  // focus so that it does not lie under the text cursor.
  if (package.folder.empty() && !folder_box.focused) {
    (void)paint::label_with_tip(b.painter, b.text, folder_rect.min_x + b.pt(5), b.at_y(391),
                                i18n::tr("Each file's category folder"), body_colour(Role::text_muted),
                                folder_rect.max_x - b.pt(5), paint::full_text_id({"grabber-each"}));
  }
  if (winui::button(b.text, {b.at_x(621 - browse_w), b.at_y(377), b.at_x(621), b.at_y(398)}, browse,
                    enabled ? ButtonKind::normal : ButtonKind::disabled, b.scale)
          .clicked &&
      enabled) {
    // Returns at once and the dialog keeps drawing. The chosen folder is fetched by
    // take_picked_file in a later frame.
    winui::pick_file_async(kPickerKey, {.kind = winui::PickKind::Folder,
                                        .title = std::string(i18n::tr("Save to:")),
                                        .start_folder = package.folder.empty()
                                                            ? std::nullopt
                                                            : std::optional<std::filesystem::path>(package.folder),
                                        .proposed_name = {},
                                        .filters = {}});
  }
  // The answer is an optional inside an optional: the outer one says whether the picker has
  // answered, the inner one whether it gave a folder. Both are tested before the path is read, so
  // a dismissed picker leaves the folder as it was.
  if (const auto picked = winui::take_picked_file(kPickerKey); picked && *picked && chosen) {
    state.packages[*chosen].folder = (*picked)->string();
    state.packages[*chosen].folder_edited = true;
  }

  if (winui::check_box(b.text, b.at_x(21), b.at_y(411), package.extract, "Extract when done", enabled, b.at_x(300))
          .clicked)
    package.extract_edited = true;
  // The second check box follows the translated caption of the first: a caption of 90 points puts
  // it at 153. It is enabled only while extraction is ticked, since without extraction there is no
  // point at which to delete the archives.
  const float delete_x = 63 + b.text.width(i18n::tr("Extract when done")) / b.scale;
  (void)winui::check_box(b.text, b.at_x(delete_x), b.at_y(411), package.delete_archives,
                         "Delete archives after extracting", enabled && package.extract, b.at_x(621));

  // Enter in an edit box confirms as Start; Ctrl+V there pastes into the box (next frame).
  widgets::ui_state().set(widgets::state_id("grabber-edit-focus"),
                          name_box.focused || password_box.focused || folder_box.focused);

  const std::string_view add = i18n::tr("Add to queue"), start = i18n::tr("Start"), cancel = i18n::tr("Cancel");
  const std::vector<float> widths{button_width(b, add, 90), button_width(b, start, 75), button_width(b, cancel, 75)};
  const std::vector<float> lefts = button_row(b, widths, kRight);
  const auto rect = [&](std::size_t i) { return widgets::RectF{lefts[i], b.at_y(446), lefts[i] + widths[i], b.at_y(468)}; };
  const auto add_button = winui::button(b.text, rect(0), add, n == 0 ? ButtonKind::disabled : ButtonKind::normal, b.scale);
  const auto start_button =
      winui::button(b.text, rect(1), start, n == 0 ? ButtonKind::disabled : ButtonKind::default_button, b.scale);
  const auto cancel_button = winui::button(b.text, rect(2), cancel, ButtonKind::normal, b.scale);

  const widgets::FrameInput& in = widgets::current_input();
  // Tested before the zero check, so the window can be cancelled with nothing selected or while
  // links are still being added.
  if (cancel_button.clicked || widgets::escape_pressed(in)) return BodyResult::cancel;
  // Enter does not go through the disabled buttons, so this line is what stops it from confirming
  // an empty selection.
  if (n == 0) return BodyResult::nothing;
  if (start_button.clicked || widgets::enter_pressed(in)) return BodyResult::start;
  if (add_button.clicked) return BodyResult::add_to_queue;
  return BodyResult::nothing;
}

GrabberOutcome open_link_grabber(app::App& app) {
  if (!app.slots->grabber) return {.kind = GrabberOutcome::Kind::close};
  const dialog::DialogRequest request = dialogs::dialog_request("grabber", "Link grabber", kWidth, kHeight);
  // The body runs in the dialog window's frame: it reads the state from the App while it is open.
  app::App* owner = &app;
  // The dialog stays open as long as the callback returns no value, so `nothing` from the body is
  // turned into nullopt.
  const auto answer = dialog::show_dialog<BodyResult>(
      request,
      [owner](dialog::BodyContext& b) -> std::optional<BodyResult> {
        // The slot can be emptied from elsewhere while the dialog is open, so it is looked up
        // again on each frame instead of holding a reference to the state.
        if (!owner->slots->grabber) return std::nullopt;
        const BodyResult r = grabber_body(b, *owner->slots->grabber);
        if (r == BodyResult::nothing) return std::nullopt;
        return r;
      },
      BodyResult::cancel);
  if (!answer) return {};
  // The slot is tested once more because the packages are about to be read from it. If it is gone,
  // a confirmed dialog counts as closed.
  if (*answer == BodyResult::cancel || !app.slots->grabber) return {.kind = GrabberOutcome::Kind::close};
  GrabberOutcome out{.kind = GrabberOutcome::Kind::add, .start = *answer == BodyResult::start};
  // Packages for which chosen_package gives no value are left out, so the outcome can hold fewer
  // packages than the grabber shows.
  for (std::size_t p = 0; p < app.slots->grabber->packages.size(); ++p)
    if (auto chosen = chosen_package(*app.slots->grabber, p)) out.packages.push_back(std::move(*chosen));
  return out;
}

void run_link_grabber(app::App& app) {
  if (!app.slots->grabber) return;
  GrabberOutcome outcome = open_link_grabber(app);
  // The slot is left filled here, so the grabbed links are kept. Both other outcomes empty it.
  if (outcome.kind == GrabberOutcome::Kind::nothing) return;
  // The outcome owns its packages, so the slot can be emptied before they are added.
  app.slots->grabber.reset();
  if (outcome.kind == GrabberOutcome::Kind::add) (void)app::add_grabbed_packages(app, outcome.packages, outcome.start);
}

}  // namespace grabber
