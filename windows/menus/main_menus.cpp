/*
 * Builds the menus as plain data from the app's state at the moment of the call; choosing or
 * running a command happens elsewhere. Each public builder starts an empty BuiltMenu and a Builder
 * over it, and every command or choice row adds its Action to that menu's one list and keeps its
 * place there as its value. The value of a picked row leads back to the command through
 * BuiltMenu::action, so rows and actions must come from the same build. What is enabled or checked
 * is decided here too, mostly by small tests over the download entries the selection or the
 * clicked row stands for.
 */
#include "windows/menus/main_menus.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>

#include "app/app.h"
#include "app/jobs/jobs.h"
#include "app/limits/speed_limits.h"
#include "app/list/rows_in_order.h"
#include "app/queues/queue_marks.h"
#include "app/queues/queue_names.h"
#include "texts/ui_language.h"
#include "extract/archive_kind.h"
#include "store/category_model.h"
#include "ui/renderer/markers.h"
#include "ui/renderer/start_loop.h"
#include "windows/menus/key_hints.h"
#include "windows/menus/menu_items.h"
#include "windows/menus/theme_file_entries.h"

namespace menus {
namespace {

using app::Action;
using app::ActionKind;
using chrome::MenuRow;
using chrome::RowKind;
using store::DownloadStatus;

Action act(ActionKind kind) { return Action{.kind = kind}; }
Action act_flag(ActionKind kind, bool flag) { return Action{.kind = kind, .flag = flag}; }
Action act_at(ActionKind kind, std::uint64_t position) { return Action{.kind = kind, .position = position}; }
Action act_text(ActionKind kind, std::string_view text) { return Action{.kind = kind, .text = std::string(text)}; }

// The whole English label, its ampersand and dots included, is the text looked up, so a reworded
// label no longer finds the translation made for the old wording.
std::string in_menu(std::string_view english) {
  return std::string(i18n::catalogue().translate_in_context(i18n::current_language(), "menu", english));
}

// Rows whose values index the menu's one list of actions, submenus' rows included.
class Builder {
 public:
  // Keeps a reference, so the BuiltMenu has to outlive the Builder; the functions below declare it
  // first.
  explicit Builder(BuiltMenu& out) : out_(out) {}

  // A command or choice with a label in the UI language already.
  MenuRow shown(std::string_view label, Action action, bool enabled = true, bool checked = false,
                RowKind kind = RowKind::item) {
    // The value is the size of the list before the action goes in, which is the place it is about
    // to take: the first row made gets 0, the second 1. Adding the action before this line would
    // put each value one too high.
    MenuRow row{kind, enabled, checked, std::string(label), out_.actions.size(), {}, {}};
    // Read before the action is moved into the list below. The hint depends on the action and not
    // on the label, so the same command shows the same key in each menu that offers it.
    if (const auto hint = shortcut_hint(action)) {
      row.hint = std::string(i18n::catalogue().translate_in_context(i18n::current_language(), "key", *hint));
    }
    out_.actions.push_back(std::move(action));
    return row;
  }
  MenuRow command(std::string_view english, Action action, bool enabled = true, bool checked = false) {
    return shown(in_menu(english), std::move(action), enabled, checked);
  }
  MenuRow choice(std::string_view english, Action action, bool checked) {
    return shown(in_menu(english), std::move(action), true, checked, RowKind::radio);
  }
  // A submenu's title adds no action and carries 0, which is also the place of the first action,
  // so its value must not be looked up. Its children are built beforehand through the same Builder
  // and have values of their own.
  static MenuRow submenu(std::string_view english, std::vector<MenuRow> children, bool enabled = true) {
    return MenuRow{RowKind::submenu, enabled, false, in_menu(english), 0, std::move(children), {}};
  }

 private:
  BuiltMenu& out_;
};

// A job is what counts as running, whatever the entry's status says.
bool running(const app::ListEntry& e) { return e.job.has_value(); }
// Running, or held back by the download limit: Stop stops it either way.
auto stoppable(const app::App& app) {
  // The test holds the app by reference and is meant to be used up within the building of one
  // menu.
  return [&app](const app::ListEntry& e) { return running(e) || app::held_by_limit(app, e.item.id); };
}
// Not running, or waiting for a connection with nothing written yet by this run.
bool removable(const app::ListEntry& e) { return !running(e) || app::waits_turn(e); }

// A download can be resumed when it has no job and is queued, stopped or failed, or is complete
// with a gallery part still to fetch.
bool can_resume(const app::ListEntry& e) {
  // Comes before the status: a queued entry that already has a job is refused here.
  if (running(e)) return false;
  const DownloadStatus s = e.item.status;
  return s == DownloadStatus::queued || s == DownloadStatus::stopped || s == DownloadStatus::error ||
         (s == DownloadStatus::complete && e.item.gallery.has_value());
}

bool plain_web(const app::ListEntry& e) { return !running(e) && !e.item.torrent && !e.item.video; }

// Keeps the order of the ids and leaves out those without an entry, so the result can be shorter
// than the list of ids, or empty. The pointers lead into the app's own entries; use them while
// building one menu and don't keep them.
std::vector<const app::ListEntry*> resolve(const app::App& app, const std::vector<std::uint64_t>& ids) {
  std::vector<const app::ListEntry*> out;
  for (const std::uint64_t id : ids) {
    if (const app::ListEntry* e = app::find_entry(app, id)) out.push_back(e);
  }
  return out;
}

std::vector<std::uint64_t> selected_ids(const app::App& app) { return app.selection.ids(); }

// True when at least one entry passes, so a command for a mixed selection is enabled if it suits a
// single one of its downloads. With no entries it is false, which turns such commands off when
// nothing is selected.
template <class F>
bool any(const std::vector<const app::ListEntry*>& entries, F test) {
  return std::any_of(entries.begin(), entries.end(), [&](const app::ListEntry* e) { return test(*e); });
}

std::vector<MenuRow> queue_rows(Builder& b, const app::App& app, QueueMenu which) {
  const std::size_t n = app.queues.size();
  // A plain array, because a std::vector<bool> packs its bits and could not be viewed as a span of
  // bool.
  const auto marks = std::make_unique<bool[]>(n);
  for (std::size_t i = 0; i < n; ++i) marks[i] = app::queue_running(app, i);
  std::vector<MenuRow> rows;
  const ActionKind kind = which == QueueMenu::start ? ActionKind::StartQueue : ActionKind::StopQueue;
  // The action takes its queue from item.value and not from a count of the rows, so the rows need
  // not match app.queues one to one.
  for (const MenuItem& item : queue_command_items(app.queues, std::span<const bool>(marks.get(), n), which)) {
    rows.push_back(b.shown(item.label, act_at(kind, item.value), item.enabled));
  }
  return rows;
}

// Pairs of entries share a kind and differ by the flag: Batch with true reads the clipboard, and
// Export and Import with true mean the KOLT file, with false the text file. Swapping a flag swaps
// the command behind the label.
std::vector<MenuRow> tasks(Builder& b, const app::App& app) {
  return {b.command("&Add new download", act(ActionKind::AddUrl)),
          b.command("Open &torrent file...", act(ActionKind::OpenTorrentFile)),
          b.command("Add &magnet link...", act(ActionKind::AddMagnet)),
          b.command("Torrent setti&ngs...", act(ActionKind::TorrentSettings)),
          b.command("Add &batch download", act_flag(ActionKind::Batch, false)),
          b.command("Add batch download from &clipboard", act_flag(ActionKind::Batch, true)),
          b.command("Download &video from a page...", act(ActionKind::VideoPage)),
          b.command("&Social media downloader...", act(ActionKind::Social)),
          b.command("&Link grabber...", act(ActionKind::LinkGrabber)),
          b.command("&RSS feeds...", act_flag(ActionKind::RssFeeds, false)),
          MenuRow::separator(),
          b.command("Show &drop target", act(ActionKind::ToggleDropTarget), true, app.settings.drop_target),
          MenuRow::separator(),
          Builder::submenu("E&xport", {b.command("To &KOLT export file...", act_flag(ActionKind::Export, true)),
                                       b.command("To &text file...", act_flag(ActionKind::Export, false))}),
          Builder::submenu("&Import", {b.command("From &KOLT export file...", act_flag(ActionKind::Import, true)),
                                       b.command("From &text file...", act_flag(ActionKind::Import, false))}),
          MenuRow::separator(),
          b.command("&Exit", act(ActionKind::Exit))};
}

// Works on the selection alone. The actions carry a kind and no ids; the entries are resolved here
// just to decide which commands are enabled.
std::vector<MenuRow> file(Builder& b, const app::App& app) {
  const auto ids = selected_ids(app);
  const auto selected = resolve(app, ids);
  const bool idle = any(selected, removable);
  // Counts the selected ids, found or not, and stays null unless there is exactly one and it has
  // an entry. The Redownload row tests it before reading through it.
  const app::ListEntry* only = ids.size() == 1 ? app::find_entry(app, ids.front()) : nullptr;
  return {b.command("&Stop Download", act(ActionKind::Stop), any(selected, stoppable(app))),
          b.command("&Remove", act(ActionKind::Remove), idle),
          b.command("Remove with &files", act(ActionKind::RemoveWithFiles), idle),
          b.command("&Download Now", act(ActionKind::Resume), any(selected, can_resume)),
          b.command("R&edownload", act(ActionKind::Redownload), only && plain_web(*only))};
}

std::vector<MenuRow> downloads(Builder& b, const app::App& app) {
  // From the list's facts (kept from frame to frame), not a walk of the list in each frame it is open.
  app::ListFacts scratch;
  // The result may refer to scratch, which therefore has to live as long as facts is read.
  const app::ListFacts& facts = app::current_list_facts(app, scratch);
  const bool some_running = facts.any_running();
  const bool some_complete = facts.finished > 0;
  // Turn on and Turn off both stay enabled, and this one setting puts the check mark on exactly
  // one of them.
  const bool limit_on = app.settings.speed_limit_on;
  return {b.command("&Pause All", act(ActionKind::StopAll), some_running),
          b.command("&Stop All", act(ActionKind::StopAll), some_running),
          MenuRow::separator(),
          b.command("&Delete All Completed", act(ActionKind::DeleteCompleted), some_complete),
          MenuRow::separator(),
          b.command("Find (Ctrl-F)", act(ActionKind::Find)),
          b.command("Find Next (F3)", act(ActionKind::FindNext)),
          b.command("Select &all", act(ActionKind::SelectAll), app::any_row_in_view(app)),
          MenuRow::separator(),
          b.command("S&cheduler", act(ActionKind::Scheduler)),
          Builder::submenu("Start &queue", queue_rows(b, app, QueueMenu::start)),
          Builder::submenu("S&top queue", queue_rows(b, app, QueueMenu::stop)),
          MenuRow::separator(),
          Builder::submenu("Speed &Limiter", {b.command("Turn o&n", act(ActionKind::LimiterOn), true, limit_on),
                                              b.command("Turn of&f", act(ActionKind::LimiterOff), true, !limit_on),
                                              MenuRow::separator(),
                                              b.command("S&ettings...", act(ActionKind::LimiterSettings))}),
          MenuRow::separator(),
          b.command("&Options", act(ActionKind::Options))};
}

MenuRow arrange(Builder& b, const app::App& app) {
  // Without column settings there is no sort to read, and the menu then checks By Order Of
  // Addition as it does for an unsorted list.
  const auto sort = app.columns ? app.columns->sort : std::nullopt;
  // The number is the column's own and not the row's place in the menu, which is why 8 stands
  // before 7 below. A list sorted by column 2 checks By Size and no other row.
  const auto by = [&](std::string_view label, std::uint64_t column) {
    return b.command(label, Action{.kind = ActionKind::Arrange, .column = column}, true, sort && sort->first == column);
  };
  return Builder::submenu(
      "Arrange files",
      {b.command("By &Order Of Addition", Action{.kind = ActionKind::Arrange}, true, !sort), by("By &File Name", 0),
       by("By &Size", 2), by("By St&atus", 3), by("By &Time Left", 4), by("By Transfer &Rate", 5),
       by("By &Last Try Date", 6), by("By Date &Added", 8), by("By &Description", 7),
       b.command("By Save &Path", act(ActionKind::None), false), b.command("By R&eferer", act(ActionKind::None), false),
       b.command("By Parent &Web Page", act(ActionKind::None), false)});
}

MenuRow themes(Builder& b, const app::App& app) {
  const std::string& current = app.settings.theme;
  // The label is only shown, while the name goes into the action and is compared with the setting.
  // A changed name would no longer match a setting that holds the old one, and no row would be
  // checked for it.
  const auto theme = [&](std::string_view label, std::string_view name) {
    return b.choice(label, act_text(ActionKind::Theme, name), current == name);
  };
  std::vector<MenuRow> rows{theme("Classic", "classic"), theme("Native", "native"),
                            theme("High contrast", "high-contrast"), MenuRow::separator(),
                            theme("Metro", "metro"), theme("Adwaita", "adwaita"), theme("Breeze", "breeze"),
                            theme("Luna", "luna"), theme("Aero", "aero"), theme("Aqua", "aqua")};
  // The user's theme files under their own names (the file's when it names none), which take no
  // access key.
  const std::vector<themefile::ThemeListEntry>& files = theme_file_entries();
  // Added only when files follow, since another separator comes right after them and the two would
  // otherwise stand together.
  if (!files.empty()) rows.push_back(MenuRow::separator());
  for (const themefile::ThemeListEntry& file : files) {
    const std::string& name = file.display_name.empty() ? file.key : file.display_name;
    // The name comes from outside, so its ampersands are escaped: in a label one would mark an
    // access key. The action and the check mark use the file's key, so two files with the same
    // display name remain distinct choices.
    rows.push_back(b.shown(escape_ampersands(name), act_text(ActionKind::Theme, file.key), true,
                           current == file.key, RowKind::radio));
  }
  rows.push_back(MenuRow::separator());
  rows.push_back(b.command("Add a theme file…", act(ActionKind::AddThemeFile)));
  rows.push_back(b.command("Open themes folder", act(ActionKind::OpenThemesFolder)));
  return Builder::submenu("Theme", std::move(rows));
}

MenuRow interface_sizes(Builder& b, const app::App& app) {
  static constexpr std::uint32_t kSizes[] = {100, 125, 150, 175, 200};
  // Rounds to a whole percentage before comparing. A zoom of 1.125 gives 112.5, rounded to 113,
  // which is 12 from 125 and 13 from 100, so 125 is checked. Zooms outside the offered sizes end
  // at the first or last of them.
  const double percent = std::clamp(std::round(double(app.zoom) * 100.0), 0.0, 1000.0);
  // The size nearest to the zoom; a tie goes to the smaller one.
  std::uint32_t nearest = kSizes[0];
  for (const std::uint32_t size : kSizes) {
    // At 130 the distance is 30 to 100, then 5 to 125, which takes over; 150 at 20 and the larger
    // sizes do not. The percentage is a double, so a size above it gives a negative difference and
    // not a wrapped unsigned one.
    if (std::abs(percent - size) < std::abs(percent - nearest)) nearest = size;
  }
  std::vector<MenuRow> rows;
  for (const MenuItem& item : interface_size_items(kSizes, nearest)) {
    // The row whose value is 100 also gets its key hint, as shown asks shortcut_hint about the
    // finished action.
    rows.push_back(b.shown(item.label, act_at(ActionKind::InterfaceSize, item.value), true, item.checked, RowKind::radio));
  }
  return Builder::submenu("&Interface size", std::move(rows));
}

MenuRow draw_with(Builder& b, const app::App& app) {
  // The SDL renderer stands where the program elsewhere offers Direct3D.
  const bool sdl = app.settings.renderer == settings::Api::direct3d;
  // The SDL choice stores the direct3d value. Any other stored renderer counts as OpenGL here, so
  // one of the two rows is checked in every case.
  std::vector<MenuRow> rows{
      b.choice("SDL renderer", Action{.kind = ActionKind::DrawWith, .renderer = settings::Api::direct3d}, sdl),
      b.choice("OpenGL", Action{.kind = ActionKind::DrawWith, .renderer = settings::Api::opengl}, !sdl)};
  // When the checked choice is not what draws now, disabled rows tell why; nothing while no
  // window draws.
  const std::optional<bool> sdl_drawing = renderer::is_gpu_drawing();
  // Leaves without notes when nothing draws yet or when the choice is what draws. With SDL chosen
  // and OpenGL drawing, or the other way round, it goes on to the notes.
  if (!sdl_drawing || *sdl_drawing == sdl) return Builder::submenu("Draw with", std::move(rows));
  rows.push_back(MenuRow::separator());
  // The notes are English texts that command translates like labels. Each still adds an action, of
  // kind None, and its row is disabled.
  for (const std::string_view note : draw_with_notes(sdl, renderer::last_failure_kind())) {
    rows.push_back(b.command(note, act(ActionKind::None), false));
  }
  return Builder::submenu("Draw with", std::move(rows));
}

// Theme, Interface size and Draw with are found again by the kind of their children's actions and
// not by their place, so rows can be moved here without breaking open_menubar_menu.
std::vector<MenuRow> view(Builder& b, const app::App& app) {
  const settings::Settings& s = app.settings;
  return {b.command(app.show_categories ? "Hide &categories" : "Show &categories", act(ActionKind::ToggleCategories)),
          arrange(b, app),
          Builder::submenu("Toolbar", {}, false),
          Builder::submenu("&Tray icon", {}, false),
          b.command("C&ustomize URL List...", act(ActionKind::None), false),
          b.command("Dark Mode support", act(ActionKind::ToggleDarkMode), true, s.dark_mode_support),
          b.command("Always dark", act(ActionKind::ToggleAlwaysDark), true, s.always_dark),
          themes(b, app),
          interface_sizes(b, app),
          draw_with(b, app),
          Builder::submenu("Font", {}, false),
          MenuRow::separator(),
          b.command("&Language...", act(ActionKind::ChooseLanguage))};
}

// Needs nothing from the app's state. A help page is named by its file, with the section after a #
// where one is meant, as in README.md#tutorials.
std::vector<MenuRow> help(Builder& b) {
  return {b.command("H&elp contents", act_text(ActionKind::HelpPage, "README.md")),
          b.command("&Tutorials", act_text(ActionKind::HelpPage, "README.md#tutorials")),
          b.command("&Scheduler and queues", act_text(ActionKind::HelpPage, "queues-and-scheduler.md")),
          b.command("&Video downloads", act_text(ActionKind::HelpPage, "video.md")),
          b.command("&Keyboard shortcuts", act(ActionKind::Shortcuts)),
          MenuRow::separator(),
          b.command("ZARO Download &Home Page", act_text(ActionKind::HelpPage, "")),
          b.command("&Report a problem", act(ActionKind::ReportProblem)),
          MenuRow::separator(),
          b.command("Check for &updates...", act(ActionKind::CheckUpdates)),
          MenuRow::separator(),
          b.command("&About ZARO Download", act(ActionKind::About)),
          b.command("Tell a &friend", act(ActionKind::TellFriend)),
          b.command("Support &ZARO", act(ActionKind::Support))};
}

// The members of each queue, for the questions asked of many selected downloads (a search of a
// long queue for each of them would hold the menu for minutes).
std::vector<std::unordered_set<std::uint64_t>> queue_members(const app::App& app) {
  std::vector<std::unordered_set<std::uint64_t>> members;
  members.reserve(app.queues.size());
  // One set for each queue, in the same order, empty queues included: row_menu uses one index for
  // both lists.
  for (const store::Queue& q : app.queues) members.emplace_back(q.items.begin(), q.items.end());
  return members;
}

// The entry must have a torrent, as its spec is read without a test; row_menu checks that before
// the call.
MenuRow torrent_menu(Builder& b, const app::ListEntry& e) {
  const store::TorrentSpec& t = *e.item.torrent;
  // Rechecking is off for a queued torrent, while reannouncing asks for a running job. First and
  // last pieces first depends on downloading in order: with that off its row is disabled and
  // unchecked, even if ends_first is still set.
  const bool queued = e.item.status == DownloadStatus::queued;
  return Builder::submenu(
      "Torrent", {b.command("Files...", act(ActionKind::TorrentFiles)), MenuRow::separator(),
                  b.command("Recheck files", act(ActionKind::TorrentRecheck), !queued),
                  b.command("Reannounce", act(ActionKind::TorrentReannounce), running(e)),
                  b.command("Add trackers...", act(ActionKind::TorrentAddTrackers)), MenuRow::separator(),
                  b.command("Download in order", act(ActionKind::TorrentInOrder), true, t.in_order),
                  b.command("First and last pieces first", act(ActionKind::TorrentEndsFirst), t.in_order,
                            t.in_order && t.ends_first),
                  MenuRow::separator(), b.command("Copy magnet link", act(ActionKind::TorrentCopyMagnet))});
}

}  // namespace

// A value past the end gives a default Action. Only the range can be checked, so a value kept from
// an earlier build may name another command: one more queue shifts the place of every action made
// after it.
app::Action BuiltMenu::action(std::uint64_t value) const {
  return value < actions.size() ? actions[value] : Action{};
}

// Gives the place among all top-level rows, separators counted, of the first submenu with such a
// command directly in it. In the View menu Theme gives 7: seven rows stand before it, and the
// submenus among them hold no Theme action.
std::optional<std::size_t> BuiltMenu::submenu_with(app::ActionKind kind) const {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].kind != RowKind::submenu) continue;
    // A separator has no action of its own, so looking up its value could match some other row's
    // command.
    for (const MenuRow& child : rows[i].children)
      if (child.kind != RowKind::separator && action(child.value).kind == kind) return i;
  }
  return std::nullopt;
}

// Gives one note when OpenGL is chosen or no failure is recorded, as the change then only waits
// for the next start; otherwise two, the second with the reason. The views are of string literals
// and outlive the vector.
std::vector<std::string_view> draw_with_notes(bool sdl_chosen, renderer::DrawFailure failure) {
  using renderer::DrawFailure;
  if (!sdl_chosen || failure == DrawFailure::none) return {"Applies the next time ZARO starts"};
  const auto reason = [&]() -> std::string_view {
    switch (failure) {
      case DrawFailure::no_first_frame: return "Its first frame didn't show within 10 seconds";
      case DrawFailure::ended_early: return "Its last start ended before its first frame";
      case DrawFailure::lost_twice: return "The graphics card was lost twice in 10 minutes";
      case DrawFailure::other: return "It couldn't start: the log says why";
      // Takes every failure not named above, so a new DrawFailure value would show this text until
      // it gets a case. The value none has already returned and cannot get here.
      default: return "No graphics card here has a driver for it";
    }
  }();
  return {"SDL renderer didn't start here: OpenGL draws", reason};
}

BuiltMenu column_header_menu(std::span<const bool> visible, bool filter_active) {
  BuiltMenu out;
  Builder b(out);
  // The labels go in through shown as column_items gives them, without another translation. The
  // column to toggle is item.value, carried as the action's position.
  for (const MenuItem& item : column_items(visible)) {
    out.rows.push_back(b.shown(item.label, act_at(ActionKind::ToggleColumn, item.value), item.enabled, item.checked));
  }
  out.rows.push_back(MenuRow::separator());
  out.rows.push_back(b.command("Clear all &filters", act(ActionKind::ClearFilters), filter_active));
  out.rows.push_back(b.command("&Reset columns", act(ActionKind::ResetColumns)));
  return out;
}

BuiltMenu list_menu(const app::App& app, bool filter_active) {
  BuiltMenu out;
  Builder b(out);
  // Stops at the first complete download; an empty list gives false and leaves Delete All
  // Completed disabled.
  const bool complete = std::any_of(app.items.begin(), app.items.end(),
                                    [](const app::ListEntry& e) { return e.item.status == DownloadStatus::complete; });
  out.rows = {b.command("&Add new download...", act(ActionKind::AddUrl)),
              MenuRow::separator(),
              b.command("Select &all", act(ActionKind::SelectAll), app::any_row_in_view(app)),
              arrange(b, app),
              b.command("Clear all &filters", act(ActionKind::ClearFilters), filter_active),
              MenuRow::separator(),
              b.command("&Delete All Completed", act(ActionKind::DeleteCompleted), complete)};
  return out;
}

// Independent of the app's state. The Hide entry sends the same toggle as the Show drop target
// entry of the bar's first menu.
BuiltMenu drop_target_menu() {
  BuiltMenu out;
  Builder b(out);
  out.rows = {b.command("Show Zaro Download", act(ActionKind::ShowMain)),
              b.command("&Add new download", act(ActionKind::AddUrl)), MenuRow::separator(),
              b.command("Hide drop target", act(ActionKind::ToggleDropTarget))};
  return out;
}

// Builds only the menu asked for, in the order of the bar's titles, so a menu moved here has to
// move there too. An index above 3 gives the help menu and no error; the callers in the menu bar
// check the range first.
BuiltMenu menu_bar_menu(const app::App& app, std::size_t index) {
  BuiltMenu out;
  Builder b(out);
  switch (index) {
    case 0: out.rows = tasks(b, app); break;
    case 1: out.rows = file(b, app); break;
    case 2: out.rows = downloads(b, app); break;
    case 3: out.rows = view(b, app); break;
    default: out.rows = help(b); break;
  }
  return out;
}

// Decides first which downloads the menu is for, then builds the queue and category choices, then
// the rows around them. Nearly every enabled state below follows from targets or from single.
BuiltMenu row_menu(const app::App& app, std::uint64_t id) {
  BuiltMenu out;
  Builder b(out);
  // The right-clicked row alone when it is not selected, else the selection.
  const std::vector<std::uint64_t> ids = app.selection.contains(id) ? selected_ids(app) : std::vector<std::uint64_t>{id};
  const auto targets = resolve(app, ids);
  // Null for several targets and for none, so each use tests it before reading the entry. It
  // counts the entries found, not the ids asked for.
  const app::ListEntry* single = targets.size() == 1 ? targets.front() : nullptr;
  const auto complete = [](const app::ListEntry& e) { return e.item.status == DownloadStatus::complete; };
  const bool single_complete = single && complete(*single);
  const bool idle = any(targets, removable);
  // Built once for the whole menu, as both the test for being queued and the choice of queues ask
  // about each target.
  const auto members = queue_members(app);
  // One target in one queue is enough: the submenu is then titled Move to queue, and Delete from
  // queue is enabled.
  const bool queued = any(targets, [&](const app::ListEntry& e) {
    return std::ranges::any_of(members, [&](const auto& queue) { return queue.contains(e.item.id); });
  });
  // The empty case is tested apart because all_of is true for no elements, and a menu without
  // targets would otherwise count as all complete.
  const bool all_complete = !targets.empty() && std::all_of(targets.begin(), targets.end(), [&](const app::ListEntry* e) {
    return complete(*e);
  });

  // Made before the rows above it on screen, so this entry has value 0 and Open a higher one. That
  // does no harm, since each row carries its own value.
  std::vector<MenuRow> queue_choices{b.command("Create new queue", act_flag(ActionKind::NewQueue, true))};
  for (std::size_t q = 0; q < app.queues.size(); ++q) {
    const store::Queue& queue = app.queues[q];
    // A queue is left out when it already holds every target. With targets 4 and 7, a queue
    // holding only 4 is offered and one holding both is not.
    const bool takes_some = targets.empty() || any(targets, [&](const app::ListEntry& e) { return !members[q].contains(e.item.id); });
    // Downloads that are all complete can only go to a queue with sync set; a single incomplete
    // one among them brings the other queues back.
    if (!takes_some || (all_complete && !queue.sync)) continue;
    // The position is the index in app.queues and not the place in this submenu. If queue 0 was
    // skipped, the first queue shown still carries 1.
    queue_choices.push_back(b.shown(intern_text(escape_ampersands(app::shown_queue_name(queue.name))), act_at(ActionKind::AddToQueue, q)));
  }

  // General and the categories the tree lists; the one every download of the choice is in already
  // is checked.
  std::vector<MenuRow> category_choices;
  std::vector<settings::Category> categories{settings::BuiltinCategory::general};
  for (const settings::Category& c : model::category_list()) categories.push_back(c);
  for (const settings::Category& c : categories) {
    // Without the empty test all_of would check every category when no target was found. Targets
    // in different categories leave every choice unchecked.
    const bool all_in = !targets.empty() && std::ranges::all_of(targets, [&](const app::ListEntry* e) { return e->item.category == c; });
    category_choices.push_back(b.shown(intern_text(escape_ampersands(model::category_title(c))),
                                       Action{.kind = ActionKind::MoveToCategory, .category = c}, true, all_in,
                                       RowKind::radio));
  }

  std::vector<MenuRow>& rows = out.rows;
  // Open and Open with need a single complete download, while Open folder also accepts a single
  // torrent that is not complete.
  rows = {b.command("Open", act(ActionKind::Open), single_complete),
          b.command("Open with...", act(ActionKind::OpenWith), single_complete),
          b.command("Open folder", act(ActionKind::OpenFolder), single && (complete(*single) || single->item.torrent)),
          MenuRow::separator(),
          b.command("Move/Rename (Ctrl-M)", act(ActionKind::MoveRename), any(targets, [&](const app::ListEntry& e) {
                      // Asks for an entry that is idle and either complete or not begun. A stopped
                      // download with some bytes already written does not count, but another
                      // target that fits still enables the command.
                      return !running(e) && (complete(e) || e.item.downloaded == 0);
                    })),
          MenuRow::separator(),
          b.command("Redownload", act(ActionKind::Redownload), single && plain_web(*single)),
          MenuRow::separator(),
          b.command("Resume Download", act(ActionKind::Resume), any(targets, can_resume)),
          b.command("Stop Download", act(ActionKind::Stop), any(targets, stoppable(app))),
          MenuRow::separator(),
          b.command("Refresh download address", act(ActionKind::RefreshAddress),
                    single && !running(*single) && !complete(*single)),
          b.command("Verify checksum...", act(ActionKind::VerifyChecksum), single != nullptr)};
  if (single && single->item.torrent) rows.push_back(torrent_menu(b, *single));
  const auto extractable = [&](const app::ListEntry& e) {
    // Goes by the file's name and doesn't look into the file.
    return complete(e) && !e.item.torrent && !e.item.video && extract::is_archive_name(e.item.file_name);
  };
  // The remaining rows follow the torrent submenu, which is there only for a single torrent, so
  // they are appended and not part of the list above. The temporary vector lives until the loop
  // ends, and its elements can be changed, so each row is moved with its children and not copied
  // again.
  for (MenuRow& row : std::vector<MenuRow>{
           b.command("Extract", act(ActionKind::Extract), any(targets, extractable)), MenuRow::separator(),
           b.command("Remove", act(ActionKind::Remove), idle),
           b.command("Remove with files", act(ActionKind::RemoveWithFiles), idle), MenuRow::separator(),
           Builder::submenu(queued ? "Move to queue" : "Add to queue", std::move(queue_choices), !targets.empty()),
           b.command("Delete from queue", act(ActionKind::RemoveFromQueue), queued),
           Builder::submenu("Move to category", std::move(category_choices), !targets.empty()), MenuRow::separator(),
           Builder::submenu("On Double click",
                            {b.choice("Open", act_flag(ActionKind::DoubleClickOpen, true), app.settings.double_click_open),
                             b.choice("Properties", act_flag(ActionKind::DoubleClickOpen, false),
                                      !app.settings.double_click_open)}),
           MenuRow::separator(), b.command("Properties", act(ActionKind::Properties), single != nullptr)}) {
    rows.push_back(std::move(row));
  }
  return out;
}

}  // namespace menus
