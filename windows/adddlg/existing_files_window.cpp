/*
 * Puts the question about torrent files already in the folder on screen and collects the Yes or
 * No. Each pass looks at the record in the App's slot. While one is there, the dialog is shown
 * again with a copy of it, and the first answer empties the slot. The body lays itself out from
 * top to bottom, each paragraph's line count setting where the next text begins, while the buttons
 * stay at fixed heights.
 */
#include "windows/adddlg/existing_files_window.h"
#include "app/slots/window_slots.h"

#include <algorithm>
#include <string>

#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "ui/controls/button.h"
#include "ui/controls/context_menus.h"
#include "ui/icons/file_icons.h"
#include "ui/paint/full_text.h"
#include "ui/paint/text_painters.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "windows/adddlg/body_helpers.h"
#include "windows/dialogs/dialog_request.h"

namespace adddlg {
namespace {

// In points. The width is also the span the body is mirrored in: texts and buttons end at 449,
// which leaves the same 11 points as on the left.
constexpr float kExistingWidth = 460, kExistingHeight = 206;

// A paragraph from x 11 wrapped at 449, 18 points a line, read out as one text; its line count.
float paragraph(dialog::BodyContext& b, float y, std::string_view text, theme::Role role, std::string_view key) {
  // Counted as at least one line, so that the read-out area keeps its height and the caller still
  // moves down.
  const std::size_t n =
      std::max<std::size_t>(1, paint::wrapped_text(b.painter, b.text, b.at_x(11), b.at_y(y), text, colour(role), b.at_x(449),
                                                   b.pt(18), i18n::catalogue().language_code(i18n::current_language()),
                                                   b.right_to_left));
  // The area reaches from 12 above the first baseline to 4 below the last: two lines from y 21
  // cover 9 to 43.
  const float lines = static_cast<float>(n);
  (void)winui::readable_text(widgets::mirror_rect({b.at_x(11), b.at_y(y - 12), b.at_x(449), b.at_y(y + 4 + 18 * (lines - 1))}),
                             key, text);
  return lines;
}

}  // namespace

app::ExistingFilesNotice existing_files(std::span<const std::filesystem::path> found, std::uint64_t count) {
  // The check of the span must come before front(), which needs an element.
  if (count == 0 || found.empty()) return {};
  return app::ExistingFilesNotice{.first = found.front().string(), .count = count};
}

std::optional<std::string> other_files_line(std::uint64_t count) {
  // Also keeps the unsigned count - 1 below from wrapping round at 0.
  if (count < 2) return std::nullopt;
  // The file named in the path line is not counted again: 3 found gives "and 2 other files".
  const std::uint64_t n = count - 1;
  const std::string text = i18n::catalogue().translate_plural(i18n::current_language(), n, "and {n} other file",
                                                              "and {n} other files");
  return intl::fill_placeholders(text, {{"n", i18n::format_integer(n)}});
}

std::optional<bool> existing_files_body(dialog::BodyContext& b, const app::ExistingFilesNotice& record) {
  widgets::MirrorScope span(b.x, b.at_x(kExistingWidth), b.right_to_left);
  // One line of intro puts the path's baseline at 39, two lines at 57.
  const float y1 = 21 + 18 * paragraph(b, 21, i18n::tr("Some of the torrent's files are already in this folder:"),
                                       theme::Role::text, "existing-files-intro");
  // The first file with the icon of its type, and how many more there are.
  fileicons::paint_file_icon_at(b.painter, fileicons::FileName{record.first}, b.at_x(11), b.at_y(y1 - 12), b.pt(16));
  // Isolated so that the path keeps its left-to-right order in a right-to-left window; the
  // read-out text below takes the plain path.
  const std::string path = intl::isolate_ltr(record.first);
  paint::label_with_tip(b.painter, b.text, b.at_x(31), b.at_y(y1), path, colour(theme::Role::text), b.at_x(449),
                        paint::full_text_id({"existing-files-path"}));
  (void)winui::readable_text(widgets::mirror_rect({b.at_x(31), b.at_y(y1 - 12), b.at_x(449), b.at_y(y1 + 4)}),
                             "existing-files-path", record.first);
  // The question starts 24 below the last line above it: the path, or the line of other files at
  // y1 + 18, hence 42 there.
  float y2 = y1 + 24;
  if (const auto others = other_files_line(record.count)) {
    b.text.paint(b.painter.list, b.at_x(11), b.at_y(y1 + 18), *others, colour(theme::Role::text_muted), b.right_to_left);
    (void)winui::readable_text(widgets::mirror_rect({b.at_x(11), b.at_y(y1 + 6), b.at_x(449), b.at_y(y1 + 22)}),
                               "existing-files-others", *others);
    y2 = y1 + 42;
  }
  const float m = paragraph(b, y2, i18n::tr("Use them for this torrent? What matches it is kept, the rest replaced."),
                            theme::Role::text, "existing-files-use");
  (void)paragraph(b, y2 + 18 * m, i18n::tr("No goes back, to choose another folder."), theme::Role::text_muted,
                  "existing-files-back");
  // Yes lets the torrent write over what differs: No is the default, and Enter and Escape answer No.
  const auto yes = winui::button_caption(b.text, {b.at_x(294), b.at_y(172), b.at_x(367), b.at_y(193)}, "Yes",
                                         winui::ButtonKind::normal, b.scale);
  const auto no = winui::button_caption(b.text, {b.at_x(376), b.at_y(172), b.at_x(449), b.at_y(193)}, "No",
                                        winui::ButtonKind::default_button, b.scale);
  const widgets::FrameInput& in = widgets::current_input();
  if (yes.clicked) return true;
  // Yes is tested first, since Enter on a focused Yes button presses it and must not count as No.
  if (no.clicked || widgets::escape_pressed(in) || widgets::enter_pressed(in)) return false;
  return std::nullopt;
}

std::optional<bool> show_existing_files_window(const app::ExistingFilesNotice& record) {
  const dialog::DialogRequest request = dialogs::dialog_request("existing-files", "Files already there", kExistingWidth, kExistingHeight);
  // The last argument is the answer when the window is closed: the same as No.
  return dialog::show_dialog<bool>(
      request, [record](dialog::BodyContext& b) { return existing_files_body(b, record); }, false);
}

void run_existing_files_window(app::App& app) {
  // The test is whether there is an answer, not which one: No, a present false, empties the slot
  // just as Yes does.
  if (!app.slots->existing_files) return;
  // The record is copied into the window: the body runs in the window's own frame.
  if (show_existing_files_window(*app.slots->existing_files)) app.slots->existing_files.reset();
}

}  // namespace adddlg
