/*
 * Runs one window for each entry of the App's properties_windows and keeps what the user types in
 * that entry from frame to frame. Each call drops entries whose download is gone, fills new ones,
 * shows the bodies and at the end removes the windows that answered. Edits reach the download on
 * OK or Enter: confirm_properties turns them into a result, and apply_properties hands it on. The
 * lowest painted line is shared by all these windows, so one tall text makes them all higher from
 * the next size request on.
 */
#include "windows/dialogs/properties_window.h"
#include "app/slots/window_slots.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <utility>

#include "app/adding/file_info_ops.h"
#include "app/files/open_file.h"
#include "app/list/list_ops.h"
#include "app/debrid/debrid_state.h"
#include "app/list/properties.h"
#include "app/list/row_texts.h"
#include "app/torrent/torrent_file_choice.h"
#include "texts/number_texts.h"
#include "texts/regional.h"
#include "texts/ui_language.h"
#include "core/ascii.h"
#include "i18n/placeholders.h"
#include "platform/file_type_name.h"
#include "debrid/account_routing.h"
#include "debrid/rate_table.h"
#include "ui/controls/button_face.h"
#include "ui/controls/check_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/readonly_field.h"
#include "ui/icons/file_icons.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/window/window_shell.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"
#include "windows/dialogs/where_from.h"
#include "windows/pickers/file_picker.h"

namespace dialogs {
namespace {

constexpr float kPropsWidth = 477, kPropsHeight = 420;
// The space kept under the lowest line of the window, in points.
constexpr float kBottomMargin = 2;

// How far down the lowest line of the Properties windows has reached, in points:
// scripts with tall lines (Devanagari) reach below the English layout's bottom, and the windows
// grow to hold them. UI thread.
float lowest_line = 0;

// Records how far down `painted` (window coordinates) reaches.
void note_line(const dialog::BodyContext& b, const text::Rect& painted) {
  // Taking off the body's top and dividing by the scale gives points: a bottom at 890 with the
  // body at 50 and scale 2 gives 420, and props_height then asks for 422. The maximum only rises,
  // so the windows do not shrink again when a shorter text follows.
  lowest_line = std::max(lowest_line, (painted.bottom - b.y) / b.scale);
}

// The body's height: the English layout's, or more where the lines painted need it.
float props_height() { return std::max(kPropsHeight, std::ceil(lowest_line + kBottomMargin)); }

// A value cut at x = 466 with its whole text as tooltip, recorded whole; painted as `shown` when
// given (the text in direction isolates).
void value_line(dialog::BodyContext& b, float x, float y, std::string_view text, std::string_view key,
                std::optional<std::string_view> shown = std::nullopt) {
  // An empty value paints and records nothing; its caption then stands alone.
  if (text.empty()) return;
  const paint::Label label = paint::label_with_tip(b.painter, b.text, b.at_x(x), b.at_y(y), shown.value_or(text),
                                                   text_colour(), b.at_x(466), paint::full_text_id({"props", key}));
  // `text` is recorded rather than `shown`, so the direction isolates do not end up in the
  // recorded value.
  record_text(label.rect, text, false, label.text);
}

// Where the bytes came from: the server line of a web download that has run, a note otherwise.
void server_row(dialog::BodyContext& b, const app::ListEntry& entry, float column) {
  const store::Item& item = entry.item;
  paint_line(b, 11, 128, i18n::tr("Server:"));
  // Tested before the server, so a torrent, video or gallery gets the note even when a server is
  // stored with it.
  if (item.torrent || item.video || item.gallery) {
    value_line(b, column, 128, i18n::tr("not one server (peers, or a helper's)"), "server");
  } else if (item.server) {
    // The id in the key keeps the sections of several open windows apart.
    where_from_section(b, column, 128, 466, *item.server, "props-" + std::to_string(item.id));
  } else {
    value_line(b, column, 128, i18n::tr("known once it has run"), "server");
  }
}

// "Through {service}" while the debrid switch is on and a signed-in account's service takes the
// address's host: ticked unless the download goes around it.
void debrid_check(dialog::BodyContext& b, const app::App& app, const app::ListEntry& entry, app::PropertiesWindow& w,
                  bool editable) {
  // Where the check box is not shown, w.direct keeps its value. The registry must be tested here
  // because the next step dereferences it.
  if (!app.settings.debrid_on || !app.debrid || !app.debrid->registry) return;
  // The item's stored address decides, not the one being edited in the window, so typing does not
  // make the check box come and go.
  const auto routed = debrid::service_for_link(*app.debrid->registry, entry.item.url);
  if (!routed) return;
  const std::string caption = intl::fill_placeholders(
      i18n::tr("Through {service}"), {{"service", debrid::service_display_name(routed->service)}});
  // The box shows the opposite of the stored flag: direct == false is painted ticked. The value is
  // turned round again after the control has run, so a frame without a click leaves the flag as it
  // was.
  bool through = !w.direct;
  (void)winui::check_box_shown(b.text, b.at_x(322), b.at_y(329), through, caption, editable, b.at_x(467));
  w.direct = !through;
}

// Move: a folder picker of its own for this download; the chosen folder waits in the window
// until OK moves the file.
void move_button(dialog::BodyContext& b, const app::ListEntry& entry, app::PropertiesWindow& w) {
  // The picker answers on a later frame. The item's id in the key brings the answer back to the
  // window that asked, also when several are open.
  const std::string key = "move-to-" + std::to_string(entry.item.id);
  // The outer optional says that an answer has arrived, the inner one that it holds a folder. An
  // answer without a folder keeps the folder chosen before.
  if (auto answer = winui::take_picked_file(key); answer && *answer) w.move_to = **answer;
  const bool movable = app::properties_movable(entry);
  const auto move =
      dialog_button(b, 393, 141, 73, "Move", movable ? winui::ButtonKind::normal : winui::ButtonKind::disabled);
  // A button that cannot be used says why on hover. The hover area is the button's own rectangle,
  // from 393 to 393 + 73 = 466, so the two have to be moved together.
  if (!movable) {
    paint::hover_full_text({b.at_x(393), b.at_y(141), b.at_x(466), b.at_y(162)}, paint::full_text_id({"props-move"}),
                           entry.job ? i18n::tr("Pause the download first")
                                     : i18n::tr("Only a finished download, or one not started yet, can be moved"));
    return;
  }
  if (!move.clicked) return;
  // A destination that is a bare file name has no parent path, so the picker starts in the current
  // directory.
  const std::filesystem::path folder = entry.item.dest.has_parent_path() ? entry.item.dest.parent_path() : ".";
  winui::pick_file_async(key, winui::PickRequest{.kind = winui::PickKind::MoveToFolder,
                                                 .title = std::string(i18n::tr("Move to folder")),
                                                 .start_folder = folder});
}

// Paints the window from top to bottom and answers true once OK or Enter was accepted, false for
// Escape, and nothing while the window stays open. `entry` is only read; what the user changes
// goes into `w`, which must outlive the frame.
std::optional<bool> properties_body(dialog::BodyContext& b, app::App& app, const app::ListEntry& entry,
                                    app::PropertiesWindow& w) {
  widgets::MirrorScope span(b.x, b.at_x(kPropsWidth), b.right_to_left);
  const store::Item& item = entry.item;
  const bool complete = item.status == store::DownloadStatus::complete;
  const bool editable = app::properties_editable(entry);
  fileicons::paint_file_icon_at(b.painter, fileicons::FileName{item.file_name}, b.at_x(11), b.at_y(11), b.pt(32));
  // A file name reads left to right in a line of either direction, its extension at its end, as
  // the download list shows it.
  value_line(b, 87, 31, item.file_name, "name", intl::isolate_ltr(item.file_name));
  paint::etched_separator(b.painter, b.at_x(11), b.at_y(50), b.pt(456));

  // The left edge of the values: 87, or 17 points past the widest caption of the current language.
  // A caption 80.3 points wide gives 81 + 17 = 98. A new caption in this column has to join the
  // list, or a long translation of it can run into its value.
  float column = 87;
  for (const char* label : {"Type:", "Status:", "Size:", "Save To:", "Address:", "Description:", "Referer:", "Server:"})
    column = std::max(column, std::ceil(b.text.measure().width(i18n::tr(label)) / b.scale) + 17);
  const app::RowTexts texts = app::list_row_texts(app, {}, entry);
  paint_line(b, 11, 69, i18n::tr("Type:"));
  value_line(b, column, 69, file_type_text(item.file_name), "type");
  paint_line(b, 11, 88, i18n::tr("Status:"));
  value_line(b, column, 88, texts.status, "status");
  paint_line(b, 11, 108, i18n::tr("Size:"));
  // An unknown size leaves the caption alone; a known size of 0 is still shown.
  if (item.size)
    value_line(b, column, 108,
               intl::fill_placeholders(i18n::tr("{size} ({bytes} Bytes)"), {{"size", app::grouped_size_text(*item.size)},
                                                                   {"bytes", i18n::format_integer(*item.size)}}),
               "size");
  server_row(b, entry, column);
  paint_line(b, 11, 155, i18n::tr("Save To:"));
  // The field previews the move: with the folder /data chosen, /tmp/a.zip reads /data/a.zip while
  // the file is still where it was. The item's file name is used when the destination ends in a
  // slash and so names no file.
  const std::filesystem::path name = item.dest.has_filename() ? item.dest.filename() : std::filesystem::path(item.file_name);
  const std::string save_to = w.move_to ? (*w.move_to / name).string() : item.dest.string();
  (void)winui::readonly_field(b.text, {b.at_x(column), b.at_y(140), b.at_x(383), b.at_y(163)}, save_to, true,
                              "props-save-to", b.scale);
  move_button(b, entry, w);
  paint_line(b, 11, 186, i18n::tr("Address:"));
  const widgets::RectF address_box{b.at_x(column), b.at_y(171), b.at_x(467), b.at_y(194)};
  if (editable) {
    // The first edit removes the error, which would otherwise speak of an address that is no
    // longer in the box.
    if (winui::edit_box_leading(address_box, w.address, true, false).changed) w.error.reset();
  } else {
    (void)winui::readonly_field(b.text, address_box, w.address, true, "props-address", b.scale);
  }
  // The description can be edited in every state of the download; the address, referer and sign-in
  // follow `editable`.
  paint_line(b, 11, 217, i18n::tr("Description:"));
  (void)winui::edit_box_leading({b.at_x(column), b.at_y(202), b.at_x(467), b.at_y(225)}, w.description, true, false);
  paint::etched_separator(b.painter, b.at_x(11), b.at_y(233), b.pt(456));
  paint_line(b, 11, 251, i18n::tr("The web page from which this file was obtained:"));
  // A missing hand-off, a missing referer and an empty one all read "Unknown". The page comes from
  // the hand-off and does not follow the Referer box below.
  const bool known_page = entry.hand_off && entry.hand_off->referer && !entry.hand_off->referer->empty();
  value_line(b, 11, 272, known_page ? *entry.hand_off->referer : std::string(i18n::tr("Unknown")), "page");
  paint::etched_separator(b.painter, b.at_x(11), b.at_y(282), b.pt(456));
  paint_line(b, 11, 308, i18n::tr("Referer:"));
  (void)winui::edit_box_leading({b.at_x(column), b.at_y(291), b.at_x(467), b.at_y(314)}, w.referer, editable, false);
  (void)paint::label_clipped(b.painter, b.text, b.at_x(110), b.at_y(336), i18n::tr("Login"), text_colour());
  (void)winui::edit_box_leading({b.at_x(120), b.at_y(321), b.at_x(309), b.at_y(342)}, w.user, editable, false);
  (void)paint::label_clipped(b.painter, b.text, b.at_x(110), b.at_y(363), i18n::tr("Password"), text_colour());
  (void)winui::edit_box_leading({b.at_x(120), b.at_y(350), b.at_x(309), b.at_y(371)}, w.password, editable, true);
  debrid_check(b, app, entry, w, editable);
  paint::etched_separator(b.painter, b.at_x(11), b.at_y(378), b.pt(456));

  const auto& colours = theme::current_palette();
  // The error and the result share the line at y = 415, so the result is painted only while there
  // is no error. Both are measured with note_line, being the lowest text of the window.
  if (w.error) {
    const auto shown = paint::label_with_tip(b.painter, b.text, b.at_x(11), b.at_y(415), *w.error,
                                             colours[theme::Role::error], b.at_x(250), paint::full_text_id({"props-error"}));
    record_text(shown.rect, *w.error);
    note_line(b, shown.rect);
  }
  if (!complete) {
    value_line(b, 11, 396, intl::fill_placeholders(i18n::tr("Last try  {last}"), {{"last", i18n::display_timestamp(item.last_try.value_or(""))}}),
               "last-try");
    if (!w.error) {
      // Without a failure text the status is shown as the result.
      const std::string result = intl::fill_placeholders(i18n::tr("Result: {result}"),
                                                         {{"result", app::failure_text(item).value_or(texts.status)}});
      const auto shown = paint::label_with_tip(b.painter, b.text, b.at_x(11), b.at_y(415), result, text_colour(),
                                               b.at_x(250), paint::full_text_id({"props-result"}));
      record_text(shown.rect, result);
      note_line(b, shown.rect);
    }
  }
  const auto open =
      dialog_button(b, 312, 390, 73, "Open", complete ? winui::ButtonKind::normal : winui::ButtonKind::disabled);
  if (!complete)
    paint::hover_full_text({b.at_x(312), b.at_y(390), b.at_x(385), b.at_y(411)}, paint::full_text_id({"props-open"}),
                           i18n::tr("The download isn't complete yet"));
  if (complete && open.clicked) (void)app::open_downloaded_file(app, item.dest);
  // The body only leaves a flag. run_properties_windows opens the files window after show_dialog
  // has returned.
  if (item.torrent && dialog_button(b, 170, 390, 78, "Files...", winui::ButtonKind::normal).clicked)
    w.files_requested = true;
  const auto ok = dialog_button(b, 393, 390, 73, "OK", winui::ButtonKind::default_button);
  const widgets::FrameInput& in = widgets::current_input();
  // Escape is tested before OK and Enter, so a frame with both drops the edits.
  if (widgets::escape_pressed(in)) return false;
  if (ok.clicked || widgets::enter_pressed(in)) {
    // Without a result the window stays open with the edits still in `w`, ready to be corrected.
    // With one, the download is updated before the answer closes the window.
    if (const auto result = app::confirm_properties(entry, w)) {
      app::apply_properties(app, *result);
      return true;
    }
  }
  return std::nullopt;
}

}  // namespace

// The desktop's own name wins; the extension is looked at only when there is none.
std::string file_type_text(std::string_view file_name) {
  if (auto named = platform::file_type_name(file_name)) return std::move(*named);
  const std::string extension = std::filesystem::path(std::string(file_name)).extension().string();
  // extension() keeps the dot, so fewer than two characters means no extension or a bare dot:
  // "notes" and "notes." both give "File", and so does ".profile", whose leading dot starts no
  // extension. For "a.zip" the dot is cut off and "ZIP" remains.
  if (extension.size() < 2) return std::string(i18n::tr("File"));
  return intl::fill_placeholders(i18n::tr("{ext} File"), {{"ext", ascii::upper(std::string_view(extension).substr(1))}});
}

// The order of steps matters. Dropping the entries without a download first makes it valid to
// dereference find_entry when a window is filled, and closed windows are erased after the loop
// because erasing inside it would invalidate the iteration.
void run_properties_windows(app::App& app) {
  // A window whose download left the list is dropped without a result.
  std::erase_if(app.slots->properties_windows,
                [&](const app::PropertiesWindow& w) { return app::find_entry(app, w.id) == nullptr; });
  std::vector<std::uint64_t> closed;
  for (app::PropertiesWindow& window : app.slots->properties_windows) {
    // Filled once only; filling again would overwrite what the user has typed.
    if (!window.filled) app::fill_properties(*app::find_entry(app, window.id), window);
    const std::uint64_t id = window.id;
    const std::string key = "properties-" + std::to_string(id);
    // A request to come forward is used up at once. A window that is not on the screen yet has no
    // handle and simply opens below; one that is gets restored before it is raised, in case it is
    // minimised.
    if (window.raise) {
      window.raise = false;
      if (const std::uint64_t shown = dialog::dialog_window(key)) {
        window::command_window(shown, window::WindowCommand::restore);
        window::command_window(shown, window::WindowCommand::raise);
      }
    }
    app::App* owner = &app;
    const auto answer = dialog::show_dialog<bool>(
        dialog_request(key, "File Properties", kPropsWidth, props_height()),
        [owner, id](dialog::BodyContext& b) -> std::optional<bool> {
          // The callback captures the id and looks up both the download and the window on each
          // call, so it holds no reference that a change of the list could leave dangling. If
          // either is gone, false closes the window.
          const app::ListEntry* entry = app::find_entry(*owner, id);
          for (auto& open : owner->slots->properties_windows)
            if (open.id == id && entry != nullptr) return properties_body(b, *owner, *entry, open);
          return false;
        },
        false);
    // True and false both close the window, since the body has already applied an accepted OK.
    if (answer) {
      // The vector is being walked here, so only the id is noted.
      closed.push_back(id);
    } else if (std::exchange(window.files_requested, false)) {
      app::open_torrent_files(app, id);
    }
  }
  std::erase_if(app.slots->properties_windows, [&](const app::PropertiesWindow& w) {
    return std::find(closed.begin(), closed.end(), w.id) != closed.end();
  });
}

}  // namespace dialogs
