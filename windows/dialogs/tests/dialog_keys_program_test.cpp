// The dialogs of the real program under a person's keyboard, on a private X server with a window
// manager (Xvfb and openbox): each dialog opens with the focus on its first field or its default
// button; Tab and Shift+Tab, pressed as real keys from wherever the focus is, visit every tab stop
// once in the dialog's order and wrap; Enter and Escape give the answer each dialog's rules say,
// and never the one that deletes; Escape with a drop-down list open closes only the list; the
// "Download complete" windows of downloads that finish together open one at a time; a window
// minimised by itself leaves the main window on the screen; a quick run of clicks on a toolbar
// button leaves the keyboard with the window it opened. The test driver only reads the windows.
// Screenshots with the focus mark go to the artefacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/child_process.h"
#include "testing/list_file.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/program_test.h"
#include "testing/window_test.h"
#include "ui/tests/accessibility_bus.h"

namespace {

using namespace fixture::program_names;
using fixture::kMainTitle;
using fixture::wait_until;

// A control as the walk meets it.
struct Stop {
  NodeRole role;
  std::string name;
  bool operator==(const Stop&) const = default;
};

std::string shown(const std::optional<Stop>& s) {
  return s ? fmt::format("{} '{}'", widgets::role_name(s->role), s->name) : std::string("nothing");
}

Json stored_item(std::uint64_t id, const fs::path& file) {
  return fixture::stored_download({.id = id,
                                   .url = "http://127.0.0.1:9/" + file.filename().string(),
                                   .dest = file,
                                   .size = 10,
                                   .downloaded = 10,
                                   .status = "Complete"});
}

class DialogKeys : public fixture::FramedProgramTest {
 protected:
  DialogKeys() : FramedProgramTest("dialog-keys", ZD_PROGRAM) {}

  // The program with these downloads and the start dialog on, as a first start leaves it; its log
  // says where the keyboard went. It finds no web browser, whatever this computer has: the
  // extension window then shows the one row of a computer without one.
  // `without_helpers`: a PATH of the test's own, so that no yt-dlp or ffmpeg of the computer's is
  // found as the system's.
  void open(const Json& items = Json::array(), bool without_helpers = false) {
    write_list({{"show_start_dialog", true}}, items);
    const fs::path no_system_data = dir_ / "no-system-data";
    fs::create_directories(no_system_data);
    std::vector<std::string> env = {"VORQ_LOG=info,zarodownload::focus=debug", "XDG_DATA_DIRS=" + no_system_data.string()};
    if (without_helpers) {
      fs::create_directories(home_ / "path");
      env.push_back("PATH=" + (home_ / "path").string());
    }
    ASSERT_TRUE(start(env));
  }
  // A finished download of `address` into `file` (3,000 bytes of the pattern) in the list; its
  // address typed into Add URL and the duplicate question answered `choice` by a click, then Enter.
  void answer_the_duplicate_by_hand(const std::string& address, const fs::path& file, bool start_dialog,
                                    const std::string& choice) {
    fixture::write_pattern_file(file, 3000);
    write_list({{"show_start_dialog", start_dialog}, {"duplicate_action", 0}},
               Json::array({fixture::stored_download(
                   {.url = address, .dest = file, .size = 3000, .downloaded = 3000, .status = "Complete"})}));
    ASSERT_TRUE(start());
    ASSERT_TRUE(show("addurl", "Enter new address to download"));
    hand_->type(address);
    hand_->key("Return");
    const auto ask = active("Duplicate download link");
    ASSERT_TRUE(ask);
    const auto answer = node(*ask, NodeRole::radio_button, choice);
    ASSERT_TRUE(answer) << names(*ask);
    hand_->click_node(*ask, *answer);
    ASSERT_TRUE(driver().wait_for_node(*ask, NodeRole::radio_button, choice,
                                       [](const UiNode& n) { return n.checked == true; }));
    hand_->key("Return");
  }
  // The program with one download of `file` stopped 4 bytes in; its main window once it has the
  // keyboard.
  std::optional<UiWindow> open_with_stopped(const fs::path& file) {
    Json item = stored_item(1, file);
    item["status"] = "Stopped";
    item["downloaded"] = 4;
    open(Json::array({item}));
    return active(std::string(kMainTitle));
  }

  // A second start asks the running program for the screen, as a person's command would.
  std::optional<UiWindow> show(const std::string& screen, const std::string& title, bool part = false) {
    EXPECT_EQ(run_second({"-show", screen}), 0) << second_log();
    return active(title, part);
  }
  // The window of that title (or whose title holds `part`) once it has the keyboard focus.
  std::optional<UiWindow> active(const std::string& title, bool part = false) {
    std::optional<UiWindow> found;
    wait_until([&] {
      for (const UiWindow& w : driver().windows()) {
        const bool named = part ? w.title.find(title) != std::string::npos : w.title == title;
        if (named && w.active && w.frames > 2) found = w;
      }
      return found.has_value();
    });
    if (!found) ADD_FAILURE() << title << " never had the keyboard focus\n" << log();
    return found;
  }
  // The control that has the keyboard focus, as the window drew it last.
  std::optional<Stop> focused(const UiWindow& w) {
    for (const UiNode& n : driver().nodes(w))
      if (n.focused && n.role != NodeRole::text && n.role != NodeRole::other) return Stop{n.role, n.name};
    return std::nullopt;
  }
  // A real key that moves the focus, then the focus once it moved (or, when it never does, where
  // it stayed).
  std::optional<Stop> key_then_focus(const UiWindow& w, std::string_view chord) {
    const std::optional<Stop> before = focused(w);
    hand_->key(chord);
    std::optional<Stop> now = before;
    wait_until([&] { return (now = focused(w)) != before; }, 10s);
    return now;
  }
  std::optional<UiNode> node(const UiWindow& w, NodeRole role, const std::string& name) {
    return driver().wait_for_node(w, role, name);
  }
  // The dialog of `title` opened by its screen; "file-info" after an address was typed into the
  // add-address window and Enter pressed.
  std::optional<UiWindow> reach(const std::string& screen, const std::string& title, bool part = false) {
    if (screen != "file-info") return show(screen, title, part);
    if (!show("addurl", "Enter new address to download")) return std::nullopt;
    hand_->type(typed_address_);
    hand_->key("Return");
    return active(title);
  }
  std::string typed_address_ = "http://127.0.0.1:9/report.bin";  // what reach() types for "file-info"

};

// How a dialog is reached: a screen of the program's second start and the dialog's title (or a
// part of it: the progress window's title holds the file's name).
struct Reach {
  std::string screen;
  std::string title;
  bool part = false;
};

TEST_F(DialogKeys, TabAndShiftTabVisitEachTabStopOnceInOrderAndWrap) {
  // A tab of the window's strip clicked by the hand: the strip's one tab stop is then that tab,
  // between the stop before the strip and the first stop of its page.
  struct ClickedTab {
    std::string tab;
    Stop before;
    std::vector<Stop> after;  // the first stops of its page
    std::optional<std::string> ctrl_tab = std::nullopt;  // the tab Ctrl+Tab moves the strip's focus to
  };
  struct Case {
    Reach reach;
    std::vector<Stop> stops;  // the tab order
    std::size_t opening;      // the stop that has the focus when the dialog opens
    std::optional<ClickedTab> clicked = std::nullopt;
    std::optional<std::string> opener = std::nullopt;  // the window it opened over, closed after it
    // Another stop the focus may open on: the default button of a state the window can already be
    // in at its first frame (a check that failed before the window was drawn).
    std::optional<std::size_t> or_opening = std::nullopt;
  };
  const auto b = [](const char* n) { return Stop{NodeRole::button, n}; };
  const auto e = [](const char* n) { return Stop{NodeRole::edit, n}; };
  const auto c = [](const char* n) { return Stop{NodeRole::check_box, n}; };
  const auto t = [](const char* n) { return Stop{NodeRole::tab, n}; };
  const std::vector<Case> cases{
      {{"addurl", "Enter new address to download"}, {e("Address"), c("Use authorization"), b("OK"), b("Cancel")}, 0},
      {{"file-info", "Download File Info"},
       {e("URL"), Stop{NodeRole::combo_box, "Category"}, b("Add category"), e("Save As"), b("..."),
        c("Remember this path for \"General\" category"), e("Description"), b("Download Later"), b("Start Download"),
        b("Cancel")},
       3},
      {{"find", "Find file"},
       {e("Find"), c("File name or part of the name"), c("Description or part of the description"),
        c("Site name/Download link/Parent web page/Referer"), c("Match case"), c("Match whole string only"),
        b("Cancel")},
       0},
      {{"extension", "Add Zaro Download to your browser"},
       {b("Show me how"), b("Set it up"), b("Close"), b("Don't ask again")},
       2},
      {{"speedlimit", "Speed Limiter settings"},
       {Stop{NodeRole::spin_box, "Maximum download speed for one file"},
        c("Always turn on Speed Limiter on Zaro Download startup"), c("Limit all downloads together to"), b("OK"),
        b("Cancel")},
       0},
      {{"batch", "Batch download"},
       {e("Address"), Stop{NodeRole::radio_button, "Numbers"}, Stop{NodeRole::radio_button, "Letters"},
        Stop{NodeRole::spin_box, "From"}, Stop{NodeRole::spin_box, "To"}, Stop{NodeRole::spin_box, "Wildcard size"},
        c("Use authorization"), b("Cancel")},
       0},
      {{"delete", "Confirm deletion of downloads"},
       {c("Also delete the file from disk"), b("Yes"), b("No"), c("Don't show this dialog again")},
       1},
      {{"options", "Zaro Download Configuration"},
       {t("General"), c("Launch Zaro Download on startup"), c("Offer to download links copied to the clipboard"),
        c("Use advanced browser integration"), c("Confirm before deleting downloads"),
        c("Minimize to the notification area"), c("Keep running when closing the window"),
        Stop{NodeRole::table, "Capture downloads from the following browsers:"}, b("Test browser integration..."),
        b("Keys..."), b("Edit..."), b("OK"), b("Help")},
       11,
       ClickedTab{"Sites Logins", b("Help"), {Stop{NodeRole::table, "User names and passwords for servers/sites"}, b("New")},
                  "Accounts"}},
      {{"progress", "paused.bin", true},
       {t("Download status"), b("<< Hide details"), b("Resume"), b("Cancel")},
       0,
       ClickedTab{"Options on completion", b("Cancel"), {c("Show download complete dialog")}, "Download status"}},
      {{"scheduler", "Scheduler"},
       {Stop{NodeRole::list_option, "Main download queue"}, b("New queue"), t("Schedule"),
        Stop{NodeRole::radio_button, "One-time downloading"}, c("Start download on Zaro Download startup"),
        c("Start download at"), c("Stop download at"), c("Number of retries for each file if downloading failed :"),
        c("Open the following file when done:"), c("Hang up modem when done"), c("Exit Zaro Download when done"),
        c("Turn off computer when done"), b("Start now"), b("Help"), b("Close")},
       0,
       ClickedTab{"Files in the queue", b("New queue"),
                  {Stop{NodeRole::spin_box, "Files at the same time"}, Stop{NodeRole::table, "Files in the queue"}},
                  "Schedule"}},
      {{"tell-friend", "Tell a friend"}, {b("Copy"), b("Email"), b("Close")}, 0},
      {{"torrent-settings", "Torrent settings"},
       {c("Keep sharing torrents after they finish"), c("Open magnet links and .torrent files with Zaro Download"),
        c("Accept incoming connections"), e("Port:"), c("Map the port on the router (UPnP)"),
        c("Find peers through the DHT"), c("Find peers on the local network"),
        c("Stop the torrent engine when no torrent is running"), c("Limit uploading for all torrents to"),
        e("Block list"), b("OK"), b("Cancel")},
       3},
      {{"language", "Language"}, {e("Search"), b("OK"), b("Cancel")}, 0},
      {{"grabber", "Link grabber"}, {c("Hide web pages"), b("Check all"), b("Uncheck all"), b("Cancel")}, 0},
      {{"rss", "RSS feeds"},
       {t("Feeds"), e("Feed address"), b("Add feed"), Stop{NodeRole::table, "Feeds"}, Stop{NodeRole::table, "Articles"},
        e("Check feeds every"), b("Close")},
       1},
      // Move stands beside Save To, above the description.
      {{"properties", "File Properties"}, {b("Move"), e("Description"), b("Open"), b("OK")}, 1},
      {{"video-page", "Download video from a page"},
       {e("Page address"), b("Install yt-dlp"), Stop{NodeRole::table, "Quality"}, e("Save to"), b("..."), e("File name"),
        b("Helpers..."), b("Cancel")},
       0},
      // A looked-up page: its qualities in the list, subtitles to choose.
      {{"video-subs", "Download video from a page"},
       {e("Page address"), b("Install yt-dlp"), Stop{NodeRole::table, "Quality"}, e("Save to"), b("..."), e("File name"),
        Stop{NodeRole::combo_box, "Subtitles"}, b("Helpers..."), b("Download Now"), b("Later"), b("Cancel")},
       0},
      {{"category-remove:Music", "Delete category"},
       {Stop{NodeRole::radio_button, "Move its downloads to General"},
        Stop{NodeRole::radio_button, "Remove its downloads from the list (running ones move to General)"}, b("Delete"),
        b("Cancel")},
       2},
      {{"gallery", "Download a gallery"},
       {e("Page address"), b("Install gallery-dl"), e("Save to"), b("..."), e("Files at most"), b("Helpers..."),
        b("Cancel")},
       0},
      // The same two buttons on each program's row, told apart by the program; the own copies are
      // not installed, so only "Use another program..." takes the focus.
      {{"video-helpers", "Helpers"},
       {b("Use another program for yt-dlp..."), b("Use another program for ffmpeg..."),
        b("Use another program for gallery-dl..."), b("Close")},
       3,
       std::nullopt,
       "Download video from a page"},
      // OK while it checks, Retry once the check failed: a check that fails at once (no feed to ask
      // under the test driver) can fail before the window's first frame on a loaded machine.
      {{"updates", "Check for updates"},
       {c("Check for updates at every start"), b("Retry"), b("OK")},
       2,
       std::nullopt,
       std::nullopt,
       1},
      {{"social", "Social media downloader"}, {e("Link"), b("Paste"), b("Open in Download video\u2026")}, 0},
      {{"category:General", "Category properties"}, {e("Folder"), b("Browse..."), b("OK"), b("Cancel")}, 0},
      {{"about", "About Zaro Download"},
       {Stop{NodeRole::link, "Home page"}, Stop{NodeRole::link, "Source code"}, Stop{NodeRole::link, "Licenses and credits"},
        Stop{NodeRole::link, "Support Zaro on GitHub Sponsors"}, b("OK")},
       4},
  };
  Json paused = stored_item(2, home_ / "Downloads" / "paused.bin");
  paused["status"] = "Stopped";
  paused["downloaded"] = 4;
  open(Json::array({stored_item(1, home_ / "Downloads" / "kept.bin"), paused}), true);
  fixture::write_text_file(home_ / "Downloads" / "kept.bin", "0123456789");
  const fs::path artefacts = fs::path(ZD_DIALOG_ARTEFACTS);
  fs::create_directories(artefacts);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.reach.title);
    const auto w = reach(k.reach.screen, k.reach.title, k.reach.part);
    ASSERT_TRUE(w);
    const std::size_t n = k.stops.size();
    std::size_t opening = k.opening;
    ASSERT_TRUE(wait_until(
        [&] {
          const auto now = focused(*w);
          if (k.or_opening && now == k.stops[*k.or_opening]) opening = *k.or_opening;
          return now == k.stops[opening];
        },
        20s))
        << "opened with the focus on " << shown(focused(*w)) << ", not on " << shown(k.stops[k.opening]);
    // Forwards from where it opened, once round and back to the start; then backwards the same.
    std::vector<std::string> walked, expected;
    for (std::size_t i = 1; i <= n; ++i) {
      walked.push_back(shown(key_then_focus(*w, "Tab")));
      expected.push_back(shown(k.stops[(opening + i) % n]));
      if (i == 1) EXPECT_TRUE(driver().screenshot(*w, artefacts / fmt::format("tab-{}.png", k.reach.screen)));
    }
    for (std::size_t i = 1; i <= n; ++i) {
      walked.push_back(shown(key_then_focus(*w, "Shift+Tab")));
      expected.push_back(shown(k.stops[(opening + n * 2 - i) % n]));
    }
    EXPECT_EQ(walked, expected);
    if (k.clicked) {
      const auto tab = node(*w, NodeRole::tab, k.clicked->tab);
      ASSERT_TRUE(tab);
      hand_->click_node(*w, *tab);
      EXPECT_TRUE(wait_until([&] { return focused(*w) == t(k.clicked->tab.c_str()); }, 20s))
          << "the clicked tab has the focus, not " << shown(focused(*w));
      // Into its page and back to it, then on to the stop before the strip.
      std::vector<std::string> from_tab, wanted;
      for (const Stop& stop : k.clicked->after) {
        from_tab.push_back(shown(key_then_focus(*w, "Tab")));
        wanted.push_back(shown(stop));
      }
      for (std::size_t i = k.clicked->after.size(); i-- > 0;) {
        from_tab.push_back(shown(key_then_focus(*w, "Shift+Tab")));
        wanted.push_back(i == 0 ? shown(t(k.clicked->tab.c_str())) : shown(k.clicked->after[i - 1]));
      }
      from_tab.push_back(shown(key_then_focus(*w, "Shift+Tab")));
      wanted.push_back(shown(k.clicked->before));
      EXPECT_EQ(from_tab, wanted);
      if (k.clicked->ctrl_tab) {
        (void)key_then_focus(*w, "Tab");
        EXPECT_EQ(shown(key_then_focus(*w, "Ctrl+Tab")), shown(t(k.clicked->ctrl_tab->c_str())))
            << "the page changed with the focus on its tab";
      }
    }
    hand_->key("Escape");
    EXPECT_TRUE(gone(w->title)) << "Escape left " << k.reach.title << " open";
    if (k.opener) {
      ASSERT_TRUE(active(*k.opener));
      hand_->key("Escape");
      EXPECT_TRUE(gone(*k.opener)) << "Escape left " << *k.opener << " open";
    }
  }

  // Within the one stop of a row list the arrows move and Space ticks the row's box; Tab leaves it.
  const auto options = reach("options", "Zaro Download Configuration");
  ASSERT_TRUE(options);
  const Stop browsers{NodeRole::table, "Capture downloads from the following browsers:"};
  for (int i = 0; i < 6 && focused(*options) != browsers; ++i) (void)key_then_focus(*options, "Shift+Tab");
  ASSERT_EQ(shown(focused(*options)), shown(browsers));
  const std::optional<Stop> row = key_then_focus(*options, "Down");
  ASSERT_TRUE(row && row->role == NodeRole::list_option) << shown(row);
  const auto box = [&] { return node(*options, NodeRole::check_box, row->name); };
  ASSERT_TRUE(box() && box()->checked);
  const bool ticked = *box()->checked;
  hand_->key("space");
  EXPECT_TRUE(wait_until([&] { const auto b = box(); return b && b->checked == !ticked; }, 10s)) << row->name;
  EXPECT_EQ(shown(focused(*options)), shown(row)) << "Space kept the focus in the list";
  EXPECT_EQ(shown(key_then_focus(*options, "Tab")), shown(b("Test browser integration...")));
  EXPECT_EQ(shown(key_then_focus(*options, "Shift+Tab")), shown(row));
  hand_->key("Escape");
  EXPECT_TRUE(gone(options->title));
}

// Typed keys reach the box that has the focus, also after the focus went round and came back.
TEST_F(DialogKeys, TypedTextReachesTheFocusedBox) {
  open();
  const auto w = reach("find", "Find file");
  ASSERT_TRUE(w);
  ASSERT_TRUE(wait_until([&] { return focused(*w) == Stop{NodeRole::edit, "Find"}; }, 20s));
  hand_->type("kept");
  EXPECT_TRUE(driver().wait_for_node(*w, NodeRole::edit, "Find", [](const UiNode& n) { return n.value == "kept"; }, 20s))
      << driver().value(*w, NodeRole::edit, "Find").value_or("(none)");
  (void)key_then_focus(*w, "Tab");
  (void)key_then_focus(*w, "Shift+Tab");
  hand_->type("1");
  EXPECT_TRUE(driver().wait_for_node(*w, NodeRole::edit, "Find", [](const UiNode& n) { return n.value.ends_with("1"); }, 20s))
      << driver().value(*w, NodeRole::edit, "Find").value_or("(none)");
  hand_->key("Escape");
  EXPECT_TRUE(gone("Find file"));
}

// Alt with a letter is an access key, never typing: with the focus in a box whose text is
// selected, the key presses its control and the box keeps its text; a letter that is no access
// key does nothing. What each did is read from the list file and the windows.
TEST_F(DialogKeys, AltWithALetterPressesItsControlAndTypesNothing) {
  const std::string address = "http://127.0.0.1:9/report.bin";
  const fs::path downloads = home_ / "Downloads";
  struct Case {
    const char* name;
    Reach reach;
    const char* key;
    bool closes;
    std::optional<std::string> added;  // the file name of the one download the key added
  };
  const std::vector<Case> cases{
      {"Download Later", {"file-info", "Download File Info"}, "Alt+L", true, "later.bin"},
      {"Start Download", {"file-info", "Download File Info"}, "Alt+S", true, "start.bin"},
      {"Cancel", {"file-info", "Download File Info"}, "Alt+C", true, std::nullopt},
      {"no access key in the address window", {"addurl", "Enter new address to download"}, "Alt+L", false,
       std::nullopt},
      {"no access key in Options", {"options", "Zaro Download Configuration"}, "Alt+G", false, std::nullopt},
  };
  const auto listed = [&] {
    const Json list = Json::parse(fixture::read_text_file(dir_ / "downloads.json"), nullptr, false);
    return list.is_discarded() ? Json::array() : list.value("items", Json::array());
  };
  open();
  std::size_t count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    typed_address_ = "http://127.0.0.1:9/" + c.added.value_or("cancelled.bin");
    const auto w = reach(c.reach.screen, c.reach.title);
    ASSERT_TRUE(w);
    if (c.reach.screen == "addurl") {
      hand_->type(address);
      ASSERT_TRUE(driver().wait_for_node(*w, NodeRole::edit, "Address", [&](const UiNode& n) { return n.value == address; }));
      hand_->key("Shift+Home");
    }
    if (c.reach.screen == "file-info")
      ASSERT_TRUE(wait_until([&] { return focused(*w) == Stop{NodeRole::edit, "Save As"}; }, 20s));
    const std::optional<std::string> save_as = driver().value(*w, NodeRole::edit, "Save As");
    hand_->key(c.key);
    if (c.closes) {
      EXPECT_TRUE(gone(c.reach.title)) << c.key << " pressed nothing";
    } else {
      if (c.reach.screen == "addurl") {
        // A letter typed after the key replaces the selected address: the key itself added nothing.
        hand_->type("x");
        std::optional<std::string> typed;
        EXPECT_TRUE(wait_until([&] { return (typed = driver().value(*w, NodeRole::edit, "Address")) && typed->ends_with("x"); }, 20s));
        EXPECT_EQ(typed, "x") << c.key << " was typed into the box";
      }
      hand_->key("Escape");
      EXPECT_TRUE(gone(c.reach.title));
    }
    if (c.added) ++count;
    EXPECT_TRUE(wait_until([&] { return listed().size() == count; }, 20s)) << listed().dump();
    if (c.added) {
      // Added under the name Save As showed, in the folder it showed.
      std::vector<fs::path> dests;
      for (const Json& item : listed()) dests.emplace_back(item.value("dest", std::string()));
      EXPECT_NE(std::ranges::find(dests, downloads / *c.added), dests.end())
          << "the letter went into Save As: " << save_as.value_or("") << " " << listed().dump();
    }
  }
  stop();
  // No category's folder moved: each remembered folder is still the downloads folder.
  for (const Json& entry : saved_settings().value("category_dirs", Json::array()))
    EXPECT_EQ(fs::path(entry.at(1).get<std::string>()).lexically_normal(), downloads.lexically_normal()) << entry.dump();
}

// The add-trackers window asked for again while the main window has the keyboard (another
// torrent's form replaces the open one) comes forward with the keyboard: typed trackers reach its
// box, not the main window.
TEST_F(DialogKeys, EachNewAddTrackersFormTakesTheKeyboard) {
  Json album = stored_item(1, home_ / "Downloads" / "Album");
  album["status"] = "Stopped";
  album["downloaded"] = 0;
  album["torrent"] = {{"hash", std::string(40, 'a')}, {"folder", (home_ / "Downloads" / "Album").string()}};
  open(Json::array({album}));
  const auto main = active(std::string(kMainTitle));
  ASSERT_TRUE(main);
  ASSERT_TRUE(show("add-trackers", "Add trackers"));
  const std::string tracker = "udp://t.example.org:1337/announce";
  for (int form = 1; form <= 2; ++form) {
    SCOPED_TRACE(form);
    // The hand gives the main window the keyboard, and the window is asked for again.
    hand_->click(main->x + main->width / 2, main->y + main->height - 40);
    ASSERT_TRUE(active(std::string(kMainTitle))) << "the click gave the main window no keyboard";
    const auto w = show("add-trackers", "Add trackers");
    ASSERT_TRUE(w) << "the new form never had the keyboard";
    hand_->type(tracker);
    const auto box_holds = [&] {
      for (const UiNode& n : driver().nodes(*w))
        if (n.role == NodeRole::edit && n.value == tracker) return true;
      return false;
    };
    EXPECT_TRUE(wait_until(box_holds, 20s)) << "the typed tracker never reached the box";
  }
  hand_->key("Escape");
  EXPECT_TRUE(gone("Add trackers"));
}

// The windows that offer Minimise of their own (a download's progress window, the link grabber,
// the feeds) go to the taskbar alone: the window manager iconifies a window transient for another
// with its whole tree, and took the main window down with them. Each comes back when the taskbar
// (xdotool) activates it, with the keyboard, above the main window, and stays above it when the
// main window is clicked; a minimised progress window also comes back on a double click on its
// download's row; closing it gives the keyboard back to the main window.
TEST_F(DialogKeys, AWindowMinimisedByItselfLeavesTheMainWindowOnTheScreen) {
  const auto main = open_with_stopped(home_ / "Downloads" / "paused.bin");
  ASSERT_TRUE(main);
  const std::string main_id = std::to_string(main->x11_window);
  const auto tool = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/timeout", "30"});
    return run_tool(std::move(args));
  };
  const auto iconic = [&](const std::string& id) {
    return tool({"/usr/bin/xprop", "-id", id, "WM_STATE"}).find("window state: Iconic") != std::string::npos;
  };
  const auto on_screen = [&](const std::string& id) {
    return tool({"/usr/bin/xwininfo", "-id", id}).find("Map State: IsViewable") != std::string::npos &&
           tool({"/usr/bin/xprop", "-id", id, "_NET_WM_STATE"}).find("_NET_WM_STATE_HIDDEN") == std::string::npos;
  };
  const auto above_main = [&](const std::string& id) {
    const std::string stacking = tool({"/usr/bin/xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
    const auto hex = [](const std::string& decimal) { return fmt::format("{:#x}", std::stoul(decimal)); };
    return stacking.find(hex(id)) != std::string::npos && stacking.find(hex(id)) > stacking.find(hex(main_id));
  };
  // The left end of a category's row, which none of the windows covers (they open centred on the
  // main window).
  const auto category = driver().wait_for_node(*main, NodeRole::tree_row, "Compressed");
  ASSERT_TRUE(category) << names(*main);
  const auto click_main = [&] {
    const auto [x, y] = hand_->placed(*main);
    hand_->click(x + static_cast<int>(category->rect.x) + 4, y + static_cast<int>(category->rect.y + category->rect.height / 2));
  };
  const std::vector<Reach> windows{{"progress", "paused.bin", true}, {"grabber", "Link grabber"}, {"rss", "RSS feeds"}};
  for (const Reach& r : windows) {
    SCOPED_TRACE(r.title);
    const auto w = show(r.screen, r.title, r.part);
    ASSERT_TRUE(w);
    const std::string id = std::to_string(w->x11_window);
    ASSERT_TRUE(wait_until([&] { return on_screen(id); }, 20s));
    tool({"/usr/bin/xdotool", "windowminimize", id});
    ASSERT_TRUE(wait_until([&] { return iconic(id); }, 20s)) << "never minimised";
    EXPECT_TRUE(on_screen(main_id)) << "the main window was minimised with it";
    EXPECT_FALSE(iconic(main_id));
    tool({"/usr/bin/import", "-window", "root", (fs::path(ZD_DIALOG_ARTEFACTS) / (r.screen + "-minimised.png")).string()});
    tool({"/usr/bin/xdotool", "windowactivate", "--sync", id});
    EXPECT_TRUE(wait_until([&] { return on_screen(id) && on_screen(main_id); }, 20s));
    EXPECT_TRUE(active(r.title, r.part)) << "it came back without the keyboard";
    EXPECT_TRUE(above_main(id));
    click_main();
    EXPECT_TRUE(active(std::string(kMainTitle))) << "the click gave the main window no keyboard";
    EXPECT_TRUE(above_main(id)) << "the main window covered it";
    if (r.screen != "progress") continue;
    // Minimised again, it comes back with the keyboard on a double click on its download's row.
    tool({"/usr/bin/xdotool", "windowminimize", id});
    ASSERT_TRUE(wait_until([&] { return iconic(id); }, 20s)) << "never minimised";
    // The list of every download again (the clicks above picked a category it is not in).
    const auto all = driver().wait_for_node(*main, NodeRole::tree_row, "All Downloads (1)");
    ASSERT_TRUE(all) << names(*main);
    hand_->click_node(*main, *all);
    const auto row = driver().wait_for_node(*main, NodeRole::list_option, "paused.bin");
    ASSERT_TRUE(row) << names(*main);
    const auto [mx, my] = hand_->placed(*main);
    hand_->clicks(mx + static_cast<int>(row->rect.x + row->rect.width / 2), my + static_cast<int>(row->rect.y + row->rect.height / 2),
                  2, 60ms, 80ms);
    EXPECT_TRUE(wait_until([&] { return on_screen(id); }, 20s)) << "the double click left it minimised";
    ASSERT_TRUE(active(r.title, r.part));
    hand_->key("Escape");
    EXPECT_TRUE(gone(w->title));
    EXPECT_TRUE(active(std::string(kMainTitle))) << "closing the progress window left the keyboard nowhere";
  }
}

// A window opened from the main window while a download's progress window is up comes above the
// progress window, and the hand's click on it reaches it: the progress window minimises alone, as
// a dialog of the program's window group, and the window manager stacks those above the main
// window whenever the main window comes up. The delete question after a click on the download's
// row, then the file information of an address typed into Add URL (Ctrl+N), each answered with a
// click on its button; the keyboard then goes back to the main window, where the person was, not
// to the progress window that had it before.
TEST_F(DialogKeys, AWindowOpenedFromTheMainWindowComesAboveAnOpenProgressWindow) {
  const fs::path kept = home_ / "Downloads" / "paused.bin";
  const auto main = open_with_stopped(kept);
  ASSERT_TRUE(main);
  const auto progress = show("progress", "paused.bin", true);
  ASSERT_TRUE(progress);
  const auto items = [&] {
    const Json list = Json::parse(fixture::read_text_file(dir_ / "downloads.json"), nullptr, false);
    return list.is_discarded() ? std::size_t{99} : list["items"].size();
  };
  const auto above = [&](const UiWindow& top, const UiWindow& under) {
    const std::string stacking = run_tool({"/usr/bin/timeout", "30", "/usr/bin/xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
    const auto at = [&](const UiWindow& w) { return stacking.find(fmt::format("{:#x}", w.x11_window)); };
    return at(top) != std::string::npos && at(under) != std::string::npos && at(top) > at(under);
  };
  // A point of the main window's node that the progress window leaves uncovered: the left or the
  // right end of the row.
  const auto click_uncovered = [&](const UiNode& n) {
    const auto [mx, my] = hand_->placed(*main);
    const auto [px, py] = hand_->placed(*progress);
    const int y = my + static_cast<int>(n.rect.y + n.rect.height / 2);
    const bool under = y >= py && y < py + progress->height;
    const int left = mx + static_cast<int>(n.rect.x) + 6, right = mx + static_cast<int>(n.rect.x + n.rect.width) - 6;
    const int x = !under || left < px || left >= px + progress->width ? left : right;
    ASSERT_FALSE(under && x >= px && x < px + progress->width) << "the progress window covers the whole row";
    hand_->click(x, y);
  };
  struct Case {
    std::string title;
    std::function<void()> open;    // from the main window, with the keyboard there
    std::string button;            // the answer clicked
    std::size_t listed;            // downloads in the list file after it
  };
  const std::vector<Case> cases{
      {"Confirm deletion of downloads", [&] { hand_->key("Delete"); }, "No", 1},
      {"Download File Info",
       [&] {
         hand_->key("Ctrl+N");
         ASSERT_TRUE(active("Enter new address to download"));
         hand_->type("http://127.0.0.1:9/typed.bin");
         hand_->key("Return");
       },
       "Cancel", 1},
      {"Confirm deletion of downloads", [&] { hand_->key("Delete"); }, "Yes", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title + ", " + c.button);
    const auto row = node(*main, NodeRole::list_option, "paused.bin");
    ASSERT_TRUE(row) << names(*main);
    click_uncovered(*row);
    ASSERT_TRUE(active(std::string(kMainTitle))) << "the click gave the main window no keyboard";
    ASSERT_TRUE(driver().wait_for_node(*main, NodeRole::list_option, "paused.bin",
                                       [](const UiNode& n) { return n.selected.value_or(false); }));
    c.open();
    const auto w = active(c.title);
    ASSERT_TRUE(w);
    EXPECT_TRUE(wait_until([&] { return above(*w, *progress); }, 20s)) << "it opened under the progress window";
    const auto button = node(*w, NodeRole::button, c.button);
    ASSERT_TRUE(button) << names(*w);
    hand_->click_node(*w, *button);
    EXPECT_TRUE(gone(c.title)) << "the click on " << c.button << " did not reach it";
    EXPECT_TRUE(active(std::string(kMainTitle))) << "the keyboard did not go back to the main window";
    EXPECT_TRUE(wait_until([&] { return items() == c.listed; }, 20s)) << items();
  }
}

// Alt+Tab, which the window manager takes to hand the keyboard to another window, opens no menu of
// the window it leaves: the Alt key that window saw go down comes back up as it loses the keyboard,
// and that is no lone tap of Alt. From the about box to the main window, back, and to it again:
// a menu the main window opened as it lost the keyboard would still be open then. Nor does an
// Alt+Tab given up with Escape, the keyboard left with the main window: the window manager had
// taken the keyboard while Alt was down (on a busy machine it hands it back before it gives the
// focus to the chosen window, and the main window saw Alt come up then).
TEST_F(DialogKeys, AltTabToAnotherWindowOpensNoMenuOfTheWindowLeft) {
  open();
  const auto about = show("about", "About Zaro Download");
  ASSERT_TRUE(about);
  const auto menus = [&] {
    return std::ranges::count_if(driver().windows(),
                                 [](const UiWindow& w) { return w.title.starts_with("zarodownload menu"); });
  };
  // Drawn again since the keys went in: what it did with them is in its windows.
  const auto drawn_again = [&](const UiWindow& w) {
    const std::uint64_t frames = driver().frames_of(w);
    hand_->key("Shift_L");
    return wait_until([&] { return driver().frames_of(w) > frames; }, 20s);
  };
  const std::string main_title(kMainTitle);
  const auto has_keyboard = [&](const std::string& title, std::chrono::milliseconds wait) {
    return wait_until(
        [&] {
          return std::ranges::any_of(driver().windows(),
                                     [&](const UiWindow& w) { return w.title == title && w.active && w.frames > 2; });
        },
        wait);
  };
  for (const std::string& to : {main_title, std::string("About Zaro Download"), main_title}) {
    SCOPED_TRACE(to);
    // An Alt+Tab whose switcher never showed and that moved no keyboard did nothing, and a person
    // presses it again.
    bool shown = false;
    for (int press = 0; press < 3 && !shown; ++press) {
      shown = hand_->switch_window();
      if (!shown && has_keyboard(to, 2s)) break;
    }
    ASSERT_TRUE(active(to)) << (shown ? "" : "the window switcher showed on none of three Alt+Tabs");
  }
  const auto main = active(main_title);
  ASSERT_TRUE(main);
  ASSERT_TRUE(drawn_again(*main));
  EXPECT_EQ(menus(), 0) << "a menu of the main window opened on Alt+Tab";

  hand_->cancel_switch_window();
  ASSERT_TRUE(active(main_title));
  ASSERT_TRUE(drawn_again(*main));
  EXPECT_EQ(menus(), 0) << "a menu of the main window opened on an Alt+Tab given up";
}

// A quick run of clicks on a toolbar button that opens a window (a double or triple click): the
// presses after the first land on the main window while the window opens, and the window manager
// gives the main window the keyboard at each; the new window takes it back, so what is typed
// right after reaches it, and no second window opens. A click elsewhere in the main window
// afterwards keeps the keyboard there.
TEST_F(DialogKeys, AQuickRunOfClicksOnAToolbarButtonLeavesTheKeyboardWithItsWindow) {
  open();
  const auto main = active(std::string(kMainTitle));
  ASSERT_TRUE(main);
  const auto open_count = [&](const std::string& title) {
    return std::ranges::count_if(driver().windows(), [&](const UiWindow& w) { return w.title == title; });
  };
  struct Case {
    std::string button, title;
    int clicks;
  };
  const std::vector<Case> cases{{"Add URL", "Enter new address to download", 3},
                                {"Scheduler", "Scheduler", 3},
                                {"Options", "Zaro Download Configuration", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const auto button = driver().wait_for_node(*main, NodeRole::button, c.button);
    ASSERT_TRUE(button) << names(*main);
    const auto [x, y] = hand_->placed(*main);
    hand_->clicks(x + static_cast<int>(button->rect.x + button->rect.width / 2),
                  y + static_cast<int>(button->rect.y + button->rect.height / 2), c.clicks, 80ms, 60ms);
    const auto w = active(c.title);
    ASSERT_TRUE(w) << "the window the clicks opened was left without the keyboard";
    EXPECT_EQ(open_count(c.title), 1);
    if (c.button != "Add URL") {
      hand_->key("Escape");
      EXPECT_TRUE(gone(c.title));
      continue;
    }
    const std::string address = "http://127.0.0.1:9/typed.bin";
    hand_->type(address);
    EXPECT_TRUE(driver().wait_for_node(*w, NodeRole::edit, "Address", [&](const UiNode& n) { return n.value == address; }, 20s))
        << driver().value(*w, NodeRole::edit, "Address").value_or("(none)");
    EXPECT_TRUE(screenshot(*w, fs::path(ZD_DIALOG_ARTEFACTS) / "add-url-typed-after-a-triple-click.png"));
    // The person clicks elsewhere in the main window: it keeps the keyboard, frames later too.
    const auto category = driver().wait_for_node(*main, NodeRole::tree_row, "Compressed");
    ASSERT_TRUE(category);
    const auto [mx, my] = hand_->placed(*main);
    hand_->click(mx + static_cast<int>(category->rect.x) + 4, my + static_cast<int>(category->rect.y + category->rect.height / 2));
    ASSERT_TRUE(active(std::string(kMainTitle))) << "the click gave the main window no keyboard";
    const std::uint64_t drawn = driver().frames_of(*main);
    hand_->key("Shift_L");
    ASSERT_TRUE(wait_until([&] { return driver().frames_of(*main) >= drawn + 2; }, 20s));
    EXPECT_TRUE(active(std::string(kMainTitle))) << "the keyboard was taken from the main window";
    hand_->click_node(*w, *driver().wait_for_node(*w, NodeRole::edit, "Address"));
    ASSERT_TRUE(active(c.title));
    hand_->key("Escape");
    EXPECT_TRUE(gone(c.title));
  }
}

// A window opened with a click and typed in: the first Tab out of the field shows the focus mark
// on the control it lands on. The edit paints no mark of its own, so the Tab was seen by no
// control, and the check box that took the focus was drawn without its mark until another key.
TEST_F(DialogKeys, TheFirstTabOutOfATypedFieldShowsTheFocusMarkWhereItLands) {
  open();
  const auto main = active(std::string(kMainTitle));
  ASSERT_TRUE(main);
  const auto button = driver().wait_for_node(*main, NodeRole::button, "Add URL");
  ASSERT_TRUE(button) << names(*main);
  hand_->click_node(*main, *button);
  const auto w = active("Enter new address to download");
  ASSERT_TRUE(w);
  hand_->type("http://127.0.0.1:9/typed.bin");
  ASSERT_EQ(shown(key_then_focus(*w, "Tab")), shown(Stop{NodeRole::check_box, "Use authorization"}));
  const auto mark_shown = [&] {
    return std::ranges::any_of(driver().windows(), [&](const UiWindow& x) { return x.key == w->key && x.focus_mark; });
  };
  EXPECT_TRUE(wait_until(mark_shown, 10s)) << "the check box with the focus was drawn without its focus mark";
  hand_->key("Escape");
  EXPECT_TRUE(gone("Enter new address to download"));
}

// Enter on a link that has the focus follows it, as Space does, and leaves its window open: on
// "Licenses and credits" of the About window it answered the window's OK instead, which closed
// the window and opened nothing. What the link opened is read from a stand-in for the desktop's
// opener.
TEST_F(DialogKeys, EnterOnAFocusedLinkFollowsItAndKeepsItsWindow) {
  const fs::path stubs = dir_ / "stubs";
  const fs::path opened = dir_ / "opened.txt";
  fs::create_directories(stubs);
  fixture::write_text_file(stubs / "xdg-open", fmt::format("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{}'\n", opened.string()));
  fs::permissions(stubs / "xdg-open", fs::perms::owner_all);
  write_list({{"show_start_dialog", true}});
  ASSERT_TRUE(start({"PATH=" + stubs.string() + ":/usr/bin:/bin"}));
  const auto w = show("about", "About Zaro Download");
  ASSERT_TRUE(w);
  const Stop credits{NodeRole::link, "Licenses and credits"};
  ASSERT_TRUE(wait_until([&] { return focused(*w) == Stop{NodeRole::button, "OK"}; }, 20s)) << shown(focused(*w));
  for (int i = 0; i < 3; ++i) (void)key_then_focus(*w, "Tab");
  ASSERT_EQ(shown(focused(*w)), shown(credits));
  const auto opened_text = [&] { return fs::exists(opened) ? fixture::read_text_file(opened) : std::string(); };
  hand_->key("Return");
  EXPECT_TRUE(wait_until([&] { return opened_text().find("/ATTRIBUTION.md") != std::string::npos; }, 20s))
      << "opened: " << opened_text() << "\n" << log();
  EXPECT_TRUE(std::ranges::any_of(driver().windows(), [&](const UiWindow& x) { return x.key == w->key; }))
      << "Enter on the link closed the window";
  EXPECT_EQ(shown(focused(*w)), shown(credits));
  hand_->key("Escape");
  EXPECT_TRUE(gone(w->title));
}

// A release found by the check at start while a finished queue's power-off counts down waits
// until the countdown is gone: the update window opened over the countdown and took the keyboard,
// and the countdown, which must be seen in time, was hidden under it. Once the countdown is
// cancelled the update window comes forward with the keyboard.
TEST_F(DialogKeys, TheUpdateWindowOfTheCheckAtStartWaitsUntilAPowerOffCountdownIsGone) {
  fixture::NginxServer nginx;
  fixture::write_text_file(nginx.root() / "feed.json",
                           R"({"tag_name": "v0.6.0", "published_at": "2026-12-01T08:00:00Z", "body": "## Fixes", )"
                           R"("html_url": "http://127.0.0.1:9/page", "assets": []})");
  // The main queue starts with the program, holds nothing and so ends at once: its power-off arms.
  const Json queues = Json::array(
      {Json{{"name", "Main download queue"},
            {"files_at_once", 4},
            {"sync", false},
            {"items", Json::array()},
            {"schedule", {{"start_on_startup", true}, {"turn_off", "ShutDown"}}}},
       Json{{"name", "Synchronization queue"}, {"files_at_once", 4}, {"items", Json::array()}, {"sync", true}}});
  write_list({{"show_start_dialog", true}, {"update_check", true}, {"update_checked", 0}}, Json::array(),
             {{"queues", queues}});
  // No system bus: nothing could be turned off.
  ASSERT_TRUE(start({"VORQ_UPDATE_FEED=" + nginx.url("/feed.json"),
                     "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + (dir_ / "no-system-bus").string()}));
  const auto countdown = window("Zaro Download");
  ASSERT_TRUE(countdown) << log();
  ASSERT_TRUE(wait_until([&] { return log().find("update available: 0.6.0") != std::string::npos; }, 30s)) << log();
  // The countdown draws a frame every quarter of a second, in the main window's pass, which opens
  // the update window: three more frames and it would be there.
  const std::uint64_t frames = driver().frames_of(*countdown);
  ASSERT_TRUE(wait_until([&] { return driver().frames_of(*countdown) >= frames + 3; }, 20s));
  const auto open_titled = [&](std::string_view title) {
    return std::ranges::any_of(driver().windows(), [&](const UiWindow& w) { return w.title == title; });
  };
  EXPECT_FALSE(open_titled("Check for updates")) << "the update window opened over the countdown";
  const auto cancel = driver().wait_for_node(*countdown, NodeRole::button, "Cancel");
  ASSERT_TRUE(cancel);
  ASSERT_TRUE(driver().press(*countdown, *cancel));
  EXPECT_TRUE(gone("Zaro Download"));
  const auto updates = active("Check for updates");
  ASSERT_TRUE(updates);
  EXPECT_TRUE(driver().wait_for_node(*updates, NodeRole::button, "Later"));
  hand_->key("Escape");
  EXPECT_TRUE(gone(updates->title));
}

TEST_F(DialogKeys, EscapeWithAComboListOpenClosesOnlyTheList) {
  open();
  const auto w = reach("file-info", "Download File Info");
  ASSERT_TRUE(w);
  const auto category = node(*w, NodeRole::combo_box, "Category");
  ASSERT_TRUE(category);
  // Shift+Tab from Save As to "+" (Add category) and to Category, whose list Alt+Down opens.
  ASSERT_TRUE(wait_until([&] { return focused(*w) == Stop{NodeRole::edit, "Save As"}; }));
  ASSERT_EQ(shown(key_then_focus(*w, "Shift+Tab")), shown(Stop{NodeRole::button, "Add category"}));
  ASSERT_EQ(shown(key_then_focus(*w, "Shift+Tab")), shown(Stop{NodeRole::combo_box, "Category"}));
  hand_->key("Alt+Down");
  ASSERT_TRUE(driver().wait_for_node(*w, NodeRole::combo_box, "Category",
                                     [](const UiNode& n) { return n.expanded.value_or(false); }));
  hand_->key("Escape");
  ASSERT_TRUE(driver().wait_for_node(*w, NodeRole::combo_box, "Category",
                                     [](const UiNode& n) { return !n.expanded.value_or(true); }));
  const auto still = active("Download File Info");
  ASSERT_TRUE(still) << "Escape in the list closed the dialog";
  EXPECT_EQ(focused(*still), (Stop{NodeRole::combo_box, "Category"})) << "the focus went back to the box";
  EXPECT_EQ(driver().value(*still, NodeRole::edit, "URL"), "http://127.0.0.1:9/report.bin") << "the typed address stays";
  // With the list closed, Escape cancels the dialog.
  hand_->key("Escape");
  EXPECT_TRUE(gone("Download File Info"));
}

// Downloads that finish together open their "Download complete" windows one at a time, none
// stacked on another; each is reached as a person reaches a window that opened by itself, by a
// click on it, and Escape then closes it and lets the next one open.
// Ctrl+Tab and Ctrl+Shift+Tab in Options, as real keys, switch to the next and the previous page
// wherever the focus is, as a tab sheet does, wrapping round: from a control of the page (it jumped
// to OK) and from a tab, in its row or in the other, the keyboard goes to the new page's tab; from OK
// it stays there.
TEST_F(DialogKeys, CtrlTabInOptionsSwitchesThePageWhereverTheFocusIs) {
  open();
  const auto w = reach("options", "Zaro Download Configuration");
  ASSERT_TRUE(w);
  const auto shown_page = [&] {
    for (const UiNode& n : driver().nodes(*w))
      if (n.role == NodeRole::tab && n.selected.value_or(false)) return n.name;
    return std::string();
  };
  const Stop ok{NodeRole::button, "OK"};
  const auto t = [](const char* n) { return Stop{NodeRole::tab, n}; };
  ASSERT_TRUE(wait_until([&] { return focused(*w) == ok; }, 20s)) << shown(focused(*w));
  for (const char* chord : {"Ctrl+Tab", "Ctrl+Shift+Tab"}) {
    hand_->key(chord);
    EXPECT_TRUE(wait_until([&] { return shown_page() == (std::string_view(chord) == "Ctrl+Tab" ? "File types" : "General"); }, 10s))
        << chord << " showed " << shown_page();
    EXPECT_EQ(shown(focused(*w)), shown(ok)) << chord << " from OK";
  }
  // Into the page: Help, the strip's tab, the page's first control.
  for (int i = 0; i < 3; ++i) (void)key_then_focus(*w, "Tab");
  const std::optional<Stop> on_page = focused(*w);
  ASSERT_TRUE(on_page && on_page->role == NodeRole::check_box) << shown(on_page);
  struct Step {
    const char* chord;
    const char* page;
  };
  // Archives and General stand in different rows of the strip.
  for (const Step& s : {Step{"Ctrl+Tab", "File types"}, Step{"Ctrl+Shift+Tab", "General"},
                        Step{"Ctrl+Shift+Tab", "Archives"}, Step{"Ctrl+Tab", "General"}}) {
    SCOPED_TRACE(std::string(s.chord) + " to " + s.page);
    const std::optional<Stop> from = focused(*w);
    hand_->key(s.chord);
    EXPECT_TRUE(wait_until([&] { return shown_page() == s.page; }, 10s)) << shown_page();
    EXPECT_TRUE(wait_until([&] { return focused(*w) == t(s.page); }, 10s))
        << "from " << shown(from) << " to " << shown(focused(*w));
    // On into the new page, for the next keys.
    const std::optional<Stop> in_page = key_then_focus(*w, "Tab");
    EXPECT_TRUE(in_page && in_page->role != NodeRole::tab && in_page != ok) << shown(in_page);
  }
  // From a tab the keyboard goes with the page as well, into the other row of tabs too.
  ASSERT_EQ(shown(key_then_focus(*w, "Shift+Tab")), shown(t("General")));
  for (const Step& s : {Step{"Ctrl+Tab", "File types"}, Step{"Ctrl+Shift+Tab", "General"},
                        Step{"Ctrl+Shift+Tab", "Archives"}, Step{"Ctrl+Shift+Tab", "Regional"},
                        Step{"Ctrl+Tab", "Archives"}, Step{"Ctrl+Tab", "General"}}) {
    SCOPED_TRACE(std::string(s.chord) + " from a tab to " + s.page);
    hand_->key(s.chord);
    EXPECT_TRUE(wait_until([&] { return shown_page() == s.page; }, 10s)) << shown_page();
    EXPECT_TRUE(wait_until([&] { return focused(*w) == t(s.page); }, 10s)) << "the keyboard is on " << shown(focused(*w));
  }
  // It is there for the next key: Tab goes on into the page.
  const std::optional<Stop> in_page = key_then_focus(*w, "Tab");
  EXPECT_TRUE(in_page && in_page->role == NodeRole::check_box) << shown(in_page);
  hand_->key("Escape");
  EXPECT_TRUE(gone(w->title));
}

// The question before downloads are deleted holds the main window's input while it is open: a
// click on a toolbar button there does nothing (the click that answers comes after it and is
// taken), and once it is answered the main window takes clicks again.
TEST_F(DialogKeys, TheDeleteQuestionRefusesTheMainWindowsInputUntilItIsAnswered) {
  open(Json::array({stored_item(1, home_ / "Downloads" / "kept.bin")}));
  const auto main = active(std::string(kMainTitle));
  ASSERT_TRUE(main);
  const auto question = show("delete", "Confirm deletion of downloads");
  ASSERT_TRUE(question);
  const auto toolbar = [&](const char* name) {
    const auto button = node(*main, NodeRole::button, name);
    EXPECT_TRUE(button) << names(*main);
    return button;
  };
  const auto options = toolbar("Options");
  ASSERT_TRUE(options);
  hand_->click_node(*main, *options);
  const auto no = node(*question, NodeRole::button, "No");
  ASSERT_TRUE(no);
  hand_->click_node(*question, *no);
  EXPECT_TRUE(gone(question->title)) << "the click on No did not reach the question";
  // Taken in order: the main window's next click opens its window, and the one before opened none.
  const auto scheduler = toolbar("Scheduler");
  ASSERT_TRUE(scheduler);
  hand_->click_node(*main, *scheduler);
  EXPECT_TRUE(active("Scheduler")) << "the main window took no click after the question";
  EXPECT_TRUE(std::ranges::none_of(driver().windows(), [](const UiWindow& w) { return w.title == "Zaro Download Configuration"; }))
      << "the click on Options reached the main window while the question was open";
  EXPECT_EQ(saved_list_when([](const Json& l) { return l["items"].size() == 1; })["items"].size(), 1u);
  hand_->key("Escape");
  EXPECT_TRUE(gone("Scheduler"));
}

// What a screen reader is told over the desktop's accessibility bus: the button beside the
// category by what it does, not by its "+", and a number box's limits (a reader that is told none
// says the largest number is 0).
TEST_F(DialogKeys, AScreenReaderHearsTheAddCategoryButtonAndTheLimitsOfANumberBox) {
  zdtest::AccessibilityBus bus(dir_);
  ASSERT_TRUE(bus.ok()) << bus.log();
  open();
  const auto told = [&](const std::string& title, const char* role, const char* name, const char* out) {
    return zdtest::AccessibilityBus::run_client(ZD_SOURCE_DIR, {"node", title, role, name}, dir_ / out);
  };
  const auto info = reach("file-info", "Download File Info");
  ASSERT_TRUE(info);
  const auto [button_status, button] = told(info->title, "push button", "Add category", "access-add-category.txt");
  EXPECT_EQ(button_status, 0) << button;
  hand_->key("Escape");
  ASSERT_TRUE(gone(info->title));
  const auto limiter = reach("speedlimit", "Speed Limiter settings");
  ASSERT_TRUE(limiter);
  const auto [box_status, box] =
      told(limiter->title, "spin button", "Maximum download speed for one file", "access-speed-box.txt");
  EXPECT_EQ(box_status, 0) << box;
  EXPECT_NE(box.find("minimum: 1 maximum: 9999999"), std::string::npos) << box;
  hand_->key("Escape");
  EXPECT_TRUE(gone(limiter->title));
}

TEST_F(DialogKeys, CompletionWindowsOpenOneAtATimeAndEscapeClosesTheClickedOne) {
  fixture::NginxServer nginx;
  const std::vector<std::string> files{"one.bin", "two.bin", "three.bin"};
  for (const std::string& name : files) fixture::write_pattern_file(nginx.root() / name, 3000);
  write_list({{"show_start_dialog", false}});
  ASSERT_TRUE(start());
  for (const std::string& name : files) ASSERT_EQ(run_second({"-d", nginx.url("/" + name)}), 0) << second_log();
  ASSERT_TRUE(wait_until([&] {
    return std::ranges::all_of(files, [&](const std::string& name) {
      std::error_code ec;
      return fs::file_size(home_ / "Downloads" / name, ec) == 3000;
    });
  }, 30s)) << log();
  const auto completion_windows = [&] {
    std::vector<UiWindow> out;
    for (const UiWindow& w : driver().windows())
      if (w.title == "Download complete") out.push_back(w);
    return out;
  };
  // The downloads' progress windows close as they end; one still closing over the window to be
  // clicked would take the click.
  ASSERT_TRUE(wait_until([&] {
    return std::ranges::all_of(driver().windows(),
                               [](const UiWindow& o) { return o.title == kMainTitle || o.title == "Download complete"; });
  })) << log();
  std::size_t most = 0;
  std::vector<std::string> shown_files;
  for (std::size_t round = 0; round < files.size(); ++round) {
    SCOPED_TRACE(fmt::format("window {}", round + 1));
    std::optional<UiWindow> w;
    ASSERT_TRUE(wait_until([&] {
      const auto open = completion_windows();
      most = std::max(most, open.size());
      if (open.size() == 1 && open[0].frames > 2) w = open[0];
      return w.has_value();
    })) << completion_windows().size() << " windows\n" << log();
    for (const std::string& name : files)
      if (std::ranges::any_of(driver().nodes(*w),
                              [&](const UiNode& n) { return n.role == NodeRole::text && n.name.ends_with("/" + name); }))
        shown_files.push_back(name);
    // A click on its heading, away from its controls, gives it the keyboard.
    const auto [x, y] = hand_->placed(*w);
    hand_->click(x + 150, y + 18);
    ASSERT_TRUE(wait_until([&] {
      return std::ranges::any_of(driver().windows(), [&](const UiWindow& o) { return o.key == w->key && o.active; });
    })) << "the clicked window never took the keyboard";
    if (round == 0) {
      // Its controls take the keyboard too.
      hand_->key("Tab");
      EXPECT_TRUE(wait_until([&] { return focused(*w).has_value(); })) << "Tab reached no control";
    }
    hand_->key("Escape");
    ASSERT_TRUE(wait_until([&] {
      return std::ranges::none_of(driver().windows(), [&](const UiWindow& o) { return o.key == w->key; });
    })) << "Escape left the window open";
  }
  EXPECT_EQ(most, 1U) << "windows stacked";
  std::ranges::sort(shown_files);
  EXPECT_EQ(shown_files, (std::vector<std::string>{"one.bin", "three.bin", "two.bin"})) << "one window a download";
  EXPECT_TRUE(completion_windows().empty());
}

// A finished download's window the user asks for takes the keyboard: the address typed again and
// the duplicate question answered "show download complete dialog" opens it focused, so Escape
// closes it at once (a window that opens by itself as a download ends leaves the keyboard where it
// is).
TEST_F(DialogKeys, TheDownloadCompleteWindowAskedForTakesTheKeyboard) {
  const fs::path file = home_ / "Downloads" / "report.bin";
  answer_the_duplicate_by_hand("http://127.0.0.1:9/report.bin", file, false,
                               "If existing file is complete, show download complete dialog; otherwise resume it.");
  const auto complete = active("Download complete");
  ASSERT_TRUE(complete);
  hand_->key("Escape");
  EXPECT_TRUE(gone("Download complete")) << "Escape went elsewhere";
  EXPECT_TRUE(fs::exists(file));
}

// "Overwrite the existing file" answered by hand, then Cancel in the file-information window: the
// finished download and its file stay as they were, though the early start had begun the new one.
TEST_F(DialogKeys, OverwriteThenCancelLeavesTheFinishedDownloadAndItsFile) {
  fixture::NginxServer nginx;
  constexpr std::uint64_t kSize = 200'000;
  fixture::write_pattern_file(nginx.root() / "report.bin", kSize);
  const fs::path file = home_ / "Downloads" / "report.bin";
  answer_the_duplicate_by_hand(nginx.url("/report.bin"), file, true, "Add the duplicate and overwrite the existing file");
  const auto info = active("Download File Info");
  ASSERT_TRUE(info);
  ASSERT_TRUE(wait_until([&] {
    for (const UiNode& n : driver().nodes(*info))
      if (n.role == NodeRole::text && n.name.ends_with(" KB")) return true;
    return false;
  })) << "the probe never answered: " << names(*info);
  EXPECT_TRUE(fixture::file_matches_pattern(file, 3000)) << "replaced before the new download was accepted";
  const auto cancel = node(*info, NodeRole::button, "Cancel");
  ASSERT_TRUE(cancel) << names(*info);
  hand_->click_node(*info, *cancel);
  ASSERT_TRUE(gone("Download File Info"));
  const auto main = window(kMainTitle);
  ASSERT_TRUE(main);
  EXPECT_TRUE(driver().wait_for_node(*main, NodeRole::list_option, "report.bin"));
  // The early start's own file (a free name beside the finished one) goes once its job has ended.
  const auto names_there = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(file.parent_path())) names.push_back(e.path().filename().string());
    return names;
  };
  EXPECT_TRUE(wait_until([&] { return names_there() == std::vector<std::string>{"report.bin"}; }, 20s))
      << "the cancelled download left files: " << ::testing::PrintToString(names_there());
  stop();
  EXPECT_TRUE(fixture::file_matches_pattern(file, 3000));
  const Json list = saved_list();
  ASSERT_EQ(list["items"].size(), 1u) << list.dump();
  EXPECT_EQ(list["items"][0]["status"], "Complete");
  EXPECT_EQ(list["items"][0]["dest"], file.string());
  EXPECT_EQ(names_there(), std::vector<std::string>{"report.bin"});
}

// The main window's list has the keyboard from the start: Shift+F10 opens its menu with no row
// selected, without a Tab first; Enter on a row opens its progress window, which Escape closes
// with the download left as it was.
// Save As typed by a person while the download may start early: nothing starts while the text
// names a folder ("~"), ends in "/" or is still being typed; once typing paused, the download
// starts at the file the text names, and Cancel removes it.
TEST_F(DialogKeys, TheEarlyStartWaitsUntilSaveAsNamesAFileAndTypingPaused) {
  fixture::NginxServer nginx;
  constexpr std::uint64_t kSize = 200'000;
  fixture::write_pattern_file(nginx.root() / "pack.zip", kSize);
  open();
  // The category's folder does not exist yet: the early start waits for the typed folder.
  ASSERT_FALSE(fs::exists(home_ / "Downloads" / "Compressed"));
  typed_address_ = nginx.url("/pack.zip");
  const auto w = reach("file-info", "Download File Info");
  ASSERT_TRUE(w);
  ASSERT_TRUE(wait_until([&] { return focused(*w) == Stop{NodeRole::edit, "Save As"}; }));
  ASSERT_TRUE(wait_until([&] {
    for (const UiNode& n : driver().nodes(*w))
      if (n.role == NodeRole::text && n.name.ends_with(" KB")) return true;
    return false;
  })) << "the probe never answered: " << names(*w);
  hand_->key("Ctrl+A");
  hand_->type("~/got.zip");
  const fs::path early = home_ / "got.zip";
  EXPECT_TRUE(wait_until([&] { return fs::exists(early) && fs::file_size(early) == kSize; }, 30s))
      << driver().value(*w, NodeRole::edit, "Save As").value_or("(none)") << "\n" << log();
  // "~" names the home folder: an early start there would take a free name beside it.
  for (const auto& e : fs::directory_iterator(home_.parent_path()))
    EXPECT_FALSE(e.path().filename().string().starts_with(home_.filename().string() + " ")) << e.path();
  for (std::size_t n = 1; n < std::string_view("got.zip").size(); ++n) {
    const std::string half(std::string_view("got.zip").substr(0, n));
    EXPECT_FALSE(fs::exists(home_ / half) || fs::exists(home_ / (half + ".vorq.part"))) << "started at " << half;
  }
  hand_->key("Escape");
  EXPECT_TRUE(gone("Download File Info"));
  EXPECT_TRUE(wait_until([&] { return !fs::exists(early); }, 20s)) << "Cancel removes the early download";
}

// A finished download's row dragged onto a category of the tree, which takes no drops: nothing is
// dropped, and the next click in the tree does what a click does (it shows that category).
TEST_F(DialogKeys, ARowDraggedOntoTheTreeLeavesTheNextClickWorking) {
  const fs::path file = home_ / "Downloads" / "kept.zip";
  fixture::write_text_file(file, "0123456789");
  open(Json::array({stored_item(1, file)}));
  const auto main = active(std::string(kMainTitle));
  ASSERT_TRUE(main);
  const auto row = driver().wait_for_node(*main, NodeRole::list_option, "kept.zip");
  // A category's row is named with its count ("All Downloads (1)").
  const auto tree_row = [&](std::string_view label) {
    std::optional<UiNode> found;
    wait_until([&] {
      for (const UiNode& n : driver().nodes(*main))
        if (n.role == NodeRole::tree_row && (n.name == label || n.name.starts_with(std::string(label) + " "))) found = n;
      return found.has_value();
    });
    return found;
  };
  const auto music = tree_row("Music");
  const auto all = tree_row("All Downloads");
  ASSERT_TRUE(row && music && all) << names(*main);
  const auto [x, y] = hand_->placed(*main);
  const auto at = [&](const UiNode& n, float dx) {
    return std::pair{x + static_cast<int>(n.rect.x + dx), y + static_cast<int>(n.rect.y + n.rect.height / 2)};
  };
  const auto [rx, ry] = at(*row, row->rect.width / 2);
  hand_->click(rx, ry);
  ASSERT_TRUE(driver().wait_for_node(*main, NodeRole::list_option, "kept.zip",
                                     [](const UiNode& n) { return n.selected.value_or(false); }));
  // Pressed away from the click, so that the two are no double click.
  const auto [px, py] = at(*row, row->rect.width / 2 - 80);
  hand_->move_to(px, py);
  hand_->press();
  const auto [mx, my] = at(*music, 20);
  hand_->move_to(mx, my);
  hand_->release();
  EXPECT_TRUE(wait_until([&] { return log().find("drag of 1 file(s) out: ") != std::string::npos; }, 20s)) << log();
  EXPECT_EQ(log().find("drop of"), std::string::npos) << log();
  EXPECT_TRUE(fs::exists(file));

  // One click on a category shows it (Music holds nothing), one on All Downloads shows the row.
  hand_->click(mx, my);
  EXPECT_TRUE(driver().wait_for_node(*main, NodeRole::link, "Show all downloads", {}, 10s))
      << "the first click after the drag was lost: " << names(*main) << "\n" << log();
  const auto [ax, ay] = at(*all, 20);
  hand_->click(ax, ay);
  EXPECT_TRUE(driver().wait_for_node(*main, NodeRole::list_option, "kept.zip", {}, 10s))
      << "the second click after the drag was lost: " << names(*main);
}

// With no row shown (an empty list here) the menu keys still open the list's own menu.
TEST_F(DialogKeys, TheMenuKeysOpenTheMenuOfAnEmptyList) {
  open();
  const auto main = active(std::string(kMainTitle));
  ASSERT_TRUE(main);
  ASSERT_TRUE(driver().wait_for_node(*main, NodeRole::link, "Add new download")) << names(*main);
  const auto menu_open = [&] {
    for (const UiWindow& w : driver().windows())
      if (w.kind == window::WindowKind::popup) return true;
    return false;
  };
  for (const char* chord : {"Shift+F10", "Menu"}) {
    SCOPED_TRACE(chord);
    hand_->key(chord);
    EXPECT_TRUE(wait_until(menu_open, 20s)) << chord << " opened no menu";
    hand_->key("Escape");
    EXPECT_TRUE(wait_until([&] { return !menu_open(); }, 20s));
  }
}

TEST_F(DialogKeys, TheListsMenuOpensWithShiftF10AndEscapeClosesTheProgressWindow) {
  const fs::path file = home_ / "Downloads" / "kept.bin";
  const auto main = open_with_stopped(file);
  ASSERT_TRUE(main);
  // The list has the keyboard, not the menu bar, which a screen reader would announce first.
  ASSERT_TRUE(driver().wait_for_node(*main, NodeRole::list_option, "kept.bin"));
  for (const UiNode& n : driver().nodes(*main))
    EXPECT_FALSE(n.role == NodeRole::menu_bar && n.focused) << "the menu bar is focused with no key pressed";
  const auto menu_open = [&] {
    for (const UiWindow& w : driver().windows())
      if (w.kind == window::WindowKind::popup) return true;
    return false;
  };
  hand_->key("Shift+F10");
  EXPECT_TRUE(wait_until(menu_open, 20s)) << "Shift+F10 opened no menu";
  hand_->key("Escape");
  EXPECT_TRUE(wait_until([&] { return !menu_open(); }, 20s));

  hand_->key("Down");
  ASSERT_TRUE(driver().wait_for_node(*main, NodeRole::list_option, "kept.bin",
                                     [](const UiNode& n) { return n.selected.value_or(false); }));
  hand_->key("Return");
  const auto progress = active("kept.bin", true);
  ASSERT_TRUE(progress);
  hand_->key("Escape");
  EXPECT_TRUE(gone(progress->title)) << "Escape left the progress window open";
  EXPECT_TRUE(driver().wait_for_node(*main, NodeRole::list_option, "kept.bin"));
}

// The keyboard is the categories' or the list's, one at a time, and the window says which: after
// a click on a category, Tab hands it to the list (whose Down then selects a download) and back to
// the categories (whose Down then picks the next category, the list's selection left alone).
TEST_F(DialogKeys, TabMovesTheKeyboardBetweenTheCategoriesAndTheListAfterAClick) {
  open(Json::array({stored_item(1, home_ / "Downloads" / "kept.bin")}));
  const auto main = active(std::string(kMainTitle));
  ASSERT_TRUE(main);
  const auto holds = [&](NodeRole role, const std::string& name, bool focused, bool selected) {
    return driver().wait_for_node(*main, role, name, [&](const UiNode& n) {
      return n.focused == focused && n.selected.value_or(false) == selected;
    }, 20s).has_value();
  };
  const auto keys_with = [&] {
    std::vector<std::string> out;
    for (const UiNode& n : driver().nodes(*main))
      if (n.focused) out.push_back(fmt::format("{} '{}'", widgets::role_name(n.role), n.name));
    return fmt::format("{}", fmt::join(out, ", "));
  };
  const auto all = node(*main, NodeRole::tree_row, "All Downloads (1)");
  ASSERT_TRUE(all) << names(*main);
  hand_->click_node(*main, *all);
  EXPECT_TRUE(holds(NodeRole::tree_row, "All Downloads (1)", true, true)) << keys_with();
  EXPECT_TRUE(holds(NodeRole::table, "Downloads", false, false)) << keys_with();

  hand_->key("Tab");
  EXPECT_TRUE(holds(NodeRole::table, "Downloads", true, false)) << keys_with();
  hand_->key("Down");
  EXPECT_TRUE(holds(NodeRole::list_option, "kept.bin", true, true)) << "Down went nowhere: " << keys_with();
  EXPECT_TRUE(holds(NodeRole::tree_row, "All Downloads (1)", false, true)) << keys_with();

  hand_->key("Tab");
  EXPECT_TRUE(holds(NodeRole::tree_row, "All Downloads (1)", true, true)) << keys_with();
  hand_->key("Down");
  EXPECT_TRUE(holds(NodeRole::tree_row, "Compressed", true, true)) << keys_with();
  EXPECT_TRUE(holds(NodeRole::table, "Downloads", false, false)) << keys_with();
}

TEST_F(DialogKeys, EnterAndEscapeAnswerEachDialogsDefaultAndNeverTheOneThatDeletes) {
  // Each case opens its dialog afresh; what the answer did is read from the list file, the disk
  // and the windows.
  const fs::path kept = home_ / "Downloads" / "kept.bin";
  struct Case {
    const char* name;
    Reach reach;
    std::function<void(const UiWindow&)> before;  // after it opened, before the key
    const char* key;
    std::function<void()> expect;  // once the dialog is gone
  };
  const auto items = [&] {
    const Json list = Json::parse(fixture::read_text_file(dir_ / "downloads.json"), nullptr, false);
    return list.is_discarded() ? std::size_t{99} : list["items"].size();
  };
  const auto still_listed = [&](bool listed) {
    return [&, listed] {
      EXPECT_TRUE(wait_until([&] { return items() == (listed ? 1u : 0u); }, 20s)) << items();
      EXPECT_TRUE(fs::exists(kept)) << "the file on the disk was deleted";
    };
  };
  // Ticks "Also delete the file from disk" with the hand: the question would now delete the file.
  const auto tick_files = [this](const UiWindow& w) {
    const auto box = node(w, NodeRole::check_box, "Also delete the file from disk");
    ASSERT_TRUE(box);
    hand_->click_node(w, *box);
    ASSERT_TRUE(driver().wait_for_node(w, NodeRole::check_box, box->name,
                                       [](const UiNode& n) { return n.checked.value_or(false); }));
  };
  const std::vector<Case> cases{
      {"delete, Escape", {"delete", "Confirm deletion of downloads"}, {}, "Escape", still_listed(true)},
      {"delete the files too, Enter", {"delete", "Confirm deletion of downloads"}, tick_files, "Return",
       still_listed(true)},
      {"delete from the list only, Enter", {"delete", "Confirm deletion of downloads"}, {}, "Return",
       still_listed(false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::write_text_file(kept, "0123456789");
    open(Json::array({stored_item(1, kept)}));
    const auto w = reach(c.reach.screen, c.reach.title);
    ASSERT_TRUE(w);
    if (c.before) c.before(*w);
    hand_->key(c.key);
    EXPECT_TRUE(gone(c.reach.title));
    c.expect();
    stop();
  }

  // The other dialogs with a default button, in one start of the program: Enter gives the default
  // button's answer and Escape the cancel, read from the downloads each added and the windows.
  struct Answer {
    Reach reach;
    const char* key;
    std::size_t added;  // downloads the answer added
    std::optional<std::string> next = std::nullopt;  // the window the answer opened, closed with Escape
  };
  const std::vector<Answer> answers{
      {{"addurl", "Enter new address to download"}, "Escape", 0},
      {{"addurl", "Enter new address to download"}, "Return", 0, "Download File Info"},
      {{"file-info", "Download File Info"}, "Escape", 0},
      {{"file-info", "Download File Info"}, "Return", 1},
      {{"options", "Zaro Download Configuration"}, "Escape", 0},
      {{"options", "Zaro Download Configuration"}, "Return", 0},
      {{"speedlimit", "Speed Limiter settings"}, "Escape", 0},
      {{"speedlimit", "Speed Limiter settings"}, "Return", 0},
      {{"extension", "Add Zaro Download to your browser"}, "Return", 0},
      {{"properties", "File Properties"}, "Escape", 0},
      {{"properties", "File Properties"}, "Return", 0},
      {{"category:General", "Category properties"}, "Escape", 0},
      {{"category:General", "Category properties"}, "Return", 0},
      {{"torrent-settings", "Torrent settings"}, "Escape", 0},
      {{"torrent-settings", "Torrent settings"}, "Return", 0},
      {{"about", "About Zaro Download"}, "Return", 0},
      {{"shortcuts", "Keyboard shortcuts"}, "Return", 0},
      {{"helpers", "Get ready for video downloads"}, "Escape", 0},
      {{"category-remove:Music", "Delete category"}, "Escape", 0},
  };
  // File Properties is of a download: the one listed.
  open(Json::array({stored_item(1, kept)}));
  std::size_t listed = 1;
  for (const Answer& a : answers) {
    SCOPED_TRACE(fmt::format("{}, {}", a.reach.title, a.key));
    const auto w = reach(a.reach.screen, a.reach.title);
    ASSERT_TRUE(w);
    if (a.reach.screen == "addurl" && std::string_view(a.key) == "Return") hand_->type("http://127.0.0.1:9/typed.bin");
    hand_->key(a.key);
    EXPECT_TRUE(gone(a.reach.title));
    if (a.next) {
      EXPECT_TRUE(active(*a.next)) << a.key << " opened no " << *a.next;
      hand_->key("Escape");
      EXPECT_TRUE(gone(*a.next));
    }
    listed += a.added;
    EXPECT_TRUE(wait_until([&] { return items() == listed; }, 20s)) << items();
  }
}

}  // namespace
