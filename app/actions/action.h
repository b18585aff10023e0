#pragma once
// One command of the menus, the toolbar, the keys, the tray menu or a hand-off, as a value: its
// kind and the payload the kind uses. The kinds keep this order (the kind's number is its place),
// and their names are the ones the command log writes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace app {

enum class ActionKind : std::uint8_t {
  AddUrl, HelpPage, Shortcuts, ReportProblem, CheckUpdates, About, TellFriend, Support, Exit, Stop,
  Remove, RemoveWithFiles, Resume, StopAll, DeleteCompleted, StartQueue, StopQueue, ToggleDropTarget, ShowMain,
  Export, Import, Redownload, MoveRename, AddCategory, CategoryProps, DeleteCategory, EditQueue, ScheduleQueue,
  DeleteQueue, NewQueue, Browse, DoubleClickOpen, AddToQueue, RemoveFromQueue, ToggleCategories, ToggleDarkMode,
  ToggleAlwaysDark, Theme, OpenThemesFolder, AddThemeFile, DrawWith, InterfaceSize, Language, ChooseLanguage, Open,
  OpenWith, OpenFolder, Properties, ToggleColumn, LimiterOn, LimiterOff, LimiterSettings, Scheduler, Options,
  Batch, VideoPage, Social, AddMagnet, OpenTorrentFile, TorrentSettings, TorrentRecheck, TorrentReannounce,
  TorrentInOrder, TorrentEndsFirst, TorrentAddTrackers, TorrentFiles, TorrentCopyMagnet, RssFeeds, RefreshAddress,
  VerifyChecksum, Extract, LinkGrabber, Find, FindNext, Arrange, ClearFilters, SelectAll, ShowAll, ResetColumns,
  MoveToCategory, None,
};
inline constexpr std::size_t kActionKinds = 81;

// What a kind reads of the payload:
//   position   StartQueue, StopQueue, EditQueue, ScheduleQueue, DeleteQueue, AddToQueue (a queue's
//              place in App::queues), ToggleColumn (a column 0-11), InterfaceSize (a percent)
//   column     Arrange (none: the order of addition)
//   flag       Export, Import (true: the .vu2 form), DoubleClickOpen, Batch (true: pattern from the
//              clipboard; a list of links there opens the link grabber with them), RssFeeds,
//              NewQueue (true: the list's Add to queue, whose downloads join the queue made)
//   renderer   DrawWith
//   category   CategoryProps, DeleteCategory, Browse, MoveToCategory (the category the downloads join)
//   text       HelpPage (a page name, empty for the home page), Theme (a theme name), Options (a
//              page key, empty for the first page)
//   language   Language (none: the system's language)
struct Action {
  ActionKind kind = ActionKind::None;
  std::uint64_t position = 0;
  std::optional<std::uint64_t> column{};
  bool flag = false;
  settings::Api renderer = settings::Api::opengl;
  settings::Category category = settings::BuiltinCategory::general;
  std::string text{};
  std::optional<std::string> language{};
  bool operator==(const Action&) const = default;
};

// The renderer choice's name as the log writes it ("OpenGl", "Direct3D").
[[nodiscard]] std::string_view renderer_name(settings::Api api);
// The kind's name as the log writes it ("AddUrl").
[[nodiscard]] std::string_view action_name(ActionKind kind);
// The action in the log's form: the name, then a one-value payload in brackets ("StartQueue(0)",
// "Arrange(None)", "Theme(\"Dark\")") or Export/Import's field in braces ("Export { vu2: true }").
[[nodiscard]] std::string action_text(const Action& action);

}  // namespace app
