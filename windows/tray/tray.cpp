/*
 * Builds the notification-area icon with its menu, keeps the menu as a tree of entries and hands
 * the whole tree to the platform icon after a change. Clicks go the other way: the platform's
 * handlers turn them into TrayCommands on a channel, which the application empties through
 * next_command(). Entry ids join the two directions, as numbers in the tree and as decimal text in
 * the click tables. The setters compare with what was last shown and send nothing when it is the
 * same.
 */
#include "windows/tray/tray.h"

#include <unicode/utf8.h>

#include <cstdlib>
#include <utility>

#include "windows/tray/tray_icon_event.h"

namespace tray {
namespace {

using Entry = platform::StatusMenuEntry;
using Kind = platform::StatusMenuEntry::Kind;

constexpr std::size_t kLabelLength = 48;
constexpr std::size_t kChannelSize = 256;

}  // namespace

// Counts code points, not bytes: U8_NEXT moves past a whole sequence, so the cut never splits a
// character. 48 characters come back unchanged; 49 become the first 48 and an ellipsis.
std::string download_label(std::string_view label) {
  std::int32_t at = 0, count = 0;
  const auto size = static_cast<std::int32_t>(label.size());
  while (at < size && count < static_cast<std::int32_t>(kLabelLength)) {
    UChar32 c = 0;
    U8_NEXT(label.data(), at, size, c);
    ++count;
  }
  if (at >= size) return std::string(label);
  return std::string(label.substr(0, static_cast<std::size_t>(at))) + "\u2026";
}

// Returns null without pixels or when the platform icon cannot be created. The menu and the action
// list are completed first, because the dispatcher and the icon are built from them.
std::unique_ptr<Tray> Tray::build(TraySetup setup) {
  std::unique_ptr<Tray> t(new Tray());
  auto tr = setup.translate;
  auto& menu = t->menu_;
  TrayMenuLists lists{t->actions_, t->labels_};
  const auto separator = [&] { menu.push_back({Kind::separator, next_entry_id()}); };
  // Keeps the English text beside the id, so retranslate() can translate it again. No action is
  // recorded, so a click on the title sends nothing.
  const auto submenu = [&](std::string_view english, bool enabled) {
    const int id = next_entry_id();
    menu.push_back({Kind::submenu, id, tr(english), enabled});
    t->labels_.push_back({id, english});
    return id;
  };
  add_menu_item(lists, menu, "Open Zaro Download", TrayAction::Show, tr);
  separator();
  add_menu_item(lists, menu, "Add new download", TrayAction::AddUrl, tr);
  add_menu_item(lists, menu, "Add batch download", TrayAction::Batch, tr);
  t->downloads_menu_ = submenu("Downloads in progress", false);
  separator();
  submenu("Speed Limiter", true);
  t->limiter_on_ = next_entry_id();
  t->limiter_off_ = next_entry_id();
  // menu.back() is the "Speed Limiter" entry, so nothing may be pushed between its creation and
  // this line.
  menu.back().children = {{Kind::check, t->limiter_on_, tr("Turn on"), true, setup.limiter_on},
                          {Kind::check, t->limiter_off_, tr("Turn off"), true, !setup.limiter_on}};
  t->labels_.push_back({t->limiter_on_, "Turn on"});
  t->labels_.push_back({t->limiter_off_, "Turn off"});
  t->actions_.push_back({std::to_string(t->limiter_on_), TrayAction::LimiterOn});
  t->actions_.push_back({std::to_string(t->limiter_off_), TrayAction::LimiterOff});
  add_menu_item(lists, menu, "Scheduler", TrayAction::Scheduler, tr);
  t->start_queue_ = add_menu_item(lists, menu, "Start main download queue", TrayAction::StartQueue, tr);
  t->stop_queue_ = add_menu_item(lists, menu, "Stop main download queue", TrayAction::StopQueue, tr);
  add_menu_item(lists, menu, "Options", TrayAction::Options, tr);
  separator();
  add_menu_item(lists, menu, "Exit", TrayAction::Exit, tr);
  t->limiter_shown_ = setup.limiter_on;

  auto [sender, receiver] = rt::channel<TrayCommand>(kChannelSize);
  t->commands_.emplace(std::move(receiver));
  TrayLink link{std::move(sender), setup.repaint};
  // The dispatcher gets the link before it is moved into icon_link; both then send into the same
  // channel.
  t->dispatch_ = std::make_shared<TrayMenu>(link, t->actions_);
  auto icon_link = std::make_shared<TrayLink>(std::move(link));
  // The handler holds a weak pointer, so a click that arrives after the Tray is gone does nothing.
  std::weak_ptr<TrayMenu> dispatch = t->dispatch_;

  platform::StatusIconSetup icon;
  icon.title = "Zaro Download";
  icon.tooltip = setup.tooltip;
  if (setup.rgba == nullptr) return nullptr;
  icon.image = {setup.side, *setup.rgba};
  icon.menu = menu;
  icon.right_to_left = setup.right_to_left != nullptr && setup.right_to_left();
  icon.handlers.activate = [icon_link] {
    // An activation has no press or release of its own. It is passed on as a left release, the
    // event that asks for the window.
    on_icon_event(*icon_link, {IconEventKind::Click, PointerButton::Left, ButtonState::Released});
  };
  icon.handlers.menu_clicked = [dispatch](int id) {
    if (auto d = dispatch.lock()) d->dispatch_menu_click(std::to_string(id));
  };
  t->icon_ = platform::StatusIcon::create(std::move(icon));
  if (!t->icon_) return nullptr;
  t->tooltip_ = setup.tooltip;
  // The first tooltip counts as a change, so set_tooltip() is held back for the first second.
  t->tooltip_at_ = std::chrono::steady_clock::now();
  t->setup_ = std::move(setup);
  return t;
}

std::optional<TrayCommand> Tray::next_command() { return commands_->try_recv(); }

// Searches the top level and one level of children. The pointer is good only until the list that
// holds the entry changes.
Entry* Tray::entry(int id) {
  for (auto& e : menu_) {
    if (e.id == id) return &e;
    for (auto& c : e.children) {
      if (c.id == id) return &c;
    }
  }
  return nullptr;
}

void Tray::push_menu() {
  icon_->set_menu(menu_, setup_.right_to_left != nullptr && setup_.right_to_left());
}

void Tray::set_tooltip(std::string text) {
  const auto now = std::chrono::steady_clock::now();
  // A text that comes too early is dropped, not stored, so the caller has to repeat it: after a
  // change at 0 ms, a call at 400 ms is lost and one at 1000 ms is shown.
  if (tooltip_ && now - tooltip_at_ < std::chrono::seconds(1)) return;
  if (tooltip_ == text) return;
  icon_->set_tooltip(text);
  tooltip_ = std::move(text);
  tooltip_at_ = now;
}

void Tray::set_downloads(std::vector<TrayDownload> downloads) {
  if (downloads_ == downloads) return;
  std::vector<Entry> entries;
  std::vector<DownloadEntry> table;
  for (const auto& d : downloads) {
    const int id = next_entry_id();
    entries.push_back({Kind::item, id, download_label(d.label)});
    table.push_back({std::to_string(id), d.id});
  }
  // The click table is replaced before the menu is pushed, so the new ids already have their
  // downloads when the panel can show them.
  dispatch_->set_downloads(std::move(table));
  Entry* submenu = entry(downloads_menu_);
  submenu->enabled = !entries.empty();
  submenu->children = std::move(entries);
  downloads_ = std::move(downloads);
  push_menu();
}

void Tray::set_limiter(bool on) {
  if (limiter_shown_ == on) return;
  // Both checks change together, so exactly one of them is set.
  entry(limiter_on_)->checked = on;
  entry(limiter_off_)->checked = !on;
  limiter_shown_ = on;
  push_menu();
}

void Tray::set_queue_running(bool running) {
  if (queue_shown_ == running) return;
  entry(start_queue_)->enabled = !running;
  entry(stop_queue_)->enabled = running;
  queue_shown_ = running;
  push_menu();
}

void Tray::retranslate() {
  // Download entries are not in labels_ and keep their names. push_menu() asks for the text
  // direction again, which may change with the language.
  for (const auto& label : labels_) {
    if (Entry* e = entry(label.id)) e->label = setup_.translate(label.english);
  }
  push_menu();
}

bool Tray::icon_visible() const {
  if (const char* forced = std::getenv("VORQ_TEST_TRAY_VISIBLE")) return std::string_view(forced) == "1";
  return icon_->visible();
}

}  // namespace tray
