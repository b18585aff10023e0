// The main window's menus as built from the App: entries, enabled and checked states, key hints and
// the actions they stand for; the actions' key hints; the menu bar's layout and access keys.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "ui/menu/access_key.h"
#include "ui/renderer/markers.h"
#include "ui/renderer/start_loop.h"
#include "windows/menus/key_hints.h"
#include "windows/menus/main_menus.h"
#include "windows/menus/menubar.h"

namespace {

using app::Action;
using app::ActionKind;
using chrome::MenuRow;
using chrome::RowKind;

// Compares the label as stored, "&" marks included, and doesn't look into submenus. The pointer
// goes into `rows`, so a test that keeps it must keep the menu too; on a temporary menu it holds
// until the end of the statement.
const MenuRow* row_named(const std::vector<MenuRow>& rows, std::string_view label) {
  for (const MenuRow& r : rows) {
    if (r.label == label) return &r;
  }
  return nullptr;
}

// The ".zip" name is what lets the row menu test expect "Extract" to be enabled. Fields not set
// here keep their defaults, and the tests count on the category being General.
app::ListEntry entry(std::uint64_t id, store::DownloadStatus status) {
  app::ListEntry e;
  e.item.id = id;
  e.item.status = status;
  e.item.file_name = "file" + std::to_string(id) + ".zip";
  return e;
}

TEST(MenuKeyHints, CommandsWithKeys) {
  struct Case {
    Action action;
    std::optional<std::string_view> hint;
  };
  // The size entries differ in position alone: 100 has a key and 125 has none, so the hint must
  // depend on the action's data and not just its kind.
  const Case cases[] = {
      {{.kind = ActionKind::AddUrl}, "Ctrl+N"},        {{.kind = ActionKind::Remove}, "Delete"},
      {{.kind = ActionKind::RemoveWithFiles}, "Shift+Delete"}, {{.kind = ActionKind::MoveRename}, "Ctrl+M"},
      {{.kind = ActionKind::InterfaceSize, .position = 100}, "Ctrl+0"},
      {{.kind = ActionKind::InterfaceSize, .position = 125}, std::nullopt},
      {{.kind = ActionKind::Open}, "Enter"},           {{.kind = ActionKind::Properties}, "Alt+Enter"},
      {{.kind = ActionKind::Find}, "Ctrl+F"},          {{.kind = ActionKind::FindNext}, "F3"},
      {{.kind = ActionKind::SelectAll}, "Ctrl+A"},     {{.kind = ActionKind::Exit}, std::nullopt},
      {{.kind = ActionKind::None}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(menus::shortcut_hint(c.action), c.hint) << app::action_name(c.action.kind);
}

TEST(MainMenus, EntriesActionsAndHints) {
  app::App app;
  // `rows` is the size of the whole menu, separators included, so adding a row to a menu means
  // changing each case of that menu.
  struct Case {
    std::size_t menu;
    std::size_t rows;
    const char* label;
    ActionKind kind;
    const char* hint;
  };
  // Menu 9 is out of range and must give the same 14 rows as menu 4, since any index past 3 stands
  // for "&Help".
  const Case cases[] = {
      {0, 17, "&Add new download", ActionKind::AddUrl, "Ctrl+N"},
      {0, 17, "&Exit", ActionKind::Exit, ""},
      {1, 5, "Remove with &files", ActionKind::RemoveWithFiles, "Shift+Delete"},
      {2, 16, "Find (Ctrl-F)", ActionKind::Find, "Ctrl+F"},
      {2, 16, "Find Next (F3)", ActionKind::FindNext, "F3"},
      {2, 16, "Select &all", ActionKind::SelectAll, "Ctrl+A"},
      {3, 13, "&Language...", ActionKind::ChooseLanguage, ""},
      {4, 14, "&Keyboard shortcuts", ActionKind::Shortcuts, ""},
      {9, 14, "Support &ZARO", ActionKind::Support, ""},
  };
  for (const Case& c : cases) {
    const menus::BuiltMenu menu = menus::menu_bar_menu(app, c.menu);
    EXPECT_EQ(menu.rows.size(), c.rows) << c.menu;
    const MenuRow* r = row_named(menu.rows, c.label);
    // An assertion that ends the test, because the next lines read through the pointer.
    ASSERT_TRUE(r) << c.label;
    // A row's value is an index into the actions of the menu it came from, so the lookup must use
    // that same menu.
    EXPECT_EQ(menu.action(r->value).kind, c.kind) << c.label;
    EXPECT_EQ(r->hint, c.hint) << c.label;
  }
  // Submenus carry their actions too.
  const menus::BuiltMenu tasks = menus::menu_bar_menu(app, 0);
  // The values of submenu rows index the top menu's actions, not a list of their own, which is why
  // `tasks` resolves them.
  const MenuRow* exported = row_named(tasks.rows, "E&xport");
  ASSERT_TRUE(exported && exported->kind == RowKind::submenu && exported->children.size() == 2);
  // Both rows have the same kind and are told apart by `flag`: true for the first, false for the
  // second.
  EXPECT_EQ(tasks.action(exported->children[0].value), (Action{.kind = ActionKind::Export, .flag = true}));
  EXPECT_EQ(tasks.action(exported->children[1].value), (Action{.kind = ActionKind::Export, .flag = false}));
  // A value past the end must answer None and not read outside the list.
  EXPECT_EQ(tasks.action(999).kind, ActionKind::None);
}

TEST(MainMenus, EnabledAndCheckedFollowTheApp) {
  app::App app;
  // Nothing selected: every File entry is disabled; nothing runs, nothing is complete.
  for (const MenuRow& r : menus::menu_bar_menu(app, 1).rows) EXPECT_FALSE(r.enabled) << r.label;
  EXPECT_FALSE(row_named(menus::menu_bar_menu(app, 2).rows, "&Delete All Completed")->enabled);
  EXPECT_FALSE(row_named(menus::menu_bar_menu(app, 2).rows, "Select &all")->enabled) << "a view that shows nothing";

  // One stopped and one complete download, with the stopped one selected, so that entries which
  // follow the selection can be told from those which follow the whole list.
  app.items.push_back(entry(1, store::DownloadStatus::stopped));
  app.items.push_back(entry(2, store::DownloadStatus::complete));
  app.selection = {1};
  const auto file = menus::menu_bar_menu(app, 1).rows;
  // The selected download isn't running, so there is nothing to stop.
  EXPECT_FALSE(row_named(file, "&Stop Download")->enabled);
  EXPECT_TRUE(row_named(file, "&Remove")->enabled);
  EXPECT_TRUE(row_named(file, "&Download Now")->enabled) << "a stopped download resumes";
  EXPECT_TRUE(row_named(file, "R&edownload")->enabled);
  // Download 2 is complete but not selected; the entry must look at the whole list.
  EXPECT_TRUE(row_named(menus::menu_bar_menu(app, 2).rows, "&Delete All Completed")->enabled);

  app.settings.drop_target = true;
  EXPECT_TRUE(row_named(menus::menu_bar_menu(app, 0).rows, "Show &drop target")->checked);
  app.show_categories = false;
  EXPECT_TRUE(row_named(menus::menu_bar_menu(app, 3).rows, "Show &categories"));

  // The interface size nearest the zoom is checked.
  app.zoom = 1.3f;
  // Zoom 1.3 is 130 percent and matches no size exactly. The menu is kept in a variable because
  // the pointers below go into its rows.
  const auto view = menus::menu_bar_menu(app, 3);
  const MenuRow* sizes = row_named(view.rows, "&Interface size");
  ASSERT_TRUE(sizes && sizes->children.size() == 5);
  // Checks all five rows, so a second checked size would fail as well.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(sizes->children[i].checked, i == 1) << i;
  EXPECT_EQ(sizes->children[0].hint, "Ctrl+0") << "only 100 % has its key";
  const MenuRow* arrange = row_named(view.rows, "Arrange files");
  ASSERT_TRUE(arrange && arrange->children.size() == 12);
  EXPECT_TRUE(arrange->children[0].checked) << "not sorted: the order of addition";
  // The last of the twelve rows is disabled while the list is unsorted.
  EXPECT_FALSE(arrange->children[11].enabled);
  const MenuRow* draw = row_named(view.rows, "Draw with");
  ASSERT_TRUE(draw && draw->children.size() == 2);
  EXPECT_TRUE(draw->children[1].checked) << "no renderer chosen: OpenGL";
}

// "Draw with" tells why the checked choice is not what draws: the next start applies it, or the
// SDL renderer failed here, and how.
TEST(MainMenus, DrawWithTellsWhyTheChoiceIsNotWhatDraws) {
  using renderer::DrawFailure;
  using Notes = std::vector<std::string_view>;
  // While the SDL renderer isn't chosen, a recorded failure of it is beside the point: `none` and
  // `lost_twice` give the same single note.
  EXPECT_EQ(menus::draw_with_notes(false, DrawFailure::none), Notes{"Applies the next time ZARO starts"});
  EXPECT_EQ(menus::draw_with_notes(false, DrawFailure::lost_twice), Notes{"Applies the next time ZARO starts"});
  // Chosen and not failed: it simply hasn't been started yet.
  EXPECT_EQ(menus::draw_with_notes(true, DrawFailure::none), Notes{"Applies the next time ZARO starts"});
  struct Case {
    DrawFailure failure;
    const char* reason;
  } const cases[] = {{DrawFailure::no_first_frame, "Its first frame didn't show within 10 seconds"},
                     {DrawFailure::ended_early, "Its last start ended before its first frame"},
                     {DrawFailure::lost_twice, "The graphics card was lost twice in 10 minutes"},
                     {DrawFailure::other, "It couldn't start: the log says why"},
                     {DrawFailure::no_adapter, "No graphics card here has a driver for it"}};
  for (const Case& c : cases) {
    // A failure gives two notes in this order, first that OpenGL draws instead, then the reason.
    EXPECT_EQ(menus::draw_with_notes(true, c.failure), (Notes{"SDL renderer didn't start here: OpenGL draws", c.reason}));
  }

  // OpenGL draws this process's window.
  renderer::report_drawing("OpenGL", renderer::kOpenGl, "a test");
  app::App app;
  // Builds the menu anew on each call, so it sees the settings changed in between. It returns a
  // copy of the rows, as the menu itself is gone when the call ends.
  const auto draw_rows = [&] { return row_named(menus::menu_bar_menu(app, 3).rows, "Draw with")->children; };
  EXPECT_EQ(draw_rows().size(), 2u) << "OpenGL chosen and drawing: nothing to tell";
  // The setting behind the first row of "Draw with", as the check on rows[0] below shows.
  app.settings.renderer = settings::Api::direct3d;
  renderer::set_failure_kind(DrawFailure::no_first_frame);
  const auto rows = draw_rows();
  // Two choices, a separator and two notes. Asserted first because the lines below index up to 4.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_TRUE(rows[0].checked);
  EXPECT_EQ(rows[2].kind, RowKind::separator);
  EXPECT_EQ(rows[3].label, "SDL renderer didn't start here: OpenGL draws");
  // Notes inform and can't be chosen.
  EXPECT_FALSE(rows[3].enabled);
  EXPECT_EQ(rows[4].label, "Its first frame didn't show within 10 seconds");
  // The failure kind outlives this test's App, so it is put back for the tests that run after it
  // in the same process.
  renderer::set_failure_kind(DrawFailure::none);
}

// The user's theme files follow the built-in themes under their names, "&" doubled.
TEST(MainMenus, ThemeMenuListsTheUserThemeFiles) {
  // The process id keeps test runs at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("menus-themes-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "themes");
  // Three cases: a theme with a name of its own, one without that is listed by its file name
  // "plain", and a text file that must not be listed at all.
  std::ofstream(dir / "themes" / "sun.toml") << "name = \"Sun & Sea\"\n";
  std::ofstream(dir / "themes" / "plain.json") << "{}";
  std::ofstream(dir / "themes" / "notes.txt") << "";
  // Both variables must be set before the menu is built. The second points at a folder that isn't
  // created, so pywal colours of the machine running the test can't add a row to the exact list
  // below.
  setenv("VORQ_DATA_DIR", dir.c_str(), 1);
  setenv("PYWAL_CACHE_DIR", (dir / "nowal").c_str(), 1);
  app::App app;
  // The setting holds the file's name without its extension, not the "Sun & Sea" it is shown
  // under.
  app.settings.theme = "sun";
  const auto view = menus::menu_bar_menu(app, 3);
  const MenuRow* theme = row_named(view.rows, "Theme");
  ASSERT_TRUE(theme);
  std::vector<std::string> labels;
  for (const MenuRow& r : theme->children) labels.push_back(r.kind == RowKind::separator ? "-" : r.label);
  // The whole list is compared, so order and separators count. The "&" of the theme's name comes
  // out doubled, as a single one would mark an access key.
  EXPECT_EQ(labels, (std::vector<std::string>{"Classic", "Native", "High contrast", "-", "Metro", "Adwaita", "Breeze",
                                              "Luna", "Aero", "Aqua", "-", "plain", "Sun && Sea", "-",
                                              "Add a theme file…", "Open themes folder"}));
  // Separators take an index too: 3 and 10 are separators and 11 is "plain", so the selected theme
  // is row 12.
  EXPECT_TRUE(theme->children[12].checked);
  EXPECT_EQ(theme->children[12].kind, RowKind::radio);
  EXPECT_EQ(view.action(theme->children[12].value).text, "sun");
  // The environment belongs to the whole process, and later tests must not find the removed folder
  // through it.
  unsetenv("VORQ_DATA_DIR");
  unsetenv("PYWAL_CACHE_DIR");
  std::filesystem::remove_all(dir);
}

// The other context menus of the main window: the list header's, the list's where no row was hit
// and the drop target's.
TEST(MainMenus, HeaderListAndDropTargetMenus) {
  bool visible[12];
  std::fill(std::begin(visible), std::end(visible), true);
  // Column 4 is the one hidden, so its row must be unchecked while its neighbour 5 stays checked.
  visible[4] = false;
  const auto header = menus::column_header_menu(visible, false);
  // Twelve columns, a separator, clearing the filters and resetting the columns: 12 + 1 + 2 = 15.
  ASSERT_EQ(header.rows.size(), 15u);
  EXPECT_EQ(header.rows[0].label, "File Name");
  EXPECT_FALSE(header.rows[0].enabled) << "the file name always shows";
  EXPECT_EQ(header.rows[1].label, "Queue");
  EXPECT_FALSE(header.rows[4].checked);
  EXPECT_TRUE(header.rows[5].checked);
  EXPECT_EQ(header.action(header.rows[4].value).kind, ActionKind::ToggleColumn);
  // The action carries the column's number, which here equals the row's index because the columns
  // come first.
  EXPECT_EQ(header.action(header.rows[4].value).position, 4u);
  EXPECT_EQ(header.rows[12].kind, RowKind::separator);
  EXPECT_FALSE(header.rows[13].enabled) << "no filter to clear";
  EXPECT_TRUE(menus::column_header_menu(visible, true).rows[13].enabled);
  EXPECT_EQ(header.action(header.rows[14].value).kind, ActionKind::ResetColumns);

  app::App app;
  auto list = menus::list_menu(app, false);
  std::vector<std::string> labels;
  for (const MenuRow& r : list.rows) labels.push_back(r.kind == RowKind::separator ? "-" : r.label);
  // With an empty list the rows are all present; entries that can't be used are disabled, not left
  // out.
  EXPECT_EQ(labels, (std::vector<std::string>{"&Add new download...", "-", "Select &all", "Arrange files",
                                              "Clear all &filters", "-", "&Delete All Completed"}));
  EXPECT_FALSE(list.rows[2].enabled) << "nothing to select";
  EXPECT_FALSE(list.rows[6].enabled) << "nothing complete";
  app.items.push_back(entry(1, store::DownloadStatus::complete));
  // Built again, as a built menu doesn't follow later changes of the App. The new download enables
  // rows 2 and 6, the filter flag row 4.
  list = menus::list_menu(app, true);
  EXPECT_TRUE(list.rows[2].enabled);
  EXPECT_TRUE(list.rows[4].enabled);
  EXPECT_TRUE(list.rows[6].enabled);
  EXPECT_EQ(list.action(list.rows[6].value).kind, ActionKind::DeleteCompleted);

  const auto drop = menus::drop_target_menu();
  ASSERT_EQ(drop.rows.size(), 4u);
  EXPECT_EQ(drop.action(drop.rows[0].value).kind, ActionKind::ShowMain);
  EXPECT_EQ(drop.action(drop.rows[1].value).kind, ActionKind::AddUrl);
  EXPECT_EQ(drop.action(drop.rows[3].value).kind, ActionKind::ToggleDropTarget);
}

TEST(MainMenus, RowMenuOfADownload) {
  app::App app;
  app.items.push_back(entry(1, store::DownloadStatus::complete));
  app.items.push_back(entry(2, store::DownloadStatus::stopped));
  // The selection holds download 2 while the menu is asked for download 1; the two have opposite
  // states, so the enabled entries show which one was taken as the target.
  app.selection = {2};
  // The right-clicked row outside the selection is the one target.
  const menus::BuiltMenu menu = menus::row_menu(app, 1);
  EXPECT_EQ(menu.rows.size(), 25u);
  EXPECT_TRUE(row_named(menu.rows, "Open")->enabled);
  EXPECT_EQ(row_named(menu.rows, "Open")->hint, "Enter");
  EXPECT_EQ(row_named(menu.rows, "Properties")->hint, "Alt+Enter");
  EXPECT_EQ(row_named(menu.rows, "Move/Rename (Ctrl-M)")->hint, "Ctrl+M");
  EXPECT_TRUE(row_named(menu.rows, "Extract")->enabled) << "a complete archive";
  // Would be enabled if the selected, stopped download 2 were the target.
  EXPECT_FALSE(row_named(menu.rows, "Resume Download")->enabled);
  EXPECT_FALSE(row_named(menu.rows, "Torrent")) << "only a torrent has that submenu";
  // Move to category: General and the built-in ones the tree lists, the download's own checked.
  const MenuRow* categories = row_named(menu.rows, "Move to category");
  ASSERT_TRUE(categories);
  // Asserted before the rows are indexed; General is the first of the seven.
  ASSERT_EQ(categories->children.size(), 7u);
  EXPECT_EQ(categories->children[0].label, "General");
  EXPECT_TRUE(categories->children[0].checked) << "the download is in General";
  EXPECT_EQ(categories->children[3].label, "Music");
  EXPECT_FALSE(categories->children[3].checked);
  // The category travels in the action itself, so carrying it out doesn't depend on the row's
  // position or translated label.
  EXPECT_EQ(menu.action(categories->children[3].value),
            (Action{.kind = ActionKind::MoveToCategory, .category = settings::BuiltinCategory::music}));
  // Inside the selection the selection is the target.
  EXPECT_TRUE(row_named(menus::row_menu(app, 2).rows, "Resume Download")->enabled);
  // One the download limit holds back (no job: it waits for the limit) can be stopped.
  EXPECT_FALSE(row_named(menus::row_menu(app, 2).rows, "Stop Download")->enabled);
  // Download 2 is still stopped. It is the reached limit together with its place in `held_back`
  // that makes "Stop Download" available.
  app.limit_reached = true;
  app.held_back = {2};
  EXPECT_TRUE(row_named(menus::row_menu(app, 2).rows, "Stop Download")->enabled);
}

TEST(Menubar, LayoutAsDesignedOrMeasured) {
  const std::vector<std::string_view> english(std::begin(menus::kMenubarTitles), std::end(menus::kMenubarTitles));
  const std::vector<std::string> same(english.begin(), english.end());
  // Both measures give 6 per byte, so the expected widths don't depend on a font or on which of
  // the two the layout uses.
  const chrome::LabelWidths widths{[](std::string_view t) { return 6.0f * float(t.size()); },
                                   [](std::string_view t) { return 6.0f * float(t.size()); }};
  const auto designed = chrome::menubar_layout(english, same, widths);
  // Left edge, width and label edge of each cell; the fake measure would give other widths, so
  // these can't come from measuring.
  const float cells[][3] = {{0, 42, 7}, {42, 32, 49}, {74, 73, 81}, {147, 39, 154}, {186, 39, 193}};
  ASSERT_EQ(designed.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(designed[i], (chrome::MenubarTitle{same[i], cells[i][0], cells[i][1], cells[i][2]})) << i;
  }
  // One title translated: every cell is its label + 14, the label 7 into it.
  std::vector<std::string> translated = same;
  // By hand: the first two cells are 5 * 6 + 14 = 44 and 4 * 6 + 14 = 38, so this one starts at
  // 82. It is 16 * 6 + 14 = 110 wide, which puts the next at 192 and that one's label at 199.
  translated[2] = "&Longer downloads";
  const auto measured = chrome::menubar_layout(english, translated, widths);
  // "&Tasks" isn't translated and still changes from 42 to 44, as one translated title moves the
  // whole bar to measured cells.
  EXPECT_EQ(measured[0], (chrome::MenubarTitle{"&Tasks", 0, 5 * 6 + 14, 7}));
  EXPECT_EQ(measured[2].width, 16 * 6 + 14);
  EXPECT_EQ(measured[3].x, measured[2].x + measured[2].width);
  EXPECT_EQ(measured[3].text_x, measured[3].x + 7);
}

TEST(Menubar, TitleAccessKeys) {
  // The key comes back in lower case, whatever the case in the title.
  EXPECT_EQ(chrome::access_key_char("&Tasks"), "t");
  EXPECT_EQ(chrome::access_key_char("Do&wnloads"), "w");
  EXPECT_EQ(chrome::access_key_char("Ansicht"), "a") << "no mark: the first character";
  // The key is a whole character, here two bytes in UTF-8, and not the single byte after the mark.
  EXPECT_EQ(chrome::access_key_char("م&لف"), "ل");
  // An empty title has no first character to fall back on, so it has no key.
  EXPECT_EQ(chrome::access_key_char(""), "");
}

}  // namespace
