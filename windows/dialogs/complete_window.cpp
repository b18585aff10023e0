#include "windows/dialogs/complete_window.h"
#include "app/slots/window_slots.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include <imgui.h>
#include <optional>
#include <string_view>

#include "app/actions/show_in_folder.h"
#include "app/files/open_file.h"
#include "texts/address_text.h"
#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "ui/controls/button_positions.h"
#include "ui/controls/control_sense.h"
#include "ui/controls/readonly_field.h"
#include "ui/icons/file_icons.h"
#include "ui/paint/full_text.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"
#include "windows/droptarget/drag_out.h"

namespace dialogs {
namespace {

constexpr float kCompleteWidth = 455, kCompleteHeight = 215;

// What the window shows of its download, read from the list each frame (the record keeps it when
// the download has left the list since).
struct CompleteShown {
  std::string url;
  std::filesystem::path path;
  std::uint64_t size = 0;
  std::string notes;
};

CompleteShown shown_for(const app::App& app, const app::CompleteDialog& dialog) {
  CompleteShown s{.url = {}, .path = dialog.folder / dialog.file_name, .size = dialog.size.value_or(0), .notes = {}};
  if (const app::ListEntry* entry = app::find_entry(app, dialog.id)) {
    // Shown as every window shows it; the field itself reads left to right, and copies no controls.
    s.url = intl::without_isolates(i18n::shown_address(entry->item.url));
    s.path = entry->item.dest;
    if (entry->item.size) s.size = *entry->item.size;
    for (const auto& note : entry->subtitle_notes) s.notes += (s.notes.empty() ? "" : " ") + note;
  }
  return s;
}

// The small area the saved file is dragged from into a folder or another program. The drag starts
// once per press, when the pointer moves on with the button held; a file that is gone is not
// dragged.
void drag_out_area(dialog::BodyContext& b, std::uint64_t id, const std::filesystem::path& file) {
  const auto& colours = theme::current_palette();
  const widgets::RectF r = widgets::mirror_rect({b.at_x(414), b.at_y(187), b.at_x(441), b.at_y(207)});
  paint::fill_rect_snapped(b.painter, r, colours[theme::Role::field]);
  frame_inside(b, r, colours[theme::Role::list_frame]);
  const float cx = (r.min_x + r.max_x) / 2, cy = (r.min_y + r.max_y) / 2, half = b.pt(8);
  fileicons::paint_named_icon(b.painter, "drag-out", {cx - half, cy - half, cx + half, cy + half});

  const std::string key = std::to_string(id);
  const winui::ControlResponse area = winui::sense_control(
      r, winui::control_id("drag-out", key), {.enabled = true, .focusable = false, .space_clicks = false});
  const std::string_view tip = i18n::tr("Drag the file into a folder or an app");
  (void)winui::widget_info_label(widgets::NodeRole::other, tip, true);
  if (area.hovered || area.held) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  paint::hover_full_text(r, paint::full_text_id({"drag-out", key}), tip);
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID started = ImGui::GetID(("drag-out-started-" + key).c_str());
  if (!area.held) {
    storage->SetBool(started, false);
    return;
  }
  if (storage->GetBool(started) || !ImGui::IsMouseDragging(ImGuiMouseButton_Left)) return;
  storage->SetBool(started, true);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;
  droptarget::drag_files_out({file}, dialog::dialog_window("complete-" + key));
}

// The window closes with what was chosen already done.
enum class CompleteChoice : std::uint8_t { close };

std::optional<CompleteChoice> complete_body(dialog::BodyContext& b, app::App& app, app::CompleteDialog& dialog,
                                           const CompleteShown& shown) {
  widgets::MirrorScope span(b.x, b.at_x(kCompleteWidth), b.right_to_left);
  const auto& colours = theme::current_palette();
  fileicons::paint_file_icon_at(b.painter, fileicons::OpenFolderRequest{}, b.at_x(10), b.at_y(11), b.pt(32));
  paint_line(b, 51, 21, i18n::tr("Download complete"));
  paint_line(b, 51, 34,
             intl::fill_placeholders(i18n::tr("Downloaded {size} ({bytes} Bytes)"),
                                     {{"size", i18n::format_size_spaced(shown.size)},
                                      {"bytes", i18n::format_integer(shown.size)}}));
  if (!shown.notes.empty()) {
    record_text(paint::label_with_tip(b.painter, b.text, b.at_x(51), b.at_y(52), shown.notes, colours[theme::Role::error],
                                      b.at_x(444), paint::full_text_id({"complete-notice", std::to_string(dialog.id)}))
                    .rect,
                shown.notes);
  }
  paint_line(b, 11, 72, i18n::tr("Address"));
  (void)winui::readonly_field(b.text, {b.at_x(11), b.at_y(78), b.at_x(445), b.at_y(101)}, shown.url, true,
                              "complete-url", b.scale);
  paint_line(b, 11, 117, i18n::tr("The file saved as"));
  const char* home = std::getenv("HOME");
  (void)winui::readonly_field(b.text, {b.at_x(11), b.at_y(124), b.at_x(445), b.at_y(147)},
                              display_path(shown.path, home != nullptr ? home : ""), true, "complete-saved", b.scale);
  // Designed for the English captions; wider translations widen and move them within the row.
  constexpr winui::DesignedButton kRow[] = {
      {"Open", 12, 90}, {"Open with...", 115, 90}, {"Open folder", 219, 90}, {"Close", 354, 90}};
  const auto placed = winui::fit_button_positions(b.text.measure(), kRow, 13, 12, 200, 1 / b.scale);
  const auto open = dialog_button(b, placed[0].x, 157, placed[0].width, "Open", winui::ButtonKind::default_button);
  const auto open_with = dialog_button(b, placed[1].x, 157, placed[1].width, "Open with...", winui::ButtonKind::normal);
  const auto folder = dialog_button(b, placed[2].x, 157, placed[2].width, "Open folder", winui::ButtonKind::normal);
  const auto close = dialog_button(b, placed[3].x, 157, placed[3].width, "Close", winui::ButtonKind::normal);
  (void)dialog_check(b, 24, 191, dialog.dont_show, "Don't show this dialog again");
  drag_out_area(b, dialog.id, shown.path);
  const widgets::FrameInput& in = widgets::current_input();
  // A file that is gone keeps the window open, with the notice in the main window; the other
  // choices are then tested as usual.
  if ((open.clicked || widgets::enter_pressed(in)) && app::open_downloaded_file(app, shown.path)) return CompleteChoice::close;
  if (open_with.clicked) {
    app::open_with_dialog(shown.path);
    return CompleteChoice::close;
  }
  if (folder.clicked) {
    app::show_in_folder(shown.path);
    return CompleteChoice::close;
  }
  if (close.clicked || widgets::escape_pressed(in)) return CompleteChoice::close;
  return std::nullopt;
}

}  // namespace

std::string display_path(const std::filesystem::path& path, const std::filesystem::path& home) {
  if (home.empty()) return path.string();
  const auto rel = path.lexically_relative(home);
  if (rel.empty() || *rel.begin() == ".." || rel == ".") return path.string();
  return "~/" + rel.string();
}

void run_complete_windows(app::App& app) {
  // One window at a time: the others wait their turn, in the order the downloads finished, so
  // downloads that end together never stack windows on each other.
  if (app.slots->complete_dialogs.empty()) return;
  const std::uint64_t id = app.slots->complete_dialogs.front().id;
  dialog::DialogRequest request =
      dialog_request("complete-" + std::to_string(id), "Download complete", kCompleteWidth, kCompleteHeight);
  if (app.slots->complete_dialogs.front().asked) request.takes_focus = true;
  // Opened without the keyboard it would stay under the progress windows of the other downloads.
  request.opens_over = "progress-";
  app::App* owner = &app;
  // The body runs later in the dialog's own frame; it finds its record by id then.
  const auto choice = dialog::show_dialog<CompleteChoice>(
      request,
      [owner, id](dialog::BodyContext& b) -> std::optional<CompleteChoice> {
        for (auto& open : owner->slots->complete_dialogs)
          if (open.id == id) return complete_body(b, *owner, open, shown_for(*owner, open));
        return CompleteChoice::close;
      },
      CompleteChoice::close);
  if (!choice) return;
  const auto it = std::ranges::find(app.slots->complete_dialogs, id, &app::CompleteDialog::id);
  if (it == app.slots->complete_dialogs.end()) return;
  if (it->dont_show) {
    app.settings.show_complete = false;
    app.dirty = true;
  }
  app.slots->complete_dialogs.erase(it);
}

}  // namespace dialogs
