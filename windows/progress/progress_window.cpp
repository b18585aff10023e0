#include "windows/progress/progress_window.h"
#include "app/slots/window_slots.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "app/jobs/running_job.h"
#include "texts/ui_language.h"
#include "app/torrent/torrent_job.h"
#include "crash/wiring.h"
#include "engine/download.h"
#include "ui/controls/button.h"
#include "ui/controls/progress_bar.h"
#include "ui/controls/tab_sheet.h"
#include "ui/dialog/dialog_frame.h"
#include "ui/menu/popup_menu.h"
#include "ui/text/caption.h"
#include "ui/text/row_fit.h"
#include "ui/widgets/frame_input.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/node_table.h"
#include "ui/widgets/node_windows.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"
#include "windows/dialogs/dialog_request.h"
#include "windows/progress/completion_page.h"
#include "windows/progress/connection_rows.h"
#include "windows/progress/connection_table.h"
#include "windows/progress/limiter_page.h"
#include "windows/progress/segment_bar.h"
#include "windows/progress/status_page.h"
#include "windows/progress/torrent_tabs.h"

namespace progress {
namespace {

using Command = app::ProgressCommand;
using Kind = app::ProgressCommand::Kind;

constexpr std::string_view kWindowTabs[] = {"Download status", "Speed Limiter", "Options on completion"};

bool hidden(const app::ProgressWindow& w, std::uint8_t tab) {
  return std::find(w.hidden_tabs.begin(), w.hidden_tabs.end(), tab) != w.hidden_tabs.end();
}

// The visible tabs as the sheet lays them out in English: each caption's width and 8 points on
// each side, 2 points apart, from 20 (2 inside the sheet at 18).
std::vector<winui::DesignedTab> designed_tabs(dialog::BodyContext& b, const std::vector<std::uint8_t>& ids) {
  std::vector<winui::DesignedTab> out;
  float x = 2;
  for (const std::uint8_t id : ids) {
    const float w = std::ceil(b.text.width(kWindowTabs[id]) / b.scale) + 16;
    out.push_back({std::string(kWindowTabs[id]), x - 2, x + w + 2, x, x + w});
    x += w + 2;
  }
  return out;
}

// The tab strip's menu: "&Show hidden tabs" on a secondary click in the strip's zone.
void tab_strip_menu(dialog::BodyContext& b, app::ProgressWindow& w) {
  const std::string key = fmt::format("progress-tab-menu-{}", w.id);
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID open_id = ImGui::GetID((key + "-open").c_str());
  const widgets::RectF zone = widgets::mirror_rect({b.at_x(18), b.at_y(6), b.at_x(532), b.at_y(28)});
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Right) &&
      ImGui::IsMouseHoveringRect({zone.min_x, zone.min_y}, {zone.max_x, zone.max_y}, false)) {
    storage->SetBool(open_id, true);
    storage->SetFloat(open_id + 1, ImGui::GetIO().MousePos.x);
    storage->SetFloat(open_id + 2, ImGui::GetIO().MousePos.y);
  }
  // Shift+F10 or the Menu key while the focused control sits in the strip: at its bottom corner
  // on the reading end. The focused control as the window's nodes had it in the last frame.
  if (widgets::NodeTable* table = widgets::current_nodes()) {
    const float px = ImGui::GetIO().DisplayFramebufferScale.x;
    for (const widgets::Node& n : table->nodes()) {
      if (!n.focused) continue;
      const float x0 = n.rect.x / px, y0 = n.rect.y / px, x1 = (n.rect.x + n.rect.width) / px,
                  y1 = (n.rect.y + n.rect.height) / px;
      const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
      if (cx >= zone.min_x && cx <= zone.max_x && cy >= zone.min_y && cy <= zone.max_y &&
          widgets::context_menu_key(widgets::current_input())) {
        storage->SetBool(open_id, true);
        storage->SetFloat(open_id + 1, b.right_to_left ? x0 : x1);
        storage->SetFloat(open_id + 2, y1);
      }
      break;
    }
  }
  if (!storage->GetBool(open_id, false)) return;
  const chrome::MenuRow rows[] = {{.enabled = !w.hidden_tabs.empty(), .label = std::string(i18n::tr("&Show hidden tabs")), .value = 1}};
  const chrome::PopupOutcome o =
      chrome::context_popup_menu(key, storage->GetFloat(open_id + 1), storage->GetFloat(open_id + 2), rows);
  if (o.open()) return;
  storage->SetBool(open_id, false);
  if (o.picked()) {
    w.hidden_tabs.clear();
    window::repaint_after(std::chrono::milliseconds(0));
  }
}

// The three buttons on the row from 206 to 228.
Command button_row(dialog::BodyContext& b, app::ProgressWindow& w, const store::Item& item) {
  using store::DownloadStatus;
  Command out;
  const std::string details(i18n::tr(w.details_shown ? "<< Hide details" : "Show details >>"));
  const bool can_resume = item.status == DownloadStatus::stopped || item.status == DownloadStatus::error;
  const bool running = item.status == DownloadStatus::downloading;
  // The slots fit their translated captions, each measured with the wider of its two captions so
  // that the row stays put when a caption flips.
  const auto need = [&](std::string_view a, std::string_view c, float design) {
    const float wide = std::max(b.text.width(i18n::tr(a)), b.text.width(i18n::tr(c))) / b.scale;
    return text::caption_width_ceil(wide, design);
  };
  const text::RowBox boxes[] = {{30, 138, need("<< Hide details", "Show details >>", 138)},
                                {310, 82, need("Pause", "Resume", 82)},
                                {422, 73, need("Cancel", "Cancel", 73)}};
  const std::vector<text::Placed> slots = text::fit_row(boxes, 30, 8, 200);
  const auto slot = [&](std::size_t i) {
    return widgets::RectF{b.at_x(slots[i].x), b.at_y(206), b.at_x(slots[i].x + slots[i].width), b.at_y(228)};
  };
  const widgets::RectF details_rect = slot(0);
  const auto kind = w.selected_tab != 0 ? winui::ButtonKind::default_button : winui::ButtonKind::normal;
  if (winui::button(b.text, details_rect, details, kind, b.scale).clicked) w.details_shown = !w.details_shown;
  const widgets::RectF pause_rect = slot(1);
  const bool enabled = can_resume || running;
  const std::string pause(i18n::tr(can_resume ? "Resume" : "Pause"));
  if (winui::button(b.text, pause_rect, pause, enabled ? winui::ButtonKind::normal : winui::ButtonKind::disabled, b.scale)
          .clicked &&
      enabled)
    out.kind = running ? Kind::stop : Kind::start;
  const widgets::RectF cancel_rect = slot(2);
  if (winui::button(b.text, cancel_rect, std::string(i18n::tr("Cancel")), winui::ButtonKind::normal, b.scale).clicked)
    out.kind = Kind::stop_and_close;
  return out;
}

std::vector<SegmentSpan> segment_spans(const app::ListEntry& entry) {
  std::vector<SegmentSpan> out;
  if (entry.progress)
    for (const auto& s : entry.progress->segments) out.push_back({s.start, s.cursor > s.start ? s.cursor - s.start : 0});
  if (out.empty()) out.push_back({0, entry.item.downloaded});
  return out;
}


std::optional<std::uint64_t> job_limit(const app::ListEntry& entry) {
  if (!entry.job || !entry.job->job) return std::nullopt;
  if (torrents::TorrentJob* t = entry.job->job->torrent()) return t->download_limit();
  return std::nullopt;
}

}  // namespace

LiveState live_state(const app::ListEntry& entry) {
  LiveState live{.progress = entry.progress.get(), .job_runs = entry.job.has_value(), .rate = entry.job ? entry.job->speed : 0};
  if (entry.job && entry.job->job) {
    if (torrents::TorrentJob* t = entry.job->job->torrent()) live.peers = t->peers();
  }
  return live;
}

Command progress_window_body(dialog::BodyContext& b, app::App& app, app::ProgressWindow& w, const app::ListEntry& entry) {
  const store::Item& item = entry.item;
  widgets::MirrorScope span(b.x, b.at_x(548), b.right_to_left);
  Command out;

  std::vector<std::uint8_t> visible;
  for (std::uint8_t t = 0; t < 3; ++t)
    if (!hidden(w, t)) visible.push_back(t);
  if (std::find(visible.begin(), visible.end(), w.selected_tab) == visible.end()) w.selected_tab = visible.front();
  const std::size_t selected =
      static_cast<std::size_t>(std::find(visible.begin(), visible.end(), w.selected_tab) - visible.begin());
  const auto tabs = designed_tabs(b, visible);
  const LiveState live = live_state(entry);
  // A status of more than one line makes the sheet taller, and moves what is under it down.
  const float room = status_room(status_lines(b.text, b.scale, status_text(item, live)).size());
  if (const auto chosen = winui::tab_sheet(b.at_x(18), {b.at_x(18), b.at_y(8), b.at_x(532), b.at_y(173 + room)}, tabs, selected,
                                           i18n::catalogue(), i18n::current_language())) {
    w.selected_tab = visible[*chosen];
  } else {
    // Ctrl+Tab and Ctrl+Shift+Tab (Ctrl+PageDown, Ctrl+PageUp) go round the visible tabs.
    const widgets::TabSwitch keys = widgets::tab_switch_keys(widgets::current_input());
    const std::size_t n = visible.size();
    if (keys.next != keys.previous) w.selected_tab = visible[(selected + (keys.next ? 1 : n - 1)) % n];
  }
  tab_strip_menu(b, w);

  switch (w.selected_tab) {
    case 1:
      limiter_page(b, w, item,
                   {.downloading = item.status == store::DownloadStatus::downloading, .rate = live.rate,
                    .job_limit = job_limit(entry)});
      break;
    case 2: completion_page(b, w, item); break;
    default: status_page(b, item, live); break;
  }
  if (w.selected_tab != 0 && hide_tab_button(b)) {
    w.hidden_tabs.push_back(w.selected_tab);
    w.selected_tab = 0;
    window::repaint_after(std::chrono::milliseconds(0));
  }
  w.after_done = app::completion_flags(w);

  // What stands under the sheet, lower by the room the status took.
  dialog::BodyContext below{b.x, b.at_y(room), b.scale, b.right_to_left, b.painter, b.text};
  winui::progress_bar(below.painter, {below.at_x(17), below.at_y(180), below.at_x(530), below.at_y(196)},
                      static_cast<float>(fraction_done(item)));
  out = button_row(below, w, item);

  if (w.details_shown) {
    if (item.torrent) {
      dialog::BodyContext shifted{below.x, below.at_y(6), below.scale, below.right_to_left, below.painter, below.text};
      torrent_tabs(shifted, app, w, entry);
    } else {
      const auto spans = segment_spans(entry);
      segment_bar(below, spans, item.size);
      const auto rows = entry.progress ? connection_rows(entry.progress->connections) : std::vector<Row>{};
      web_connection_list(below, rows);
    }
  }
  // Escape closes the window as Close does: the download goes on.
  if (out.kind == Kind::none && widgets::escape_pressed(widgets::current_input())) out.kind = Kind::close;
  return out;
}

namespace {

// What the pages left as requests, one a frame, when the body asked for nothing else.
Command pending_request(app::ProgressWindow& w) {
  if (w.speed_request) {
    const auto r = *w.speed_request;
    w.speed_request.reset();
    return {.kind = Kind::speed_limit, .on = r.on, .bytes_per_second = r.bytes_per_second, .remember = r.remember};
  }
  if (w.upload_request) {
    const auto r = *w.upload_request;
    w.upload_request.reset();
    return {.kind = Kind::upload_limit, .on = r.on, .bytes_per_second = r.bytes_per_second};
  }
  if (w.file_choice) {
    Command c{.kind = Kind::file_choice, .files = std::move(*w.file_choice)};
    w.file_choice.reset();
    return c;
  }
  return {};
}

bool closes(Kind kind) { return kind == Kind::stop_and_close || kind == Kind::close || kind == Kind::hide; }

app::ProgressWindow* window_of(app::App& app, std::uint64_t id) {
  for (auto& w : app.slots->progress_windows)
    if (w.id == id) return &w;
  return nullptr;
}

}  // namespace

std::optional<Command> open_progress_window(app::App& app, app::ProgressWindow& w, const app::ListEntry& entry) {
  crash::note_window_shown("progress");
  // Taller by the lines a long status takes, measured in the dialog's font as its body lays it out.
  text::TextPainter measure(dialog::dialog_font(window::zoom_factor()));
  const LiveState live = live_state(entry);
  const float room = status_room(status_lines(measure, window::zoom_factor(), status_text(entry.item, live)).size());
  const float height = room + (!w.details_shown ? 241.0F : entry.item.torrent ? 418.0F : 412.0F);
  dialog::DialogRequest request = dialogs::dialog_request(fmt::format("progress-{}", w.id), "", 548, height);
  request.title = window_title(entry.item);
  request.minimise = true;
  // Downloads started together open their windows one below the other, not all on one spot.
  request.cascade = "progress";
  if (w.raise) {
    w.raise = false;
    if (const std::uint64_t shown = dialog::dialog_window(request.id)) {
      window::command_window(shown, window::WindowCommand::restore);
      window::command_window(shown, window::WindowCommand::raise);
    }
  }
  // The body runs in the progress window's own frame: it finds its state and download again
  // there, as the App's lists may have changed since.
  app::App* owner = &app;
  const std::uint64_t id = w.id;
  return dialog::show_dialog<Command>(
      request,
      [owner, id](dialog::BodyContext& b) -> std::optional<Command> {
        app::ProgressWindow* state = window_of(*owner, id);
        const app::ListEntry* entry = app::find_entry(*owner, id);
        if (state == nullptr || entry == nullptr) return std::nullopt;
        Command c = progress_window_body(b, *owner, *state, *entry);
        if (c.kind == Kind::none) c = pending_request(*state);
        if (closes(c.kind)) return c;
        app::carry_out_progress_command(*owner, id, c);
        return std::nullopt;
      },
      Command{.kind = Kind::close});
}

}  // namespace progress
