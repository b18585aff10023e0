// The add-torrent window over a listed torrent on a private X server, in English and in Arabic
// with sample translations: the texts are translated, the window is laid out right to left in
// Arabic (the box's label right of the box, the tree's check marks right of the names), a file
// unticked changes the summary; screenshots light and dark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fmt/format.h>
#include <memory>
#include <string>
#include <vector>

#include "app/adding/file_info_ops.h"
#include "app/slots/window_slots.h"
#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "app/torrent/add_torrent_form.h"
#include "app/torrent/torrent_file_tree.h"
#include "app/torrent/torrent_read.h"
#include "torrent/listing_progress.h"
#include "ui/window/zoom.h"
#include "i18n/catalogue.h"
#include "i18n/placeholders.h"
#include "testing/painted_order.h"
#include "testing/framed.h"
#include "testing/app_host.h"
#include "testing/hand.h"
#include "testing/openbox.h"
#include "testing/ui_driver.h"
#include "testing/window_test.h"
#include "windows/torrent/tests/sample_languages.h"
#include "ui/tests/x_window_test.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "windows/torrent/add_torrent_window.h"

namespace add_torrent_test {

using namespace fixture::ui_names;
using fixture::AppHost;
using Host = fixture::WindowScript<app::App>;

using fixture::use_language;

class AddTorrentWindowHost : public zdtest::XWindowTest<> {
 protected:
  AddTorrentWindowHost() : XWindowTest("add-torrent-window", true) {}
  void SetUp() override {
    XWindowTest::SetUp();
    use_language("en");
  }
  void TearDown() override {
    use_language("en");
    XWindowTest::TearDown();
  }
};

// The window as a finished look-up of `listed` leaves it, with `folder` chosen.
std::shared_ptr<torrents::AddTorrentForm> form_of(torrent::ListedTorrent listed, const fs::path& folder) {
  auto form = std::make_shared<torrents::AddTorrentForm>();
  form->address = "/home/user/" + listed.name + ".torrent";
  form->folder = folder.string();
  form->folder_chosen = true;
  form->tree = torrents::TorrentFileTree::build(listed);
  form->listing = std::move(listed);
  return form;
}

// A folder of photos with a sub-folder and a note.
std::shared_ptr<torrents::AddTorrentForm> listed_form(const fs::path& folder) {
  return form_of({.name = "Holiday photos",
                  .info_hash = std::string(40, 'c'),
                  .files = {{"day one/IMG_0001.jpg", 300'000}, {"day one/IMG_0002.jpg", 280'000}, {"notes.txt", 1'000}}},
                 folder);
}

class AddTorrentWindowHostLooks : public AddTorrentWindowHost, public testing::WithParamInterface<fixture::WindowLook> {};

TEST_P(AddTorrentWindowHostLooks, TranslatedAndMirrored) {
  const std::string language = GetParam().language;
  const std::string tag = GetParam().name();
  app::App app;
  const auto ran = fixture::run_scripted_window([&] { torrentdlg::run_add_torrent_window(app); }, [&](fixture::ScriptedFrame& ui) {
    Host host{ui, app};
    UiDriver driver;
    host.on_ui([&] {
      host.app.slots->torrent_add_dialog = app::TorrentAddWindow{.form = listed_form(dir_ / "Downloads" / "Torrents")};
    });
    const auto w = driver.wait_for_window(host.tr("Add torrent"));
    ASSERT_TRUE(w);
    const auto summary = [&](std::uint64_t files, std::uint64_t size) {
      return host.on_ui([&] {
        const std::string count = intl::fill_placeholders(
            i18n::catalogue().translate_plural(i18n::current_language(), files, "{n} file", "{n} files"),
            {{"n", i18n::format_integer(files)}});
        return intl::fill_placeholders(i18n::tr("Selected: {files}, {size}"),
                                       {{"files", count}, {"size", i18n::format_size(size)}});
      });
    };
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, summary(3, 581'000)));

    // Unticking the note leaves the two photos; the top folder is then partly chosen.
    ASSERT_TRUE(fixture::press_node(driver, *w, NodeRole::check_box, "notes.txt"));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::text, summary(2, 580'000)));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, "Holiday photos",
                                     [](const UiNode& n) { return !n.checked.value_or(true); }));

    // Right to left in Arabic: the address box left of its label's side, the boxes' marks
    // right of the names, the default button at the left end of the row.
    const auto edit = driver.wait_for_node(*w, NodeRole::edit, host.tr("Torrent"));
    const auto look = driver.wait_for_node(*w, NodeRole::button, host.tr("Look up"));
    const auto now = driver.wait_for_node(*w, NodeRole::button, host.tr("Download Now"));
    const auto cancel = driver.wait_for_node(*w, NodeRole::button, host.tr("Cancel"));
    ASSERT_TRUE(edit && look && now && cancel);
    const bool rtl = language == "ar";
    EXPECT_EQ(look->rect.x < edit->rect.x, rtl) << "Look up sits after the address box";
    EXPECT_EQ(cancel->rect.x < now->rect.x, rtl) << "Cancel ends the row of buttons";
    EXPECT_TRUE(now->is_default);

    EXPECT_TRUE(fixture::Screenshots(ZD_TORRENT_ARTEFACTS).take(driver, *w, "add-torrent-host-" + tag + ".png"));

    ASSERT_TRUE(driver.press(*w, *cancel));
    ASSERT_TRUE(fixture::wait_until([&] { return !host.on_ui([&] { return host.app.slots->torrent_add_dialog.has_value(); }); }, 20s));
  }, GetParam(), {.position = {100, 80}});
  ASSERT_TRUE(ran) << ran.error();
}

INSTANTIATE_TEST_SUITE_P(Looks, AddTorrentWindowHostLooks, testing::ValuesIn(fixture::looks({"en", "ar"})), fixture::look_name);

// The tree by hand, under a window manager that gives the window the keyboard as on a desktop.
class AddTorrentTreeKeys : public fixture::Framed<AddTorrentWindowHost> {
 protected:
};

std::optional<UiNode> by_author(UiDriver& driver, const UiWindow& w, std::string_view author,
                                const std::function<bool(const UiNode&)>& holds = {}) {
  std::optional<UiNode> found;
  fixture::wait_until([&] {
    for (const UiNode& n : driver.nodes(w))
      if (n.author_id == author && (!holds || holds(n))) found = n;
    return found.has_value();
  }, 30s);
  return found;
}

// A look-up that found no one after half a minute shows its hint under the counts: wrapped inside
// the list and laid out from the list's reading side, so in Arabic its lines end 24 pt from the
// list's right edge as in English they start 24 pt from its left (the middle line's centre is the
// list's).
class AddTorrentHintSide : public AddTorrentWindowHost, public testing::WithParamInterface<std::string> {};

TEST_P(AddTorrentHintSide, TheHintStartsAtTheListsReadingSide) {
  const std::string language = GetParam();
  app::App app;
  const auto ran = fixture::run_scripted_window([&] { torrentdlg::run_add_torrent_window(app); }, [&](fixture::ScriptedFrame& ui) {
    Host host{ui, app};
    UiDriver driver;
    host.on_ui([&] {
      auto form = std::make_shared<torrents::AddTorrentForm>();
      form->address = "magnet:?xt=urn:btih:" + std::string(40, 'c');
      form->is_magnet = true;
      form->read_slot = std::make_shared<torrents::ReadSlot>();
      form->progress = std::make_shared<torrent::ListingRecord>();
      form->progress->dht = true;
      form->progress->dht_nodes = 5;
      form->lookup_started = host.app.clocks.steady() - std::chrono::seconds(40);
      host.app.slots->torrent_add_dialog = app::TorrentAddWindow{.form = std::move(form)};
    });
    const auto w = driver.wait_for_window(host.tr("Add torrent"));
    ASSERT_TRUE(w);
    const std::string hint_text = host.tr(
        "No peers yet. Few people may share this torrent, or a firewall, a VPN or the network may be blocking BitTorrent.");
    const auto hint = driver.wait_for_node(*w, NodeRole::text, hint_text);
    const auto middle = driver.wait_for_node(*w, NodeRole::text, host.tr("Looking for peers..."));
    ASSERT_TRUE(hint && middle);
    const float centre = static_cast<float>(middle->rect.x) + static_cast<float>(middle->rect.width) / 2;
    const float scale = host.on_ui([] { return window::points_to_pixels(1); });
    const float side = (300 - 36) * scale;  // the hint's side from the list's middle
    const float start = language == "en" ? static_cast<float>(hint->rect.x)
                                         : static_cast<float>(hint->rect.x + hint->rect.width);
    EXPECT_NEAR(std::abs(start - centre), side, 2 * scale)
        << "hint " << hint->rect.x << "+" << hint->rect.width << ", middle " << centre;
    EXPECT_EQ(start > centre, language != "en");
    EXPECT_TRUE(fixture::Screenshots(ZD_TORRENT_ARTEFACTS).take(driver, *w, "add-torrent-hint-" + language + ".png"));
    host.on_ui([&] { host.app.slots->torrent_add_dialog.reset(); });
  }, fixture::WindowLook{.language = language}, {.position = {100, 80}});
  ASSERT_TRUE(ran) << ran.error();
}

INSTANTIATE_TEST_SUITE_P(Languages, AddTorrentHintSide, testing::Values("en", "ar"));

// A file of the tree reads as the download list shows it: its words, then its extension, from
// left to right in either direction (read from the painted text's shaped glyphs).
class AddTorrentFileNames : public AddTorrentWindowHost, public testing::WithParamInterface<std::string> {};

TEST_P(AddTorrentFileNames, AFileNameReadsLeftToRight) {
  const std::string language = GetParam();
  app::App app;
  const auto ran = fixture::run_scripted_window([&] { torrentdlg::run_add_torrent_window(app); }, [&](fixture::ScriptedFrame& ui) {
    Host host{ui, app};
    UiDriver driver;
    host.on_ui([&] {
      host.app.slots->torrent_add_dialog = app::TorrentAddWindow{
          .form = form_of({.name = "Reports", .info_hash = std::string(40, 'd'),
                           .files = {{"تقرير سنوي.pdf", 300'000}, {"notes.txt", 1'000}}},
                          dir_ / "Downloads")};
    });
    const auto w = driver.wait_for_window(host.tr("Add torrent"));
    ASSERT_TRUE(w);
    const auto row = fixture::wait_for_node_starting(driver, *w, NodeRole::tree_row, "تقرير سنوي.pdf", 20s);
    ASSERT_TRUE(row);
    const bool rtl = language == "ar";
    EXPECT_TRUE(fixture::painted_left_of(row->text, rtl, "تق", "pdf"))
        << "the name's words, then its extension, left to right";
    host.on_ui([&] { host.app.slots->torrent_add_dialog.reset(); });
  }, fixture::WindowLook{.language = language}, {.position = {100, 80}});
  ASSERT_TRUE(ran) << ran.error();
}

INSTANTIATE_TEST_SUITE_P(Languages, AddTorrentFileNames, testing::Values("en", "ar"));

// A tree of more files than it shows scrolls: its bar stands at the rows' end, right of them in
// English and left of them in Arabic, as the row lists' bars do.
class AddTorrentTreeBar : public AddTorrentWindowHost, public testing::WithParamInterface<std::string> {};

TEST_P(AddTorrentTreeBar, TheBarStandsAtTheRowsEnd) {
  const std::string language = GetParam();
  app::App app;
  const auto ran = fixture::run_scripted_window([&] { torrentdlg::run_add_torrent_window(app); }, [&](fixture::ScriptedFrame& ui) {
    Host host{ui, app};
    UiDriver driver;
    host.on_ui([&] {
      torrent::ListedTorrent listed{.name = "Scans", .info_hash = std::string(40, 'd')};
      for (int i = 1; i <= 40; ++i) listed.files.push_back({fmt::format("page {:02}.png", i), 10'000});
      host.app.slots->torrent_add_dialog = app::TorrentAddWindow{.form = form_of(std::move(listed), dir_ / "Downloads")};
    });
    const auto w = driver.wait_for_window(host.tr("Add torrent"));
    ASSERT_TRUE(w);
    const auto tree = by_author(driver, *w, "torrent-tree");
    ASSERT_TRUE(tree);
    std::optional<UiNode> bar;
    ASSERT_TRUE(fixture::wait_until([&] {
      for (const UiNode& n : driver.nodes(*w)) {
        const bool beside = n.rect.y + n.rect.height > tree->rect.y && n.rect.y < tree->rect.y + tree->rect.height;
        if (n.role == NodeRole::scroll_bar && beside) bar = n;
      }
      return bar.has_value();
    })) << "the tree has no scroll bar";
    const float tree_left = tree->rect.x, tree_right = tree->rect.x + tree->rect.width;
    const float bar_left = bar->rect.x, bar_right = bar->rect.x + bar->rect.width;
    if (language == "ar") {
      EXPECT_LE(bar_right, tree_left + 1) << "bar " << bar_left << ".." << bar_right << ", rows " << tree_left << ".." << tree_right;
    } else {
      EXPECT_GE(bar_left, tree_right - 1) << "bar " << bar_left << ".." << bar_right << ", rows " << tree_left << ".." << tree_right;
    }
    EXPECT_TRUE(fixture::Screenshots(ZD_TORRENT_ARTEFACTS).take(driver, *w, "add-torrent-bar-" + language + ".png"));
    host.on_ui([&] { host.app.slots->torrent_add_dialog.reset(); });
  }, fixture::WindowLook{.language = language}, {.position = {100, 80}});
  ASSERT_TRUE(ran) << ran.error();
}

INSTANTIATE_TEST_SUITE_P(Languages, AddTorrentTreeBar, testing::Values("en", "ar"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// After a click on a row the tree takes the keys: Space unticks the row's file (the files the
// window hands on change), Up, Home, End and the page keys move, Left closes an open folder and
// Right opens it again, typed letters select the row that begins with them; an assistive tool
// opens and closes a folder through its arrow.
TEST_F(AddTorrentTreeKeys, TheTreeAnswersTheKeyboardAfterAClickOnARow) {
  fixture::run_app_host([](app::App& a) { torrentdlg::run_add_torrent_window(a); }, [&](AppHost& host) {
    UiDriver driver;
    host.on_ui([&] { host.app.slots->torrent_add_dialog = app::TorrentAddWindow{.form = listed_form(dir_ / "Downloads" / "Torrents")}; });
    const auto w = driver.wait_for_window("Add torrent");
    ASSERT_TRUE(w);
    // Rows: 0 the torrent, 1 "day one", 2 and 3 its photos, 4 the note.
    const auto node_of = [&](std::string_view name) {
      return host.on_ui([&] {
        const auto& nodes = host.app.slots->torrent_add_dialog->form->tree.nodes;
        for (std::size_t n = 0; n < nodes.size(); ++n)
          if (nodes[n].name == name) return n;
        return nodes.size();
      });
    };
    const auto row = [&](std::string_view name) { return fmt::format("torrent-row-{}", node_of(name)); };
    const auto selected = [&](std::string_view name) {
      return by_author(driver, *w, row(name), [](const UiNode& n) { return n.selected == true && n.focused; });
    };
    const auto chosen = [&] { return host.on_ui([&] { return host.app.slots->torrent_add_dialog->form->tree.chosen_count(); }); };
    const auto note = by_author(driver, *w, row("notes.txt"));
    ASSERT_TRUE(note);
    // The size as the other windows give one: two spaces before its unit.
    EXPECT_EQ(note->name, "notes.txt, " + host.on_ui([] { return app::grouped_size_text(1'000); }));
    const auto still = driver.wait_until_still(*w);
    ASSERT_TRUE(still);
    const UiWindow& placed = *still;
    fixture::Hand hand;
    hand.click_node(placed, *note);
    ASSERT_TRUE(selected("notes.txt")) << "a click selects the row and gives the tree the keyboard";
    ASSERT_EQ(chosen(), 3u);

    hand.key("space");
    EXPECT_TRUE(fixture::wait_until([&] { return chosen() == 2; }, 20s)) << "Space unticks the note";
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, "notes.txt", [](const UiNode& n) { return n.checked == false; }));

    hand.key("Up");
    EXPECT_TRUE(selected("IMG_0002.jpg"));
    hand.key("Up");
    hand.key("Up");
    ASSERT_TRUE(selected("day one"));
    hand.key("Right");  // open already: stays open
    hand.key("Left");
    EXPECT_TRUE(by_author(driver, *w, row("day one"), [](const UiNode& n) { return n.expanded == false; }));
    const std::string photo = row("IMG_0001.jpg");
    EXPECT_TRUE(fixture::wait_until([&] {
      return std::ranges::none_of(driver.nodes(*w), [&](const UiNode& n) { return n.author_id == photo; });
    }, 20s))
        << "the folder's photos are hidden";
    hand.key("Right");
    EXPECT_TRUE(by_author(driver, *w, row("day one"), [](const UiNode& n) { return n.expanded == true; }));
    EXPECT_TRUE(by_author(driver, *w, row("IMG_0001.jpg")));

    // The ends and the page keys, as in every list (they once did nothing in a tree of 900 files).
    hand.key("End");
    EXPECT_TRUE(selected("notes.txt")) << "End goes to the last row";
    hand.key("Home");
    EXPECT_TRUE(selected("Holiday photos")) << "Home goes to the first row";
    hand.key("Next");
    EXPECT_TRUE(selected("notes.txt")) << "Page Down goes to the last row shown";
    hand.key("Prior");
    EXPECT_TRUE(selected("Holiday photos")) << "Page Up goes to the first row shown";

    hand.type("not");
    EXPECT_TRUE(selected("notes.txt")) << "typed letters select by name";
    fs::create_directories(ZD_TORRENT_ARTEFACTS);
    EXPECT_TRUE(driver.screenshot(placed, fs::path(ZD_TORRENT_ARTEFACTS) / "add-torrent-tree-keys.png"));
    hand.key("space");
    EXPECT_TRUE(fixture::wait_until([&] { return chosen() == 3; }, 20s)) << "Space ticks the note again";

    // The arrow of "day one" answers an assistive tool's collapse and press.
    const std::string arrow = fmt::format("torrent-arrow-{}", node_of("day one"));
    const auto open_arrow = by_author(driver, *w, arrow, [](const UiNode& n) { return n.expanded == true; });
    ASSERT_TRUE(open_arrow);
    ASSERT_TRUE(driver.act(*w, *open_arrow, widgets::NodeAction::collapse));
    const auto shut = by_author(driver, *w, arrow, [](const UiNode& n) { return n.expanded == false; });
    ASSERT_TRUE(shut);
    ASSERT_TRUE(driver.press(*w, *shut));
    EXPECT_TRUE(by_author(driver, *w, arrow, [](const UiNode& n) { return n.expanded == true; }));
  });
}

// Download Now with a folder that is not there asks "Create folder" first: No goes back to the
// window with nothing made or added, Yes makes the folder and goes on; answered by hand.
TEST_F(AddTorrentTreeKeys, AMissingFolderIsAskedAboutBeforeTheTorrentIsAdded) {
  const fs::path missing = dir_ / "notyet" / "deeper";
  fixture::run_app_host([](app::App& a) { torrentdlg::run_add_torrent_window(a); }, [&](AppHost& host) {
    UiDriver driver;
    fixture::Hand hand;
    host.on_ui([&] { host.app.slots->torrent_add_dialog = app::TorrentAddWindow{.form = listed_form(missing)}; });
    for (const bool agree : {false, true}) {
      SCOPED_TRACE(agree ? "Yes" : "No");
      const auto w = driver.wait_for_window("Add torrent");
      ASSERT_TRUE(w);
      const auto placed = driver.wait_until_still(*w);
      const auto now = driver.wait_for_node(*w, NodeRole::button, "Download Now", [](const UiNode& n) { return n.enabled; });
      ASSERT_TRUE(placed && now);
      hand.click_node(*placed, *now);
      const auto ask = driver.wait_for_window("Create folder");
      ASSERT_TRUE(ask) << "no question about the folder";
      EXPECT_TRUE(host.on_ui([&] { return host.app.slots->torrent_add_dialog.has_value(); }));
      EXPECT_FALSE(fs::exists(missing)) << "made before the answer";
      if (!agree) {
        fs::create_directories(ZD_TORRENT_ARTEFACTS);
        EXPECT_TRUE(driver.screenshot(*ask, fs::path(ZD_TORRENT_ARTEFACTS) / "add-torrent-create-folder.png"));
      }
      const auto asked = driver.wait_until_still(*ask);
      const auto answer = driver.wait_for_node(*ask, NodeRole::button, agree ? "Yes" : "No");
      ASSERT_TRUE(asked && answer);
      hand.click_node(*asked, *answer);
      ASSERT_TRUE(fixture::wait_until([&] {
        return std::ranges::none_of(driver.windows(), [](const UiWindow& o) { return o.title == "Create folder"; });
      }, 20s));
      if (!agree) {
        EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Download Now")) << "No goes back to the window";
        EXPECT_TRUE(host.on_ui([&] { return host.app.slots->torrent_add_dialog.has_value(); }));
        EXPECT_FALSE(fs::exists(missing));
      }
    }
    // Yes goes on to add the torrent, which closes the window.
    EXPECT_TRUE(fixture::wait_until([&] { return host.on_ui([&] { return !host.app.slots->torrent_add_dialog.has_value(); }); }, 20s));
    EXPECT_TRUE(fs::is_directory(missing));
  });
}

}  // namespace add_torrent_test
