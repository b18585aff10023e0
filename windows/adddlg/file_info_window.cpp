#include "windows/adddlg/file_info_window.h"
#include "app/slots/window_slots.h"

#include <imgui.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/actions/action_window.h"
#include "app/actions/run_action.h"
#include "app/adding/add_road.h"
#include "app/adding/early_start.h"
#include "app/adding/file_info_ops.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "store/category_model.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/context_menus.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/history_combo.h"
#include "ui/controls/readonly_field.h"
#include "ui/icons/row_icons.h"
#include "ui/paint/full_text.h"
#include "ui/widgets/access_nodes.h"
#include "ui/paint/primitives.h"
#include "ui/text/caption.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "windows/adddlg/create_folder_window.h"
#include "windows/adddlg/body_helpers.h"
#include "windows/adddlg/dialog_focus.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/where_from.h"
#include "windows/dialogs/dialog_request.h"
#include "windows/pickers/file_picker.h"

namespace adddlg {
namespace {

namespace fs = std::filesystem;
using theme::Role;
constexpr float kInfoWidth = 570, kInfoHeight = 234;
constexpr std::string_view kPickKey = "file-info-folder";

// The height the "Download through {service}" row adds while a debrid service takes the address.
float service_row_height(const app::FileInfoForm& form) { return form.service_label ? 26 : 0; }

// The width the "Preview" button needs for its caption, in points; what it needs past 92 pt widens
// the window.
float preview_needed(const text::TextPainter& tp, float scale) {
  return std::max(73.0f, text::caption_width_ceil(tp.measure().width(i18n::tr("Preview")) / scale, 73));
}

void field_label(dialog::BodyContext& b, float right, float baseline, std::string_view english) {
  paint::label_clipped(b.painter, b.text, b.at_x(right), b.at_y(baseline), i18n::tr(english), colour(Role::text));
}

// The General category, then the others in their list order.
std::vector<settings::Category> category_choices() {
  std::vector<settings::Category> list{settings::BuiltinCategory::general};
  for (const auto& c : model::category_list())
    if (c != settings::Category{settings::BuiltinCategory::general}) list.push_back(c);
  return list;
}

// The folder history entry that names Save As's folder, compared as paths.
std::optional<std::size_t> folder_position(const app::FileInfoWindow& window) {
  const fs::path folder = app::file_info_target(window).parent_path().lexically_normal();
  const auto& history = window.form->folder_history;
  for (std::size_t i = 0; i < history.size(); ++i)
    if (app::absolute_folder_path(history[i]).lexically_normal() == folder) return i;
  return std::nullopt;
}

// The category's folder as shown, ending in one separator.
std::string category_folder_text(const app::App& app, const settings::Category& category) {
  std::string text = app::profile_relative_text(
      model::category_folder_with_edits(category, app.default_folder, app.settings.category_dirs));
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text + "/";
}

}  // namespace

std::string probe_size_text(const app::FileInfoWindow& window) {
  const auto& outcome = window.form->outcome;
  if (!outcome) return "...";
  if (!outcome->has_value()) return std::string(i18n::tr("Error"));
  if (!(*outcome)->size) return std::string(i18n::tr("unknown"));
  return app::grouped_size_text(*(*outcome)->size);
}

FileInfoOutcome file_info_body(dialog::BodyContext& b, app::App& app, app::FileInfoWindow& window) {
  app::FileInfoForm& form = *window.form;
  const float preview_caption = preview_needed(b.text, b.scale);
  const float extra = std::max(0.0f, preview_caption - 92);
  const float half = std::floor(extra / 2);
  form.extra_width = extra;
  widgets::MirrorScope span(b.x, b.at_x(kInfoWidth + extra), b.right_to_left);
  const widgets::FrameInput& in = widgets::current_input();
  const bool escape = widgets::escape_pressed(in);

  // 1. The address.
  field_label(b, 88, 18, "URL");
  const widgets::RectF url_rect = box(b, 96, 5, 462, 28);
  if (winui::edit_box(url_rect, form.address_text, true, false, false).changed)
    app::file_info_address_edited(app, window);
  if (form.address_invalid) paint::rounded_border(b.painter, widgets::mirror_rect(url_rect));

  // 2. The category.
  field_label(b, 88, 46, "Category");
  const std::vector<settings::Category> choices = category_choices();
  std::vector<std::string> titles;
  for (const auto& c : choices) titles.push_back(model::category_title(c));
  const auto current = std::find(choices.begin(), choices.end(), window.category);
  const std::size_t selected = current == choices.end() ? 0 : static_cast<std::size_t>(current - choices.begin());
  const winui::ComboResult category =
      winui::combo_box(b.text, box(b, 96, 36, 270, 57), titles, selected, true, "category", b.scale);
  if (category.changed && category.selected < choices.size())
    app::set_file_info_category(app, window, choices[category.selected]);
  const bool add_category = winui::button_caption(b.text, box(b, 276, 35, 298, 56), "+", winui::ButtonKind::normal,
                                                  b.scale).clicked;
  // A reader says what the button does, not its sign.
  dialogs::name_last_control(i18n::tr("Add category"));

  // 3. to 7. Save As with its folder history and the folder picker.
  field_label(b, 88, 77, "Save As");
  const widgets::RectF save_rect = box(b, 96, 63, 431, 84);
  const winui::EditResponse save = winui::combo_edit_box(save_rect, form.save_as_text);
  if (!form.focus_given) {
    focus_box(save.id);
    form.focus_given = true;
  }
  if (save.changed) {
    form.save_as_typed_at = app.clocks.steady();
    window.save_as_changed = true;
    window.save_as = app::file_info_target(window);
  }
  if (winui::combo_arrow_button(save_rect, "save-as", form.folder_list_open).clicked) {
    form.folder_list_open = !form.folder_list_open;
  } else if (save.focused && widgets::dropdown_key(widgets::current_input())) {
    form.folder_list_open = !form.folder_list_open;
  }
  const std::optional<std::size_t> position = folder_position(window);
  if (!form.folder_list_open) {
    const auto [moved, index] = winui::history_keys(save, form.folder_history.size(), position);
    if (moved) app::set_file_info_folder(app, window, app::absolute_folder_path(form.folder_history[index]));
  } else {
    const auto [chosen, index] = winui::history_popup("save-as-history", save_rect, form.folder_history,
                                                      i18n::tr("No folders yet"), form.folder_list_open);
    if (chosen) app::set_file_info_folder(app, window, app::absolute_folder_path(form.folder_history[index]));
  }
  if (winui::button_caption(b.text, box(b, 439, 64, 461, 85), "...", winui::ButtonKind::normal, b.scale).clicked) {
    const fs::path folder = app::file_info_target(window).parent_path();
    winui::pick_file_async(kPickKey, winui::PickRequest{.kind = winui::PickKind::Folder,
                                                        .title = std::string(i18n::tr("Select a folder")),
                                                        .start_folder = folder.empty() ? std::nullopt
                                                                                       : std::optional<fs::path>(folder)});
  }
  if (const auto picked = winui::take_picked_file(kPickKey); picked && *picked)
    app::set_file_info_folder(app, window, **picked);

  // 8. The remember group.
  const std::string remember = intl::fill_placeholders(i18n::tr("Remember this path for \"{category}\" category"),
                                                       {{"category", model::category_title(window.category)}});
  const float gap_end = 127 + b.text.width(remember) / b.scale;
  paint::frame_with_gap(b.painter, box(b, 96, 97, 462, 142), std::pair{b.at_x(104), b.at_x(std::min(gap_end, 458.0f))});
  (void)winui::check_box_shown(b.text, b.at_x(104), b.at_y(90), form.remember_folder, remember, true, b.at_x(458));
  (void)winui::readonly_field(b.text, box(b, 104, 112, 452, 135), category_folder_text(app, window.category), true,
                              "remembered-folder", b.scale);

  // 9. The description.
  field_label(b, 87, 161, "Description");
  (void)winui::edit_box(box(b, 96, 148, 462, 171), window.description, true, false, false);

  // 10. Through the debrid service that takes the address, or direct.
  const float down = service_row_height(form);
  if (form.service_label) {
    bool through = !window.direct;
    const std::string caption =
        intl::fill_placeholders(i18n::tr("Download through {service}"), {{"service", *form.service_label}});
    if (winui::check_box_shown(b.text, b.at_x(96), b.at_y(186), through, caption, true, b.at_x(462)).clicked &&
        through == window.direct)
      app::toggle_file_info_service(app, window);
  }

  // 11. The server: where the answer came from once the probe has it; without details while it runs.
  // The line's texts are labelled by "Server", so that a screen reader takes them for the field's
  // value and not for a description of the window.
  const std::string_view server_caption = i18n::tr("Server");
  const paint::Label server_label =
      paint::label_clipped(b.painter, b.text, b.at_x(88), b.at_y(193 + down), server_caption, colour(Role::text));
  const widgets::NodeId server_node = dialogs::record_text(server_label.rect, server_caption);
  const auto& outcome = window.form->outcome;
  if (!outcome) {
    (void)paint::label_elided(b.painter, b.text, b.at_x(96), b.at_y(193 + down), "...", colour(Role::text_muted),
                              b.at_x(462));
  } else if (outcome->has_value() && (*outcome)->server) {
    dialogs::where_from_section(b, 96, 193 + down, 462, *(*outcome)->server, "file-info");
    // Texts take their ids from what they say.
    const dialogs::WhereFrom shown = dialogs::where_from(*(*outcome)->server);
    for (const std::string* text : {&shown.place, shown.round_trip ? &*shown.round_trip : nullptr}) {
      if (text && !text->empty() && server_node != 0)
        (void)winui::set_labelled_by_node(ImGui::GetID(text->data(), text->data() + text->size()), server_node);
    }
  } else if (!outcome->has_value()) {
    // Why the probe failed, as the download's own log would say it ("Error" alone stands for the size),
    // in its own direction: an English reason keeps its full stop at its end in a right-to-left window.
    const paint::Label shown = paint::label_with_tip(b.painter, b.text, b.at_x(96), b.at_y(193 + down),
                                                     intl::isolate_first_strong(outcome->error()), colour(Role::error), b.at_x(462),
                                                     paint::full_text_id({"file-info-reason"}));
    (void)dialogs::record_text(shown.rect, outcome->error());
  }

  // 12. The file's icon and size, the preview button and the button row.
  const std::string extension = [&] {
    std::string e = app::file_info_target(window).extension().string();
    if (!e.empty()) e.erase(0, 1);
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return e;
  }();
  // The icon's place is mirrored where it is painted.
  icons::paint_row_icon(b.painter, icons::LargeFileType{extension}, b.at_x(500 + half), b.at_y(45));
  const std::string size = probe_size_text(window);
  const float size_width = b.text.width(size) / b.scale;
  b.text.paint(b.painter.list, b.at_x(515 + half - size_width / 2), b.at_y(103), size, colour(Role::text), b.right_to_left);
  const widgets::RectF size_rect = widgets::mirror_rect(box(b, 470 + half, 91, 562 + half, 107));
  (void)winui::readable_text(size_rect, "file-info-size", size);
  if (form.outcome && !form.outcome->has_value())
    paint::hover_full_text(size_rect, paint::full_text_id({"file-info-error"}), form.outcome->error());
  // The preview button, as wide as its caption needs, centred under the size within the window.
  const float preview_width = std::min(std::max(73.0f, extra + 92), preview_caption);
  const float preview_left =
      std::max(470.0f, std::min(std::floor(480 + half + (73 - preview_width) / 2), 562 + extra - preview_width));
  const widgets::RectF preview_rect = box(b, preview_left, 128, preview_left + preview_width, 149);
  if (winui::button_caption(b.text, preview_rect, "Preview", winui::ButtonKind::disabled, b.scale).hovered)
    paint::hover_full_text(widgets::mirror_rect(preview_rect), paint::full_text_id({"preview-why"}),
                           i18n::tr("Preview isn't available yet"));

  const std::optional<std::string_view> reason = app::file_info_block_reason(app, window);
  const winui::ButtonKind blocked = reason ? winui::ButtonKind::disabled : winui::ButtonKind::normal;
  const widgets::RectF later_rect = box(b, 97, 206 + down, 206, 227 + down);
  const widgets::RectF start_rect = box(b, 225, 206 + down, 334, 227 + down);
  const auto later = winui::button_caption(b.text, later_rect, "Download Later", blocked, b.scale, false, 9);
  const auto start = winui::button_caption(b.text, start_rect, "Start Download",
                                           reason ? winui::ButtonKind::disabled : winui::ButtonKind::default_button,
                                           b.scale, true, 0);
  const auto cancel = winui::button_caption(b.text, box(b, 352, 206 + down, 461, 227 + down), "Cancel",
                                            winui::ButtonKind::normal, b.scale, false, 0);
  if (reason) {
    const std::string why(i18n::tr(*reason));
    if (later.hovered) paint::hover_full_text(widgets::mirror_rect(later_rect), paint::full_text_id({"later-why"}), why);
    if (start.hovered) paint::hover_full_text(widgets::mirror_rect(start_rect), paint::full_text_id({"start-why"}), why);
  }
  if (add_category) {
    app::NoWindow no_window;
    app::run_action(app, app::Action{.kind = app::ActionKind::AddCategory}, std::nullopt, no_window);
  }

  // 14. The decision. Enter is read once the buttons have drawn: on a focused button ("...", "+",
  // Download Later) it presses that button and is taken, and must not start the download as well.
  const bool enter = widgets::pressed(in, widgets::Key::enter);
  if (cancel.clicked) return FileInfoOutcome::cancel;
  if (form.folder_list_open || form.category_list_open) {
    if (reason) return FileInfoOutcome::open;
    if (start.clicked) return FileInfoOutcome::start;
    if (later.clicked) return FileInfoOutcome::later;
    return FileInfoOutcome::open;
  }
  if (escape) return FileInfoOutcome::cancel;
  if (reason) return FileInfoOutcome::open;
  if (start.clicked || enter) return FileInfoOutcome::start;
  if (later.clicked) return FileInfoOutcome::later;
  return FileInfoOutcome::open;
}

namespace {

// Start or Later goes on only once the target folder exists; a missing folder is asked about
// first, with the choice kept. The window stays open meanwhile: an outcome would close it.
std::optional<FileInfoOutcome> decided(app::FileInfoWindow& window, FileInfoOutcome outcome) {
  app::FileInfoForm& form = *window.form;
  if (outcome == FileInfoOutcome::cancel) return outcome;
  if (outcome == FileInfoOutcome::open || form.folder_question) return std::nullopt;
  const fs::path folder = app::file_info_target(window).parent_path();
  std::error_code ec;
  if (folder.empty() || fs::is_directory(folder, ec)) return outcome;
  const auto choice = outcome == FileInfoOutcome::start ? app::FileInfoChoice::start : app::FileInfoChoice::later;
  form.folder_question = app::CreateFolderQuestion{
      .dialog = {.folder_text = app::profile_relative_text(folder), .folder = folder}, .choice = choice};
  return std::nullopt;
}

// The open window for one frame, and its outcome carried out.
void file_info_frame(app::App& app) {
  app::FileInfoWindow& window = *app.slots->file_info;
  app::prepare_file_info(app, window);
  app::take_probe_outcome(app, window);
  if (app::playlist_to_video_window(app)) return;
  app::follow_file_info_service(app, window);
  app::start_early(app, window);
  app::FileInfoForm& form = *window.form;
  const dialog::DialogRequest request = dialogs::dialog_request(
      "file-info", "Download File Info", kInfoWidth + form.extra_width, kInfoHeight + service_row_height(form));
  const auto outcome = dialog::show_dialog<FileInfoOutcome>(
      request,
      [at = &app](dialog::BodyContext& b) -> std::optional<FileInfoOutcome> {
        // The body runs in the window's own frame: the App's window as it is then.
        if (!at->slots->file_info || !at->slots->file_info->form) return std::nullopt;
        return decided(*at->slots->file_info, file_info_body(b, *at, *at->slots->file_info));
      },
      FileInfoOutcome::cancel);

  app::drop_outdated_start(app, window);
  // A hand-off brings the main window forward as the window opens: the window goes in front of it.
  if (!form.raised) form.raised = dialog::bring_dialog_forward("file-info");
  std::optional<app::FileInfoChoice> chosen;
  if (outcome == FileInfoOutcome::cancel) {
    app::FileInfoWindow closed = std::move(*app.slots->file_info);
    app.slots->file_info.reset();
    app::finish_file_info(app, std::move(closed), std::nullopt);
    return;
  }
  if (outcome == FileInfoOutcome::start) chosen = app::FileInfoChoice::start;
  if (outcome == FileInfoOutcome::later) chosen = app::FileInfoChoice::later;
  if (!chosen && form.folder_question) {
    const CreateFolderOutcome answer = show_create_folder_window(form.folder_question->dialog);
    if (answer == CreateFolderOutcome::created) chosen = form.folder_question->choice;
    if (answer != CreateFolderOutcome::open) form.folder_question.reset();
  }
  if (!chosen) return;
  app::FileInfoWindow accepted = std::move(*app.slots->file_info);
  app.slots->file_info.reset();
  app::finish_file_info(app, std::move(accepted), chosen);
}

}  // namespace

void run_file_info_window(app::App& app) {
  if (app.slots->file_info) file_info_frame(app);
  if (!app.slots->file_info) app::open_next_pending_add(app);
  app::run_retargets(app);
}

}  // namespace adddlg
