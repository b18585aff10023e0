/*
 * Builds the toolbar's buttons afresh from the app's state and turns a pressed button, or a row
 * chosen in its drop-down, into an app::Action for the caller to carry out. The button index ties
 * the parts together: captions, commands and enabled flags are parallel arrays, and a menu row's
 * value means something only together with the index it was built for. Nothing is kept between
 * calls, so rows and action have to agree through the tables and the queue order alone.
 */
#include "windows/toolbar/toolbar_buttons.h"

#include <memory>
#include <span>
#include <string>

#include "app/app.h"
#include "app/queues/queue_marks.h"
#include "texts/ui_language.h"
#include "windows/menus/menu_items.h"

namespace chrome {
namespace {

using app::ActionKind;

// Position is the button's slot. A caption that moves has to move in kCommands and in the enabled
// array too, and the three index constants in the header must follow.
constexpr std::array<std::string_view, kToolbarButtons> kCaptions{
    "Add URL", "Add Torrent", "Resume",    "Stop",        "Stop All",   "Delete",
    "Delete Completed", "Options", "Scheduler", "Start Queue", "Stop Queue"};

constexpr std::array<ActionKind, kToolbarButtons> kCommands{
    ActionKind::AddUrl,          ActionKind::OpenTorrentFile, ActionKind::Resume,    ActionKind::Stop,
    ActionKind::StopAll,         ActionKind::Remove,          ActionKind::DeleteCompleted, ActionKind::Options,
    ActionKind::Scheduler,       ActionKind::StartQueue,      ActionKind::StopQueue};

// The torrent menu's rows in order; the separator has no command.
struct TorrentRow {
  std::string_view label;
  ActionKind command;
};
// A row's place here is its menu value. The separator takes up 3, so "Torrent settings" is 4.
constexpr std::array<TorrentRow, 5> kTorrentRows{{{"Open &torrent file...", ActionKind::OpenTorrentFile},
                                                  {"Add &magnet link...", ActionKind::AddMagnet},
                                                  {"&RSS feeds...", ActionKind::RssFeeds},
                                                  {"", ActionKind::None},
                                                  {"Torrent setti&ngs...", ActionKind::TorrentSettings}}};

}  // namespace

std::array<ToolbarButton, kToolbarButtons> toolbar_buttons(const app::App& app) {
  // The facts below may refer to this object, so it must live as long as they are read.
  app::ListFacts scratch;
  // The selection's answers come with the list's facts (kept from frame to frame), not from a walk
  // of the list in each frame.
  const app::ListFacts& facts = app::current_list_facts(app, scratch);
  const bool any_running = facts.any_running(), any_complete = facts.finished > 0;
  const bool any_resumable = facts.selected_resumable, any_selected_running = facts.selected_running,
             any_selected_idle = facts.selected_idle;
  const bool has_queue = !app.queues.empty();
  // Asking for queue 0 is allowed only once there is one, hence has_queue first.
  const bool first_running = has_queue && app::queue_running(app, 0);
  // Start Queue and Stop Queue are never enabled together: without queues both are off, otherwise
  // the first queue's state picks one of them.
  const std::array<bool, kToolbarButtons> enabled{
      true, true, any_resumable, any_selected_running, any_running, any_selected_idle, any_complete, true, true,
      has_queue && !first_running, first_running};
  std::array<ToolbarButton, kToolbarButtons> out;
  for (std::size_t i = 0; i < kToolbarButtons; ++i) {
    out[i] = ToolbarButton{kCaptions[i], static_cast<std::uint8_t>(i), enabled[i]};
  }
  return out;
}

app::Action toolbar_action(std::uint8_t index) {
  // An index past the table gives a default action instead of reading beyond it.
  if (index >= kToolbarButtons) return {};
  return app::Action{.kind = kCommands[index], .position = 0};
}

std::vector<MenuRow> toolbar_menu_rows(const app::App& app, std::uint8_t index) {
  std::vector<MenuRow> rows;
  if (index == kAddTorrentButton) {
    for (std::size_t i = 0; i < kTorrentRows.size(); ++i) {
      if (kTorrentRows[i].command == ActionKind::None) {
        rows.push_back(MenuRow::separator());
        continue;
      }
      MenuRow row;
      row.label = std::string(i18n::catalogue().translate_in_context(i18n::current_language(), "menu",
                                                                     kTorrentRows[i].label));
      row.value = i;
      rows.push_back(std::move(row));
    }
    return rows;
  }
  // Buttons other than the three split ones have no menu and give an empty list.
  if (index != kStartQueueButton && index != kStopQueueButton) return rows;
  const std::size_t count = app.queues.size();
  // A plain bool array, because std::vector<bool> packs its bits and cannot be viewed as a span of
  // bool.
  const auto running = std::make_unique<bool[]>(count);
  for (std::size_t q = 0; q < count; ++q) running[q] = app::queue_running(app, q);
  const menus::QueueMenu which = index == kStartQueueButton ? menus::QueueMenu::start : menus::QueueMenu::stop;
  for (const menus::MenuItem& item : menus::queue_command_items(app.queues, std::span<const bool>(running.get(), count), which)) {
    MenuRow row;
    row.enabled = item.enabled;
    row.label = std::string(item.label);
    row.value = item.value;
    rows.push_back(std::move(row));
  }
  return rows;
}

app::Action toolbar_menu_action(std::uint8_t index, std::uint64_t value) {
  if (index == kAddTorrentButton) {
    // A value past the table gives a default action; the separator's 3 gives ActionKind::None.
    if (value >= kTorrentRows.size()) return {};
    return app::Action{.kind = kTorrentRows[value].command};
  }
  if (index == kStartQueueButton) return app::Action{.kind = ActionKind::StartQueue, .position = value};
  if (index == kStopQueueButton) return app::Action{.kind = ActionKind::StopQueue, .position = value};
  return {};
}

}  // namespace chrome
