/*
 * Turns an Action into the text the command log writes. action_text picks the payload field by
 * kind and prints it after the name from action_name, which uses the kind's number as an index
 * into kNames. So the order of that table is part of the log's format: a name out of place would
 * mislabel commands without an error.
 */
#include "app/actions/action.h"

#include "core/debug_quoted.h"

#include <array>

#include <fmt/format.h>

namespace app {
namespace {

// Indexed by ActionKind's number, so it must follow the enum's order: AddUrl is 0, StartQueue is
// 15, None is 80. Too many names fail to compile, but one too few leaves an empty name at the end.
constexpr std::array<std::string_view, kActionKinds> kNames{
    "AddUrl", "HelpPage", "Shortcuts", "ReportProblem", "CheckUpdates", "About", "TellFriend", "Support", "Exit",
    "Stop", "Remove", "RemoveWithFiles", "Resume", "StopAll", "DeleteCompleted", "StartQueue", "StopQueue",
    "ToggleDropTarget", "ShowMain", "Export", "Import", "Redownload", "MoveRename", "AddCategory", "CategoryProps",
    "DeleteCategory", "EditQueue", "ScheduleQueue", "DeleteQueue", "NewQueue", "Browse", "DoubleClickOpen",
    "AddToQueue", "RemoveFromQueue", "ToggleCategories", "ToggleDarkMode", "ToggleAlwaysDark", "Theme",
    "OpenThemesFolder", "AddThemeFile", "DrawWith", "InterfaceSize", "Language", "ChooseLanguage", "Open",
    "OpenWith", "OpenFolder", "Properties", "ToggleColumn", "LimiterOn", "LimiterOff", "LimiterSettings",
    "Scheduler", "Options", "Batch", "VideoPage", "Social", "AddMagnet", "OpenTorrentFile", "TorrentSettings",
    "TorrentRecheck", "TorrentReannounce", "TorrentInOrder", "TorrentEndsFirst", "TorrentAddTrackers",
    "TorrentFiles", "TorrentCopyMagnet", "RssFeeds", "RefreshAddress", "VerifyChecksum", "Extract", "LinkGrabber",
    "Find", "FindNext", "Arrange", "ClearFilters", "SelectAll", "ShowAll", "ResetColumns", "MoveToCategory",
    "None",
};
// Ties the count to the enum: None must stay last, as 80 + 1 = 81. It counts the kinds, not the
// names written above.
static_assert(static_cast<std::size_t>(ActionKind::None) + 1 == kActionKinds);

// In the number order of settings::BuiltinCategory; at() throws std::out_of_range for a number
// past the seventh name.
constexpr std::array<std::string_view, 7> kBuiltinNames{"General", "Compressed", "Documents", "Music",
                                                        "Programs", "Video", "Torrents"};

std::string category_text(const settings::Category& category) {
  if (const auto* builtin = std::get_if<settings::BuiltinCategory>(&category)) {
    return fmt::format("Builtin({})", kBuiltinNames.at(static_cast<std::size_t>(*builtin)));
  }
  // A category of the user's shows its id, not its name: id 12 gives "Custom(12)".
  return fmt::format("Custom({})", std::get<settings::CustomCategoryId>(category).id);
}

}  // namespace

std::string_view renderer_name(settings::Api api) {
  switch (api) {
    case settings::Api::opengl: return "OpenGl";
    case settings::Api::direct3d: return "Direct3D";
    case settings::Api::vulkan: return "Vulkan";
    case settings::Api::metal: return "Metal";
  }
  // Reached only by a value outside the four enumerators. The switch has no default, so a compiler
  // can warn when a new one lacks a case.
  return "OpenGl";
}

std::string_view action_name(ActionKind kind) { return kNames.at(static_cast<std::size_t>(kind)); }

std::string action_text(const Action& action) {
  const std::string_view name = action_name(action.kind);
  using K = ActionKind;
  switch (action.kind) {
    case K::HelpPage:
    // The text is quoted and escaped, so a quote inside it can't be taken for the end of the
    // payload.
    case K::Theme: return fmt::format("{}({})", name, debug_text::quoted(action.text, debug_text::Escapes::quote_and_backslash));
    case K::StartQueue:
    case K::StopQueue:
    case K::EditQueue:
    case K::ScheduleQueue:
    case K::DeleteQueue:
    case K::AddToQueue:
    case K::ToggleColumn:
    case K::InterfaceSize: return fmt::format("{}({})", name, action.position);
    case K::CategoryProps:
    case K::DeleteCategory:
    case K::Browse:
    case K::MoveToCategory: return fmt::format("{}({})", name, category_text(action.category));
    case K::DoubleClickOpen:
    case K::Batch:
    case K::RssFeeds: return fmt::format("{}({})", name, action.flag);
    case K::Export:
    // Doubled braces are fmt's escape for a literal brace: flag true gives "Export { vu2: true }".
    case K::Import: return fmt::format("{} {{ vu2: {} }}", name, action.flag);
    case K::DrawWith: return fmt::format("{}({})", name, renderer_name(action.renderer));
    case K::Language:
      // Some and None keep a missing language apart from an empty one, which shows as quotes with
      // nothing between.
      return action.language ? fmt::format("{}(Some({}))", name, debug_text::quoted(*action.language, debug_text::Escapes::quote_and_backslash))
                             : fmt::format("{}(None)", name);
    case K::Arrange:
      return action.column ? fmt::format("{}(Some({}))", name, *action.column) : fmt::format("{}(None)", name);
    default: return std::string(name);
  }
}

}  // namespace app
