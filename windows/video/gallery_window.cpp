/*
 * Draws the gallery window and turns its outcome into an added download. The body edits the
 * address, folder and limit held in the dialog state and answers each frame with a verdict, while
 * slow work is only noted in that state. run_gallery_window does that work on its passes: it
 * starts an install, steps the address check, shows the dialog, then follows the folder prompt. A
 * confirmation does not end the dialog by itself; the state stays in its slot until the folder is
 * settled, and only then is the request added and the slot emptied.
 */
#include "windows/video/gallery_window.h"
#include "app/slots/window_slots.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <string>
#include <vector>

#include "app/adding/file_info_ops.h"
#include "app/gallery/add_gallery.h"
#include "texts/ui_language.h"
#include "core/white_space.h"
#include "ui/controls/button.h"
#include "ui/controls/context_menus.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/number_box.h"
#include "ui/controls/edit_focus.h"
#include "ui/dialog/body_helpers.h"
#include "ui/paint/full_text.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/window/window_shell.h"
#include "windows/adddlg/create_folder_window.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"
#include "windows/pickers/file_picker.h"
#include "windows/torrent/busy_indicator.h"
#include "windows/video/button_widths.h"
#include "windows/video/helpers_button.h"

namespace gallerydlg {
namespace {

using theme::Role;
using widgets::RectF;
using winui::ButtonKind;

constexpr std::string_view kId = "gallery-page";
constexpr std::string_view kPickerKey = "gallery-folder";
// Text and boxes end at kRight; kRightEdge is the edge the button row is laid out from.
constexpr float kWidth = 500, kHeight = 214, kRight = 489, kRightEdge = 497;

palette::Colour colour(Role role) { return theme::current_palette()[role]; }

float button_width(const dialog::BodyContext& b, std::string_view english, float minimum, float maximum) {
  // Text is measured in pixels, so the width is divided by the scale to get the logical points the
  // layout uses.
  const float caption = b.text.width(winui::shown_caption(i18n::tr(english)).text) / b.scale;
  return videodlg::caption_button_width(caption, minimum, maximum);
}

// A box whose text stays at the left in every language (addresses and paths read that way).
winui::EditResponse left_box(dialog::BodyContext& b, const RectF& rect, std::string& text) {
  // The body runs inside a mirror span, so in a right-to-left language it is the trailing
  // alignment that puts the text at the left of the screen.
  return b.right_to_left ? winui::edit_box_trailing(rect, text, true) : winui::edit_box_leading(rect, text, true, false);
}

// The status line: an install or the check running, gallery-dl missing with its Install button,
// or the check's answer for this address.
void status_line(dialog::BodyContext& b, GalleryDialogState& s) {
  // The check's answer is compared with the trimmed address, so a space typed around it does not
  // hide the answer.
  const std::string trimmed(white_space::trim(s.address));
  // The order decides what is shown: running work comes before the install offer, and the offer
  // before an answer. When it is not yet known whether gallery-dl is installed, the offer is left
  // out.
  if (install_running(s)) {
    torrentdlg::busy_indicator(b, 18, 66, 6);
    text_line(b, 31, 70, i18n::tr("Downloading and verifying gallery-dl..."), Role::text, kRight, "gallery-status");
  } else if (check_running(s)) {
    torrentdlg::busy_indicator(b, 18, 66, 6);
    text_line(b, 31, 70, i18n::tr("Checking the address with gallery-dl..."), Role::text, kRight, "gallery-status");
  } else if (s.installed && !*s.installed) {
    const float width = button_width(b, "Install gallery-dl", 90, 200);
    // The button ends at 489 and the offer's text 9 points before the button: a width of 100 puts
    // the button at 389 and the end of the text at 380.
    const float left = kRightEdge - 8 - width;
    text_line(b, 11, 70, i18n::tr("Galleries use gallery-dl (about 23 MB, checked against its signature)."),
              Role::text_muted, left - 9, "gallery-offer");
    // Only noted here; run_gallery_window starts the install on a later pass, where it has the App
    // that the job needs.
    if (push(b, left, 57, width, "Install gallery-dl", ButtonKind::normal).clicked) s.install_requested = true;
  } else if (s.check_answer && s.check_answer->first == trimmed) {
    if (s.check_answer->second) {
      text_line(b, 11, 70, i18n::tr("gallery-dl can download this gallery's files."), Role::text, kRight,
                "gallery-status");
    } else {
      text_line(b, 11, 70, i18n::tr("gallery-dl can't read this address. Add it as a file instead (Add URL)."),
                Role::error, kRight, "gallery-status");
    }
  }
}

// The label column: the wider of the two labels plus 17, within [70, 150].
float label_column(const dialog::BodyContext& b) {
  // Measured in the UI language, so both boxes start at the same x whatever the translation: a
  // widest label of 80 points gives a column at 97, one of 40 gives 57 and is raised to 70.
  const float widest = std::max(b.text.width(i18n::tr("Save to")), b.text.width(i18n::tr("Files at most"))) / b.scale;
  return std::clamp(widest + 17, 70.0f, 150.0f);
}

void form_label(dialog::BodyContext& b, float y, std::string_view english, float column, int row) {
  const std::string_view text = i18n::tr(english);
  // The label may reach to 5 points before its box. The row number keeps the ids of the two
  // labels' tips apart.
  const paint::Label l = paint::label_with_tip(b.painter, b.text, b.at_x(11), b.at_y(y), text, colour(Role::text),
                                               b.at_x(column - 5), paint::full_text_id({"gallery-label", std::to_string(row)}));
  dialogs::record_text(l.rect, text);
}

}  // namespace

// Draws the whole window for one frame, editing the state in place, and says what the user
// decided. Readiness is read after the fields are drawn, so it takes in what was typed in this
// same frame.
GalleryVerdict gallery_body(dialog::BodyContext& b, GalleryDialogState& s) {
  // Has to live until the end of the body: every rectangle below is given in left-to-right
  // coordinates and relies on this span to be mirrored.
  widgets::MirrorScope span(b.x, b.at_x(kWidth), b.right_to_left);
  const paint::Label caption = paint::label_with_tip(b.painter, b.text, b.at_x(11), b.at_y(21), i18n::tr("Page address"),
                                                     colour(Role::text), b.at_x(kRight), paint::full_text_id({"gallery-address"}));
  dialogs::record_text(caption.rect, i18n::tr("Page address"));
  const winui::EditResponse address = left_box(b, rect_at(b, 11, 28, kRight, 49), s.address);
  // Focus is given once, in the first frame; given in each frame, it would pull the keyboard back
  // from the other controls.
  if (!s.focus_given) {
    winui::focus_edit_box(address);
    s.focus_given = true;
  }
  status_line(b, s);
  if (s.error) text_line(b, 11, 88, *s.error, Role::error, kRight, "gallery-error");

  const float column = label_column(b);
  form_label(b, 116, "Save to", column, 1);
  (void)left_box(b, rect_at(b, column, 103, 459, 124), s.folder);
  if (push(b, 467, 103, kRight - 467, "...", ButtonKind::normal).clicked) {
    // Returns at once; the choice is collected under the same key by take_picked_file in a later
    // frame.
    winui::pick_file_async(kPickerKey, {.kind = winui::PickKind::Folder,
                                        .title = std::string(i18n::tr("Save to")),
                                        .start_folder = app::absolute_folder_path(s.folder)});
  }
  // Two questions in one: whether the picker has answered, and whether that answer holds a folder.
  // An answer without one leaves the field as it was.
  if (const auto picked = winui::take_picked_file(kPickerKey); picked && *picked) {
    s.folder = app::profile_relative_text(**picked);
  }
  form_label(b, 147, "Files at most", column, 2);
  // Digits typed in any system (an Arabic keyboard's among them), shown in the UI language's.
  (void)winui::digits_box(rect_at(b, column, 134, column + 70, 155), s.limit_text, true);
  // Names the control made last, so it has to follow the digits box directly.
  dialogs::name_last_control(i18n::tr("Files at most"));
  text_line(b, column + 78, 147, i18n::tr("Empty: all of them. On most sites the newest come first."), Role::text_muted,
            kRight, "gallery-limit-hint");

  // Gates both Download Now and Later, and the Enter key below.
  const bool ready = gallery_ready(s);
  const float widths[] = {button_width(b, "Download Now", 105, 160), button_width(b, "Later", 73, 160),
                          button_width(b, "Cancel", 73, 160)};
  // The widths follow the translated captions, so the left edges are worked out from the right
  // edge. The first of them also bounds the Helpers button.
  const std::vector<float> lefts = videodlg::right_aligned_lefts(kRightEdge, widths);
  // Left of the others on their row, so before them in the tab order.
  videodlg::helpers_button(b, 182, lefts[0], s.helper_panel);
  const bool now =
      push(b, lefts[0], 182, widths[0], "Download Now", ready ? ButtonKind::default_button : ButtonKind::disabled).clicked;
  const bool later = push(b, lefts[1], 182, widths[1], "Later", ready ? ButtonKind::normal : ButtonKind::disabled).clicked;
  const bool cancel = push(b, lefts[2], 182, widths[2], "Cancel", ButtonKind::normal).clicked;
  const widgets::FrameInput& in = widgets::current_input();
  // Looked at before the confirmations, so closing wins if both come in one frame.
  if (cancel || widgets::escape_pressed(in)) return GalleryVerdict::close;
  // Enter does what Download Now does, and is tested against readiness here because a key does not
  // pass through the disabled button.
  if (ready && (now || widgets::enter_pressed(in))) {
    // The verdict is the same for both buttons; this flag is what tells Download Now from Later.
    s.start_now = true;
    return GalleryVerdict::confirm;
  }
  if (ready && later) {
    s.start_now = false;
    return GalleryVerdict::confirm;
  }
  return GalleryVerdict::keep_open;
}

// One pass for the window: pending work first, then the dialog, then the outcome. Does nothing
// while the slot is empty.
void run_gallery_window(app::App& app) {
  if (!app.slots->gallery_dialog) return;
  GalleryDialogState& s = *app.slots->gallery_dialog;
  // The exchange comes first, so the request is used up even when a job is already there; one
  // click cannot start a second install later.
  if (std::exchange(s.install_requested, false) && !s.install_job) {
    s.install_job = videodlg::start_tool_install(app, tools::ToolKind::GalleryDl, [] { window::wake_ui(); });
    // An old error is cleared only once a job has really started.
    if (s.install_job) s.error.reset();
  }
  gallery_step(s, [] { window::wake_ui(); });
  const dialog::DialogRequest request = dialogs::dialog_request(kId, "Download a gallery", kWidth, kHeight);
  // The body reads the slot through this pointer and tests it in each frame, so a state that is
  // gone closes the window and is not read.
  std::optional<GalleryDialogState>* slot = &app.slots->gallery_dialog;
  // A confirmation keeps the window open (an outcome would close it) while the folder is asked
  // about; the body runs in the window's own frame, so it is noted in the state.
  const auto verdict = dialog::show_dialog<GalleryVerdict>(
      request,
      [slot](dialog::BodyContext& b) -> std::optional<GalleryVerdict> {
        if (!*slot) return GalleryVerdict::close;
        const GalleryVerdict v = gallery_body(b, **slot);
        if (v == GalleryVerdict::confirm) {
          (*slot)->confirmed = true;
          // Asks for a repaint without delay; otherwise the noted confirmation would wait for the
          // next event.
          window::repaint_after(std::chrono::milliseconds(0));  // the main window's pass asks about the folder
        }
        // Only close becomes an outcome. Keep_open and confirm both return none, which leaves the
        // window up.
        if (v != GalleryVerdict::close) return std::nullopt;
        return v;
      },
      GalleryVerdict::close);
  // A gallery-dl installed or removed in the Helpers window is seen, and the address checked again.
  if (videodlg::run_helpers_panel(s.helper_panel)) {
    // Both are forgotten together: an answer kept from before the change could contradict what is
    // installed now.
    s.installed.reset();
    s.check_answer.reset();
  }
  const auto folder = app::absolute_folder_path(s.folder);
  // Only close can arrive here, so the folder prompt is closed too and nothing is added.
  if (verdict) {
    (void)adddlg::create_folder_slot(s.folder_prompt, adddlg::FolderSlotCommand::close, folder);
    app.slots->gallery_dialog.reset();
    return;
  }
  // A folder that is not there is asked about first; declined, the window goes on.
  const std::uint8_t ready = adddlg::create_folder_slot(
      s.folder_prompt, std::exchange(s.confirmed, false) ? adddlg::FolderSlotCommand::ask : adddlg::FolderSlotCommand::run,
      folder);
  // Any value but 1 leaves the state in its slot, and the window goes on with its fields intact.
  if (ready != 1) return;
  if (const auto confirmed_request = gallery_request(s)) (void)app::add_gallery(app, *confirmed_request);
  // The reference `s` points into this slot, so the request has to be built and added before the
  // reset.
  app.slots->gallery_dialog.reset();
  // The body returned no outcome for the confirmation, so the window has to be closed explicitly.
  dialog::close_dialog(kId);
}

}  // namespace gallerydlg
