// Row texts, find, action targets, folders and the running-downloads text of the download list.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <tuple>

#include "app/list/action_targets.h"
#include "app/list/find_rows.h"
#include "app/list/row_texts.h"
#include "app/list/running_text.h"
#include "app/tests/test_env.h"
#include "errors/error_texts.h"
#include "errors/ui_wording.h"
#include "store/list_json.h"
#include "texts/tests/texts_env.h"
#include "texts/regional.h"

namespace list_rows_test {

using store::DownloadStatus;

// Hand-built store items go through the functions behind the download list: cell texts, find, the
// targets of an action, the same-folder test and the line on running downloads. Most tests walk a
// table of named cases, so a failing entry is reported under its own name. The expected texts
// depend on the UI language and the regional settings, which are global state: a test sets them
// before it asks for texts and puts them back when it has changed them. One test also writes a
// list to its file format and reads it again.
store::Item item(std::uint64_t id, std::string name, DownloadStatus status = DownloadStatus::queued) {
  store::Item i;
  i.id = id;
  // The URL has to be built before the next line, because that one moves the name away.
  i.url = url::Url::parse("https://files.example.org/dl/" + name).value();
  i.file_name = std::move(name);
  // Reads the file name from the item, since the parameter has been moved from by now.
  i.dest = "/home/u/Downloads/" + i.file_name;
  i.status = status;
  return i;
}

TEST(RowTexts, Cells) {
  zdtest::use_language("en");
  struct Case {
    const char* name;
    store::Item item;
    app::RowFacts facts;
    // Each case checks just the cells it is about, so the other cells can change without breaking
    // it.
    std::function<void(const app::RowTexts&)> check;
  };
  // A row counts as running when it has a job. The cases that pass empty facts have none and so
  // expect neither rate nor time left.
  auto running = [](double speed) {
    return app::RowFacts{.queued = false, .extracting = false, .job = app::RowJob{.speed = speed}};
  };
  store::Item sized = item(1, "a.TAR.GZ", DownloadStatus::downloading);
  // 3000 - 1000 leaves 2000 bytes, which at 1000 bytes per second gives "2 sec". The rate is
  // divided by 1024: 1000 / 1024 = 0.977 KB.
  sized.size = 3000;
  sized.downloaded = 1000;
  store::Item unknown_size = item(2, "noext", DownloadStatus::downloading);
  store::Item failed = item(3, "trailing.", DownloadStatus::error);
  // Both texts are set so that the case can tell which of them the description cell shows.
  failed.description = "mine";
  failed.error = "the server said no";
  store::Item torrent = item(4, "t.iso", DownloadStatus::stopped);
  torrent.torrent = store::TorrentSpec{};
  torrent.torrent->uploaded = 500;
  // Copied after the upload count is set, so both torrents have uploaded 500 bytes. With 1000
  // downloaded the ratio is 500 / 1000 = 0.50, while the first one has no download to divide by.
  store::Item seeded = torrent;
  seeded.downloaded = 1000;
  store::Item complete = item(5, "pack.zip", DownloadStatus::complete);
  store::Item dated = item(6, "d.bin", DownloadStatus::stopped);
  // Dates are stored as text in this fixed form. The cell has to show it rearranged by the
  // regional setting applied below.
  dated.added = "Mar 05 17:04:09 2025";

  const Case cases[] = {
      {"extension lower-cased after the last dot; time left and rate", sized, running(1000),
       [](const app::RowTexts& r) {
         EXPECT_EQ(r.extension, "gz");
         EXPECT_EQ(r.time_left, "2 sec");
         EXPECT_EQ(r.transfer_rate, "0.977 KB/sec");
         EXPECT_EQ(r.source, "Web");
         EXPECT_EQ(r.state_key, "Downloading");
         // An empty cell means that peers don't apply to a web download. A torrent without peers
         // shows "0" instead.
         EXPECT_TRUE(r.peers.empty());
         EXPECT_TRUE(r.q.empty());
       }},
      {"no dot, unknown size: no extension, no time left", unknown_size, running(1000),
       [](const app::RowTexts& r) {
         EXPECT_EQ(r.extension, "");
         EXPECT_EQ(r.time_left, "");
         // The item never had a size set, and that reads as an empty cell, not as zero bytes.
         EXPECT_EQ(r.size, "");
       }},
      {"speed of 1 byte per second or less: no time left", sized, running(1.0),
       [](const app::RowTexts& r) { EXPECT_EQ(r.time_left, ""); }},
      {"not running: no rate, no time left", sized, {},
       [](const app::RowTexts& r) {
         EXPECT_EQ(r.transfer_rate, "");
         EXPECT_EQ(r.time_left, "");
       }},
      {"error text replaces the description; name ending in a dot", failed, {},
       [](const app::RowTexts& r) {
         EXPECT_EQ(r.extension, "");
         EXPECT_EQ(r.description, "the server said no");
         EXPECT_EQ(r.state_key, "Error");
       }},
      {"torrent that downloaded nothing: ratio 0.00", torrent, {},
       [](const app::RowTexts& r) {
         EXPECT_EQ(r.source, "Torrent");
         EXPECT_EQ(r.share_ratio, "0.00");
         EXPECT_EQ(r.peers, "0");
       }},
      {"torrent ratio with two decimals", seeded, {},
       [](const app::RowTexts& r) { EXPECT_EQ(r.share_ratio, "0.50"); }},
      {"extracting shows its text; the state key stays", complete,
       app::RowFacts{.queued = true, .extracting = true, .job = std::nullopt},
       [](const app::RowTexts& r) {
         EXPECT_EQ(r.status, "Extracting...");
         // The status cell changes with what the row is doing, but the key still comes from the
         // stored status.
         EXPECT_EQ(r.state_key, "Complete");
         EXPECT_TRUE(r.queued);
       }},
      {"stored dates shown, missing ones empty", dated, {},
       [](const app::RowTexts& r) {
         // Looks for the date part alone, so the time that may follow it is not pinned down here.
         EXPECT_NE(r.added.find("2025-03-05"), std::string::npos) << r.added;
         EXPECT_EQ(r.last_try, "");
       }},
  };
  // Has to come before the row texts are made. Year, month, day order is what turns the stored
  // March date into 2025-03-05.
  regional::apply(settings::Regional{.custom = true, .order = settings::DateOrder::ymd, .clock24 = true});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(app::row_texts(c.item, c.facts));
  }
  // Back to the default settings, or later tests in the same process would format dates in this
  // order.
  regional::apply(settings::Regional{});
}

// A failure is worded in the UI language of the moment it is shown: a list saved while the UI
// was German reads Japanese, then English, after the switch; an older list's text stays as stored.
TEST(RowTexts, AFailureReadsInTheLanguageOfTheMomentItIsShown) {
  errors::use_ui_language();  // as the program's start does
  zdtest::use_language("de");
  const download::DownloadError not_found = download::DownloadError::Status{404};
  store::Item failed = item(7, "report.zip", DownloadStatus::error);
  // The text is fixed in German here, since that language was chosen above. The structured failure
  // on the next line is what lets the row be worded anew later.
  failed.error = errors::user_error_text(not_found);  // as a failed download's end stores it
  failed.failure = store::StoredFailure{not_found};
  store::Item older = item(8, "old.zip", DownloadStatus::error);  // as an older list has it: the text alone
  older.error = failed.error;
  EXPECT_NE(app::row_texts(failed, {}).description.find("der Server antwortete"), std::string::npos);

  // The trip through the file format shows that the failure itself is saved, not just its German
  // text.
  store::ListFile list;
  list.settings = settings::default_settings();
  list.items = {failed, older};
  const std::string text = store::write_list_file(list);
  // Stops here if the failure was not written, as the checks after reading depend on it.
  ASSERT_NE(text.find("\"failure\""), std::string::npos) << text;
  const auto read = store::read_list_file(text);
  ASSERT_TRUE(read.has_value()) << read.error().text();
  // Both items are indexed below, so a shorter list must end the test.
  ASSERT_EQ(read->items.size(), 2u);

  const struct {
    const char* language;
    std::string_view says;
  } shown[] = {{"ja", "サーバーの応答"}, {"en", "the server answered"}};
  for (const auto& s : shown) {
    SCOPED_TRACE(s.language);
    // Switches before the row texts are requested, because the wording is picked at that moment
    // and not when the list was read.
    zdtest::use_language(s.language);
    const std::string now = app::row_texts(read->items[0], {}).description;
    EXPECT_NE(now.find(s.says), std::string::npos) << now;
    EXPECT_NE(now.find("404 Not Found"), std::string::npos) << now;
    // The capitalised word would be left over from the German text. The English wording has
    // "server" in lower case and the search minds case, so it doesn't trip this check.
    EXPECT_EQ(now.find("Server"), std::string::npos) << now;
    EXPECT_EQ(app::failure_text(read->items[0]), now);
    EXPECT_EQ(app::row_texts(read->items[1], {}).description, *failed.error) << "the older list's text as stored";
  }
  // Leaves English set for the tests that follow.
  zdtest::use_language("en");
}

TEST(FindRows, SearchOrderAndFields) {
  std::map<std::uint64_t, store::Item> items;
  items[1] = item(1, "Report.pdf");
  items[2] = item(2, "movie.mkv");
  items[2].description = "Holiday film";
  items[3] = item(3, "report-2.pdf");
  // Referrers are kept apart from the items, keyed by download id, so find has to ask for them
  // through the second callback.
  std::map<std::uint64_t, std::string> referers{{2, "https://blog.example.net/post"}};
  // The callbacks capture both maps by reference, so the maps must outlive this object. The
  // pointer handed out stays valid as long as its map entry does.
  const find::RowSource rows{
      .item = [&](std::uint64_t id) -> const store::Item* {
        const auto it = items.find(id);
        return it == items.end() ? nullptr : &it->second;
      },
      .referer = [&](std::uint64_t id) -> std::optional<std::string> {
        const auto it = referers.find(id);
        if (it == referers.end()) return std::nullopt;
        return it->second;
      }};
  const std::vector<std::uint64_t> shown{1, 2, 3};
  struct Case {
    const char* name;
    find::FindRequest request;
    // The cursor and the expected result are download ids, not positions in the shown list.
    std::optional<std::uint64_t> cursor;
    std::optional<std::uint64_t> want;
  };
  using R = find::FindRequest;
  // With rows 1, 2, 3 and the cursor on 3, the search looks at 1, 2 and then 3, so "report" finds
  // 1. With the cursor on 2 it looks at 3, 1 and then 2, which is how "movie" still finds its own
  // row. In the host case the three rows share one host, so the first row after the cursor wins.
  const Case cases[] = {
      {"blank text finds nothing", R{.text = "   "}, std::nullopt, std::nullopt},
      {"starts after the cursor", R{.text = "report"}, 1, 3},
      {"wraps round", R{.text = "report"}, 3, 1},
      {"cursor's own row comes last", R{.text = "movie"}, 2, 2},
      {"no cursor: first row", R{.text = "report"}, std::nullopt, 1},
      {"match case", R{.text = "report", .match_case = true}, std::nullopt, 3},
      {"whole string", R{.text = "report.pdf", .whole = true}, std::nullopt, 1},
      {"description only when asked", R{.text = "holiday"}, std::nullopt, std::nullopt},
      {"description", R{.text = "holiday", .file_name = false, .description = true}, std::nullopt, 2},
      {"referrer of the hand-off", R{.text = "blog.example", .file_name = false, .addresses = true}, std::nullopt, 2},
      {"host", R{.text = "files.example.org", .file_name = false, .addresses = true, .whole = true}, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find::search_rows(c.request, shown, rows, c.cursor), c.want);
  }
}

TEST(FindRows, TextMatchesByCaseAndWholeString) {
  using R = find::FindRequest;
  // These cases test a single comparison without rows. An empty text matches here, whereas the
  // search above finds nothing for a blank one, so that refusal belongs to the search.
  const std::tuple<const char*, R, const char*, bool> cases[] = {
      {"case folded, part", R{.text = "ABC"}, "abc.zip", true},
      {"case folded, whole", R{.text = "ABC", .whole = true}, "abc.zip", false},
      {"case folded, whole and equal", R{.text = "ABC", .whole = true}, "abc", true},
      {"match case, part", R{.text = "ABC", .match_case = true}, "abc.zip", false},
      {"match case, same case", R{.text = "abc", .match_case = true}, "xabc.zip", true},
      {"non-ASCII folded", R{.text = "ÄRGER"}, "ärger.txt", true},
      {"empty text in any candidate", R{.text = ""}, "anything", true},
      {"empty text, whole, empty candidate", R{.text = "", .whole = true}, "", true},
      {"longer than the candidate", R{.text = "abc.zip.part"}, "abc.zip", false},
  };
  for (const auto& [name, request, candidate, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(find::text_matches(request, candidate), want);
  }
}

TEST(ActionTargets, ClickedRowAndSelection) {
  const std::vector<std::uint64_t> selected{4, 7, 9};
  EXPECT_EQ(app::action_targets(selected, true, 7), selected);
  // Row 5 was clicked but is not in the selection, so the action goes to that row alone and leaves
  // 4, 7 and 9 out.
  EXPECT_EQ(app::action_targets(selected, true, 5), std::vector<std::uint64_t>{5});
  // Without a clicked row the id is ignored and the selection is used.
  EXPECT_EQ(app::action_targets(selected, false, 5), selected);
  EXPECT_TRUE(app::action_targets(std::span<const std::uint64_t>{}, false, 1).empty());
}

TEST(InSameFolder, ComparesComponents) {
  store::Item subject = item(1, "a.bin");
  store::Item other = item(2, "b.bin");
  store::Item bare = item(3, "c.bin");
  // A bare name has an empty parent path, which would equal the empty folder in the last check if
  // the two were simply compared.
  bare.dest = "c.bin";
  EXPECT_TRUE(app::in_same_folder(subject, "/home/u/Downloads/", other));
  // A doubled or trailing slash makes no difference, as the paths are compared part by part.
  EXPECT_TRUE(app::in_same_folder(subject, "/home/u//Downloads", other));
  // A download is not its own neighbour, even though its folder matches.
  EXPECT_FALSE(app::in_same_folder(subject, "/home/u/Downloads", subject));
  EXPECT_FALSE(app::in_same_folder(subject, "/home/u", other));
  EXPECT_FALSE(app::in_same_folder(subject, "", bare));
}

TEST(ExistingFileOnly, FilesOnly) {
  const auto folder = zdtest::root() / "existing-file-only";
  std::filesystem::create_directories(folder);
  // The temporary stream is closed at the end of this statement, so the file exists on disk before
  // the checks.
  std::ofstream(folder / "f.txt") << "x";
  EXPECT_EQ(app::existing_file_only(folder / "f.txt"), folder / "f.txt");
  // The folder does exist, so existence alone is not enough to be returned.
  EXPECT_EQ(app::existing_file_only(folder), std::nullopt);
  EXPECT_EQ(app::existing_file_only(folder / "missing"), std::nullopt);
  EXPECT_EQ(app::existing_file_only(std::nullopt), std::nullopt);
}

TEST(RunningText, CountAndSpeed) {
  zdtest::use_language("en");
  // With nothing running there is no text at all, rather than a text with a count of zero.
  EXPECT_EQ(app::running_text({}), std::nullopt);
  const std::vector<double> one{2048.0};
  EXPECT_EQ(app::running_text(one), "1 downloading, 2.000 KB/sec");
  const std::vector<double> two{1024.0, 1024.0};
  // Speeds are added up before formatting: 1024 + 1024 = 2048 bytes, or 2.000 KB, the same as the
  // single download above.
  EXPECT_EQ(app::running_text(two), "2 downloading, 2.000 KB/sec");
}

}  // namespace list_rows_test
