// The torrent files window over a real .torrent made by the torrent library, on a private X
// server: the Files command opens it from the kept .torrent file, its rows list the torrent's
// files with their sizes and states, its check marks change the download's chosen files while
// it stays open (one file always stays chosen), Escape closes it; in English, Arabic and
// Japanese, light and dark, with screenshots. The rules of the check marks as a table besides.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <string>
#include <vector>

#include "app/actions/run_action.h"
#include "app/slots/window_slots.h"
#include "texts/number_texts.h"
#include "app/torrent/kept_torrent.h"
#include "testing/app_host.h"
#include "testing/child_process.h"
#include "testing/ui_driver.h"
#include "torrent/torrent_create.h"
#include "testing/window_test.h"
#include "windows/torrent/tests/sample_languages.h"
#include "ui/tests/x_window_test.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "windows/torrent/file_choice_rules.h"
#include "windows/torrent/torrent_files_window.h"

namespace torrent_files_test {

using namespace fixture::ui_names;
using fixture::AppHost;
using Host = fixture::WindowScript<app::App>;
using torrents::FileChoice;
using torrents::TorrentFileEntry;

using fixture::use_language;

// Checks the tick rules on plain entries, with no window: one file has to stay chosen whatever is
// unticked.
TEST(TorrentFileRules, SelectAllAndTheLastChosenFile) {
  const auto entries = [](std::vector<bool> chosen) {
    std::vector<TorrentFileEntry> out;
    // Numbers go up in twos, so entry 1 has number 2; a choice that held list positions instead of
    // file numbers would fail the cases.
    for (std::size_t i = 0; i < chosen.size(); ++i)
      out.push_back({.path = fmt::format("f{}", i), .length = 10 * (i + 1), .number = 2 * i, .chosen = chosen[i]});
    return out;
  };
  // One starting set of ticks, at most one action on it, and the choice that must come out.
  struct Case {
    const char* what;
    std::vector<bool> before;
    int select_all;  // -1: untouched, 0 unticked, 1 ticked
    int toggle;      // -1: none, else the entry's box
    FileChoice want;
  };
  // A wanted choice is the chosen file numbers, whether that is every file, and their total
  // length. Unticking the middle of three files leaves numbers 0 and 4 and a length of 10 + 30 =
  // 40.
  const std::vector<Case> cases{
      {"unticking Select all keeps the last file", {true, true, true}, 0, -1, {{4}, false, 30}},
      {"ticking it chooses every file", {false, true, false}, 1, -1, {{0, 2, 4}, true, 60}},
      {"a file's box unticks it", {true, true, true}, -1, 1, {{0, 4}, false, 40}},
      {"the last chosen file stays chosen", {false, true, false}, -1, 1, {{2}, false, 20}},
      {"one file: unticking Select all leaves it", {true}, 0, -1, {{0}, true, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto e = entries(c.before);
    // The entries are changed in place, so the choice is worked out afterwards from the same list.
    if (c.select_all >= 0) torrentfiles::select_all(e, c.select_all == 1);
    if (c.toggle >= 0) torrentfiles::toggle_entry(e, static_cast<std::size_t>(c.toggle));
    EXPECT_EQ(torrentfiles::choice_of(e), c.want);
  }
  // An empty list counts as all chosen, since no entry in it is unticked.
  EXPECT_TRUE(torrentfiles::all_chosen({}));
}

// Keeps a freshly made torrent ready for the window. The tests share its hash and content folder
// through the two fields, and add the download to an App themselves.
class TorrentFilesWindow : public zdtest::XWindowTest<> {
 protected:
  TorrentFilesWindow() : XWindowTest("torrent-files-window", true) {}
  void SetUp() override {
    XWindowTest::SetUp();
    // English is set before and after each test, so a run in Arabic or Japanese does not leave its
    // language to the next one.
    use_language("en");
    // The torrent's contents: a folder of three files, the second one empty.
    content_ = dir_ / "Album";
    fs::create_directories(content_ / "disc 2");
    fixture::write_text_file(content_ / "cover.jpg", std::string(3000, 'c'));
    // The empty file is a case of its own: its row must still read as fully done with a size of
    // zero.
    fixture::write_text_file(content_ / "notes.txt", "");
    fixture::write_text_file(content_ / "disc 2" / "track.flac", std::string(70000, 't'));
    auto made = torrent::create_torrent(content_);
    // A fatal failure in SetUp keeps the test body from running, so the body can rely on the hash
    // and the kept torrent.
    ASSERT_TRUE(made) << made.error().message;
    hash_ = made->info_hash;
    ASSERT_TRUE(torrents::save_kept_torrent(hash_, made->bytes));
  }
  void TearDown() override {
    use_language("en");
    XWindowTest::TearDown();
  }
  // The App's download of the torrent, its files all there.
  void add_download(app::App& a) {
    app::ListEntry e;
    // The Files command names its download by this id, and next_id is then set one above it so
    // that the two do not collide.
    e.item.id = 5;
    e.item.file_name = "Album";
    e.item.dest = dir_ / "Album";
    e.item.status = store::DownloadStatus::stopped;
    // No file list means that every file is chosen; a list appears only once some file is left
    // out.
    e.item.torrent = store::TorrentSpec{.hash = hash_, .files = std::nullopt, .folder = content_};
    a.items.push_back(std::move(e));
    a.next_id = 6;
  }
  // A file's row is one text node with tabs between path, size and state. Asking for a tab leaves
  // out the labels that have none.
  static std::vector<std::string> rows(UiDriver& driver, const UiWindow& w) {
    std::vector<std::string> out;
    for (const UiNode& n : driver.nodes(w))
      if (n.role == NodeRole::text && n.name.find('\t') != std::string::npos) out.push_back(n.name);
    return out;
  }
  // Reads the choice stored in the download, not the ticks on screen, and returns a copy made
  // inside on_ui. The App must already hold an item, because front() on an empty list is
  // undefined.
  template <class H>
  static std::optional<std::vector<std::uint64_t>> chosen(H& host) {
    return host.on_ui([&] { return host.app.items.front().item.torrent->files; });
  }
  fs::path content_;
  std::string hash_;
};

// In each language and theme, opened by the Files command.
class TorrentFilesLooks : public TorrentFilesWindow, public testing::WithParamInterface<fixture::WindowLook> {};

// The steps build on each other: each press starts from the choice the one before it left, so
// their order matters.
TEST_P(TorrentFilesLooks, ChecksChooseTheFilesWhileOpen) {
  app::App app;
  const auto ran = fixture::run_scripted_window([&] { torrentfiles::run_torrent_files_window(app); },
                                                [&](fixture::ScriptedFrame& ui) {
    Host host{ui, app};
    UiDriver driver;
    host.on_ui([&] { add_download(host.app); });
    host.on_ui([&] {
      // Cleared before the command runs, so the window opens with every file chosen.
      host.app.items.front().item.torrent->files.reset();
      app::NoWindow none;
      app::run_action(host.app, {.kind = app::ActionKind::TorrentFiles}, app::ActionSubject{5}, none);
    });
    const std::string title = host.tr("Torrent files");
    const auto w = driver.wait_for_window(title);
    ASSERT_TRUE(w) << "the Files command opens the window";

    // The rows: path, size, state; every file is there in full.
    const std::string full = host.on_ui([] { return i18n::format_percent(1.0, 1); });
    // The expected texts come from the program's own formatters in the current language, so the
    // same comparison holds for each look.
    const auto size = [&](std::uint64_t n) { return host.on_ui([n] { return i18n::format_size(n); }); };
    const std::vector<std::string> want{"cover.jpg\t" + size(3000) + "\t" + full,
                                        "disc 2/track.flac\t" + size(70000) + "\t" + full,
                                        "notes.txt\t" + size(0) + "\t" + full};
    std::vector<std::string> got;
    ASSERT_TRUE(fixture::wait_until([&] {
      got = rows(driver, *w);
      // Sorted, so the order in which the nodes are reported does not matter; the wanted rows
      // above are written in that same order.
      std::ranges::sort(got);
      return got == want;
    }, 20s)) << ::testing::PrintToString(got);
    // The download stores file numbers, not row positions, so they are read from the open form.
    // The checks below take the entries in the order cover, flac, notes.
    const auto numbers = host.on_ui([&] {
      std::vector<std::uint64_t> n;
      for (const auto& e : host.app.slots->torrent_files->entries) n.push_back(e.number);
      return n;
    });
    ASSERT_EQ(numbers.size(), 3u);
    const auto box = [&](const std::string& path) { return driver.wait_for_node(*w, NodeRole::check_box, path); };

    // Unticking the flac file: applied at once, its row says Skipped.
    auto flac = box("disc 2/track.flac");
    ASSERT_TRUE(flac);
    ASSERT_TRUE(driver.press(*w, *flac));
    // With the second entry unticked, the first and third numbers remain. The window is still
    // open, so the change cannot have waited for it to close.
    ASSERT_TRUE(fixture::wait_until([&] { return chosen(host) == std::vector<std::uint64_t>{numbers[0], numbers[2]}; }, 20s));
    EXPECT_TRUE(fixture::wait_until([&] {
      const auto r = rows(driver, *w);
      return std::ranges::find(r, "disc 2/track.flac\t" + size(70000) + "\t" + host.tr("Skipped")) != r.end();
    }, 20s)) << ::testing::PrintToString(rows(driver, *w));
    const auto select_all = driver.wait_for_node(*w, NodeRole::check_box, host.tr("Select all"));
    ASSERT_TRUE(select_all);
    // A box that reports no check state counts as ticked here, and so fails the check.
    EXPECT_FALSE(select_all->checked.value_or(true));
    ASSERT_TRUE(fixture::Screenshots(ZD_TORRENT_ARTEFACTS).take(driver, *w, GetParam().file_name("torrent-files")));

    // Select all chooses every file again (no choice stored); unticked, only the last stays.
    ASSERT_TRUE(driver.press(*w, *select_all));
    ASSERT_TRUE(fixture::wait_until([&] { return chosen(host) == std::nullopt; }, 20s));
    // The box is looked up again and must show its tick first; a press sent earlier could act on
    // the old state and choose everything instead of clearing it.
    ASSERT_TRUE(driver.press(*w, *driver.wait_for_node(*w, NodeRole::check_box, host.tr("Select all"),
                                                      [](const UiNode& n) { return n.checked.value_or(false); })));
    // The third entry, notes.txt, is the one kept, by the same rule as in the table of cases
    // above.
    ASSERT_TRUE(fixture::wait_until([&] { return chosen(host) == std::vector<std::uint64_t>{numbers[2]}; }, 20s));
    // The last chosen file cannot be unticked.
    ASSERT_TRUE(driver.press(*w, *box("notes.txt")));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, "notes.txt",
                                     [](const UiNode& n) { return n.checked.value_or(false); }));
    EXPECT_EQ(chosen(host), std::vector<std::uint64_t>{numbers[2]});
    const auto log = host.on_ui([&] { return host.app.items.front().item.log; });
    // The choice has changed three times by now: one file off, all on, all but the last off. The
    // newest log line must speak of one file.
    ASSERT_GE(log.size(), 3u);
    // The expected line goes through the same plural lookup in the current language, so this check
    // needs no sample row of its own.
    EXPECT_EQ(log.back().text, host.on_ui([] {
      return i18n::catalogue().translate_plural(i18n::current_language(), 1, "{n} file chosen to download",
                                                "{n} files chosen to download");
    }));

    // Escape closes it and empties the App's slot.
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    // The form leaves the slot first, and only then is the window itself expected to disappear.
    ASSERT_TRUE(fixture::wait_until([&] { return !host.on_ui([&] { return host.app.slots->torrent_files.has_value(); }); }, 20s));
    ASSERT_TRUE(fixture::window_gone(driver, title));
  }, GetParam(), {.position = {100, 80}});
  // An ASSERT inside the script leaves only the script's lambda, so control still comes here and
  // the run's own error is reported separately.
  ASSERT_TRUE(ran) << ran.error();
}

// Each pairing of language and theme becomes a test with its own name, and with its own screenshot
// file.
INSTANTIATE_TEST_SUITE_P(Looks, TorrentFilesLooks, testing::ValuesIn(fixture::looks({"en", "ar", "ja"})),
                         fixture::look_name);

// Twenty files: fifteen rows show, the bar scrolls to the last ones.
TEST_F(TorrentFilesWindow, ALongListScrolls) {
  const fs::path many = dir_ / "Many";
  fs::create_directories(many);
  // Two-digit numbers make name order and number order agree: part02 sorts before part10. The
  // sizes run from 100 to 119 bytes, so no two files are alike.
  for (int i = 0; i < 20; ++i) fixture::write_text_file(many / fmt::format("part{:02}.bin", i), std::string(100 + i, 'x'));
  auto made = torrent::create_torrent(many);
  ASSERT_TRUE(made);
  ASSERT_TRUE(torrents::save_kept_torrent(made->info_hash, made->bytes));
  fixture::run_app_host([](app::App& a) { torrentfiles::run_torrent_files_window(a); }, [&](AppHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      app::ListEntry e;
      e.item.id = 9;
      e.item.file_name = "Many";
      e.item.torrent = store::TorrentSpec{.hash = made->info_hash, .files = std::nullopt, .folder = many};
      host.app.items.push_back(std::move(e));
      app::NoWindow none;
      app::run_action(host.app, {.kind = app::ActionKind::TorrentFiles}, app::ActionSubject{9}, none);
    });
    const auto w = driver.wait_for_window("Torrent files");
    ASSERT_TRUE(w);
    // The prefix leaves out the Select all box, which has the same role as the files' boxes.
    const auto shown = [&] {
      std::vector<std::string> out;
      for (const UiNode& n : driver.nodes(*w))
        if (n.role == NodeRole::check_box && n.name.starts_with("part")) out.push_back(n.name);
      return out;
    };
    // The order is taken from the open form, so the test does not depend on how the torrent
    // library arranges files.
    const auto paths = host.on_ui([&] {
      std::vector<std::string> out;
      for (const auto& entry : host.app.slots->torrent_files->entries) out.push_back(entry.path);
      return out;
    });
    ASSERT_EQ(paths.size(), 20u);
    // Fifteen of twenty rows fit, so the lowest scroll position starts at row 20 - 15 = 5. The
    // size check above has to come first, or these iterators could run past the end.
    const std::vector<std::string> top(paths.begin(), paths.begin() + 15), bottom(paths.begin() + 5, paths.end());
    ASSERT_TRUE(fixture::wait_until([&] { return shown() == top; }, 20s)) << ::testing::PrintToString(shown());
    std::optional<UiNode> bar;
    ASSERT_TRUE(fixture::wait_until([&] {
      for (const UiNode& n : driver.nodes(*w))
        if (n.role == NodeRole::scroll_bar) bar = n;
      return bar.has_value();
    }, 20s));
    // The value asked for is far larger than the number of rows; the list must stop with its last
    // row at the bottom, showing rows 5 to 19.
    ASSERT_TRUE(driver.set_value(*w, *bar, "1000"));
    ASSERT_TRUE(fixture::wait_until([&] { return shown() == bottom; }, 20s)) << ::testing::PrintToString(shown());
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    ASSERT_TRUE(fixture::wait_until([&] { return !host.on_ui([&] { return host.app.slots->torrent_files.has_value(); }); }, 20s));
  });
}

}  // namespace torrent_files_test
