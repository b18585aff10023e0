// Queue decisions, dropped texts and files, the torrent name check and rule word matching.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <fstream>

#include "engine/files/state.h"
#include "store/drop_sorting.h"
#include "store/new_item.h"
#include "store/queue_logic.h"
#include "store/rule_words.h"
#include "store/torrent_names.h"
#include "store/tests/store_test_env.h"

namespace {

using Kind = store::QueueItemState::Kind;
using Clock = std::chrono::system_clock;

// The time handed in is the moment the 30-second retry wait is counted from; the try count is what
// a retry limit is compared with.
store::QueueItemState failed(std::uint32_t tries, Clock::time_point when) { return {Kind::failed, tries, when}; }

}  // namespace

// One `now` serves the whole test, both for building failure times and for the calls, so waits
// such as 29 and 30 s are exact however long the test takes to run.
TEST(QueueLogic, FinishedAndNextPicks) {
  const auto now = Clock::now();
  store::Queue q{.name = "q", .files_at_once = 2, .items = {1, 2, 3, 4}, .sync = false, .schedule = {}};
  EXPECT_TRUE(store::is_finished(store::Queue{}, {}));
  // Item 1 is running and takes one of the two slots, so a single slot is free. It goes to the
  // first waiting item in queue order, 2, while 3 and 4 stay behind.
  EXPECT_EQ(store::pick_next(q, {{1, {Kind::running}}, {2, {Kind::waiting}}, {3, {Kind::waiting}}, {4, {Kind::waiting}}}, now),
            (std::vector<std::uint64_t>{2}));
  // A limit of 0 still lets one item through, so such a queue doesn't stall. Item 1 has no entry
  // in the states here and is passed over without an error.
  q.files_at_once = 0;
  EXPECT_EQ(store::pick_next(q, {{2, {Kind::waiting}}, {3, {Kind::waiting}}}, now), (std::vector<std::uint64_t>{2}));
  // Four free slots still give just one pick: held and complete items are skipped, and so is item
  // 3, which has no state.
  q.files_at_once = 4;
  EXPECT_EQ(store::pick_next(q, {{1, {Kind::held}}, {2, {Kind::complete}}, {4, {Kind::waiting}}}, now),
            (std::vector<std::uint64_t>{4}));

  // Without a retry limit a failed item comes back after 30 s, not 29, and the queue never ends.
  EXPECT_TRUE(store::pick_next(q, {{1, failed(9, now - std::chrono::seconds(29))}}, now).empty());
  EXPECT_EQ(store::pick_next(q, {{1, failed(9, now - std::chrono::seconds(30))}}, now), (std::vector<std::uint64_t>{1}));
  // Item 1 failed this very moment and can't be picked yet, but it will be retried later, so
  // "nothing to pick" must not be taken for "finished".
  EXPECT_FALSE(store::is_finished(q, {{1, failed(9, now)}, {2, {Kind::complete}}}));

  // With a limit of 2, two tries use the item up. Its failure lies five minutes back, far beyond
  // the 30 s wait, so only the limit can keep it from being picked. Item 4 has no state, and that
  // doesn't hold the queue open.
  q.schedule.retries = 2;
  const store::QueueStates twice = {{1, failed(2, now - std::chrono::minutes(5))}, {2, {Kind::complete}},
                                    {3, {Kind::complete}}};
  EXPECT_TRUE(store::pick_next(q, twice, now).empty());
  EXPECT_TRUE(store::is_finished(q, twice));
  // One try is below the limit of 2, so a retry is still due.
  EXPECT_FALSE(store::is_finished(q, {{1, failed(1, now)}}));
  // A held item isn't picked, yet it keeps the queue unfinished.
  EXPECT_FALSE(store::is_finished(q, {{1, {Kind::held}}}));
}

TEST(DropSorting, TextsPathsAndRepeats) {
  // Only the https and ftp texts count as addresses; mailto and magnet links go to the others with
  // the plain words. Blanks around an address don't hinder its recognition, but they are kept in
  // the result, so whoever uses the entry still has to deal with them.
  const auto sorted = drop::sort_dropped_texts(
      {"  https://example.org/a.zip \n", "mailto:me@example.org", "magnet:?xt=urn:btih:abc", "ftp://h/f", "plain words"});
  EXPECT_EQ(sorted.addresses, (std::vector<std::string>{"  https://example.org/a.zip \n", "ftp://h/f"}));
  EXPECT_EQ(sorted.others, (std::vector<std::string>{"mailto:me@example.org", "magnet:?xt=urn:btih:abc", "plain words"}));

  const auto folder = zdtest::fresh_folder("drop");
  // Each temporary stream is closed at the end of its statement, so the files exist on disk before
  // the sorting looks at them.
  for (const char* name : {"LIST.TXT", "page.Html", "links.csv", "file.torrent", "noext"}) std::ofstream(folder / name) << "x";
  // This folder bears the name of a link list, which shows that the extension alone isn't enough:
  // it has to be a file.
  std::filesystem::create_directory(folder / "links.txt");
  const auto paths = drop::sort_dropped_paths({folder / "LIST.TXT", folder / "links.txt", folder / "page.Html",
                                               folder / "missing.txt", folder / "file.torrent", folder / "noext",
                                               folder / "links.csv"});
  // Extensions are compared without regard to letter case, and the result keeps the order of the
  // input.
  EXPECT_EQ(paths.link_lists, (std::vector<std::filesystem::path>{folder / "LIST.TXT", folder / "page.Html", folder / "links.csv"}));
  // The four are the folder `links.txt`, the missing file, the torrent and the file without an
  // extension. A path that doesn't exist is sorted here too, not dropped.
  EXPECT_EQ(paths.others.size(), 4u);

  // The first of each repeated link stays in its place; "a" and "A" are different links.
  EXPECT_EQ(transfer::unique_links({"a", "b", "a", "A"}), (std::vector<std::string>{"a", "b", "A"}));
}

TEST(TorrentNames, Check) {
  using torrent_names::FileEntry;
  struct Case {
    const char* name;
    torrent_names::NameMetadata metadata;
    // The two switches are independent: `windows` brings in the device name and colon rules, while
    // `ignore_case` decides whether names differing only in case collide.
    bool windows, ignore_case;
    // Empty means that the names pass; otherwise both the reported path and the reason must match
    // exactly.
    std::optional<torrent_names::UnsafeName> want;
  };
  // Each entry is a list of path parts and an attribute string; a `p` in that string, as in "p" or
  // "xp", marks padding. The torrent's own name "t" doesn't appear in reported paths.
  auto several = [](std::vector<FileEntry> files) {
    return torrent_names::NameMetadata{std::move(files), true, std::string("t"), "UTF-8"};
  };
  // One byte over the limit of 255.
  const std::string long_part(256, 'a');
  // For a clash, the later file is the one reported, its parts joined with "/". A byte that can't
  // be decoded shows up as U+FFFD (EF BF BD), and the report ends at that part, before the "..".
  // The UTF-16 row passes its length, 6, because the text holds zero bytes and would otherwise end
  // at the first; its literal is split so that the "a" isn't read as part of the hex escape.
  const Case cases[] = {
      {"one file without a name", {{{{}, ""}}, false, std::nullopt, "UTF-8"}, true, true, std::nullopt},
      {"empty path list", several({{{}, ""}}), true, true, torrent_names::UnsafeName{"", "a file without a name"}},
      {"case twins, case ignored", several({{{"Dir", "a.txt"}, ""}, {{"dir", "A.txt"}, ""}}), true, true,
       torrent_names::UnsafeName{"dir/A.txt", "two files whose names differ only by letter case"}},
      {"case twins, case counted", several({{{"Dir", "a.txt"}, ""}, {{"dir", "A.txt"}, ""}}), true, false, std::nullopt},
      {"same path, case ignored", several({{{"a"}, ""}, {{"a"}, ""}}), true, true,
       torrent_names::UnsafeName{"a", "two files whose names differ only by letter case"}},
      {"same path, case counted", several({{{"a"}, ""}, {{"a"}, ""}}), false, false,
       torrent_names::UnsafeName{"a", "two files with the same name"}},
      {"padding files skipped", several({{{".pad", "0"}, "p"}, {{".pad", "0"}, "xp"}, {{"ok"}, ""}}), true, true, std::nullopt},
      {"device name by Windows rules", several({{{"CON.txt"}, ""}}), true, true,
       torrent_names::UnsafeName{"CON.txt", "a Windows device name (CON, NUL, COM1…)"}},
      {"device name without them", several({{{"CON.txt"}, ""}}), false, true, std::nullopt},
      {"colon by Windows rules", several({{{"a:b"}, ""}}), true, true,
       torrent_names::UnsafeName{"a:b", "a character Windows doesn't allow in a name"}},
      {"colon without them", several({{{"a:b"}, ""}}), false, true, std::nullopt},
      {"trailing dot", several({{{"a."}, ""}}), true, true, torrent_names::UnsafeName{"a.", "a name ending with a dot or a space"}},
      {"backslash", several({{{"a\\b"}, ""}}), false, true, torrent_names::UnsafeName{"a\\b", "a separator or control character in a name"}},
      {"slash in a part", several({{{"a/b"}, ""}}), false, true, torrent_names::UnsafeName{"a/b", "a separator or control character in a name"}},
      {"dot dot", several({{{"x", ".."}, ""}}), false, true, torrent_names::UnsafeName{"x/..", "an empty, `.` or `..` name"}},
      {"empty part", several({{{"x", ""}, ""}}), false, true, torrent_names::UnsafeName{"x/", "an empty, `.` or `..` name"}},
      {"part over 255 bytes", several({{{long_part}, ""}}), false, true, torrent_names::UnsafeName{long_part, "a name longer than 255 bytes"}},
      // An undecodable part fails on its own account; the parts after it are never left unchecked.
      {"undecodable second part", several({{{"ok", "bad\xFF", ".."}, ""}}), true, true,
       torrent_names::UnsafeName{"ok/bad\xEF\xBF\xBD", "a name that isn't valid text in the torrent's encoding"}},
      {"UTF-16 by its mark", several({{{std::string("\xFF\xFE" "a\0b\0", 6)}, ""}}), true, true, std::nullopt},
      {"legacy encoding", torrent_names::NameMetadata{{{{"caf\xE9"}, ""}}, true, std::nullopt, "windows-1252"}, true, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = torrent_names::check_file_names(c.metadata, c.windows, c.ignore_case);
    if (!c.want) {
      // The streamed text is evaluated only when the expectation fails, so `r.error()` isn't
      // touched on a result that holds a value.
      EXPECT_TRUE(r.has_value()) << r.error().path << " (" << r.error().why << ")";
    } else {
      // This has to be an ASSERT, since the next line reads the error. A failure here leaves the
      // test, and later rows don't run.
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), *c.want);
    }
  }
  EXPECT_EQ(torrent_names::describe({"a/CON", "a Windows device name (CON, NUL, COM1…)"}),
            "this torrent has a file name that isn't safe to write here: a/CON (a Windows device name (CON, NUL, COM1…))");
}

TEST(RuleWords, Cases) {
  struct Case {
    const char* pattern;
    const char* text;
    bool want;
  };
  // "|" separates alternatives, and one match is enough. Within an alternative all words must
  // occur, in any order and also inside longer words: "s01" is found in "s01e02". An empty
  // alternative matches nothing, so "a |" still needs an "a". "?" stands for exactly one
  // character, which is why "s0?" fails on "xs0", whereas "*" may stand for none and matches even
  // empty text. Letter case is ignored, accented letters included.
  const Case cases[] = {
      {"1080p|720p", "show 720p web", true},  {"1080p|720p", "show 480p", false},
      {"show s01", "the show s01e02", true},   {"s01 show", "the show s01e02", true},
      {"show s01", "the show s02", false},     {"s0?e*", "the show s03e07 hdtv", true},
      {"s0?", "xs0", false},                   {"Show", "the show", true},
      {"a |", "has a", true},                  {"a |", "nothing", false},
      {"|", "anything", false},                {"*", "", true},
      {"*", "text", true},                     {"ÉTÉ", "un été", true},
      {"?", "", false},                        {"a*c", "xabbbcx", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
    EXPECT_EQ(rss::rule_words_match(c.pattern, c.text), c.want);
  }
}

// A single wildcard word matches exactly where glibc's fnmatch finds "*word*" in the text.
TEST(RuleWords, AgreesWithFnmatch) {
  // Keep these words lower case and free of spaces, "|", brackets and backslashes: fnmatch counts
  // letter case and gives brackets and backslashes a meaning of their own, so the two sides would
  // no longer be comparable.
  const char* words[] = {"a*b", "?", "??", "a?c", "*", "*a*", "ab*", "*ab", "a**b", "?*?", "b?*a", "abc"};
  const char* texts[] = {"", "a", "b", "ab", "ba", "abc", "aabbcc", "cab", "acbac", "bbbbba", "xyz", "abcabc"};
  for (const char* word : words) {
    // fnmatch has to match the whole text, so the stars on both sides turn it into a search: "a?c"
    // becomes "*a?c*" and is found in "abcabc".
    const std::string around = std::string("*") + word + "*";
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(word) + " / " + text);
      EXPECT_EQ(rss::rule_words_match(word, text), ::fnmatch(around.c_str(), text, 0) == 0);
    }
  }
}

TEST(NewItem, StartingValuesAndStateFileMatch) {
  const auto folder = zdtest::fresh_folder("new-item");
  const auto address = *url::Url::parse("https://example.org/File.bin");
  store::Item item = model::new_item(4, address, folder / "File.bin", settings::BuiltinCategory::programs);
  EXPECT_EQ(item.file_name, "File.bin");
  EXPECT_EQ(item.status, store::DownloadStatus::queued);
  EXPECT_EQ(item.downloaded, 0u);
  ASSERT_TRUE(item.added.has_value());
  // The value comes from the clock, so only its length is checked: 20 characters, which needs days
  // and hours padded to two digits.
  EXPECT_EQ(item.added->size(), std::string("Mar 04 17:05:09 2026").size());
  EXPECT_TRUE(item.log.empty());
  // A path ending in a slash has no last part, so the file name is empty.
  EXPECT_EQ(model::new_item(5, address, "/dir/", settings::BuiltinCategory::general).file_name, "");
  // Time 0 is 1 January 1970 in UTC but still 31 December 1969 in zones west of it, so either
  // month is right, depending on the local time zone.
  EXPECT_EQ(model::format_timestamp(std::chrono::system_clock::from_time_t(0)).substr(0, 3) == "Jan" ||
                model::format_timestamp(std::chrono::system_clock::from_time_t(0)).substr(0, 3) == "Dec",
            true);

  EXPECT_FALSE(model::state_file_matches(item));  // none yet
  state::ResumeState s;
  s.url = *url::Url::parse("https://example.org/file.bin");  // differs in letter case only
  s.final_url = s.url;
  s.dest = item.dest;
  s.size = 10;
  // The write must succeed, or the mismatch below would merely show that there is no file.
  ASSERT_TRUE(state::write_fields(s, state::state_file_path(item.dest)).has_value());
  EXPECT_FALSE(model::state_file_matches(item));
  // Only `url` is corrected; `final_url` keeps the lower-case address, so the match rests on the
  // former.
  s.url = address;
  ASSERT_TRUE(state::write_fields(s, state::state_file_path(item.dest)).has_value());
  EXPECT_TRUE(model::state_file_matches(item));
  // The temporary stream empties the file, writes and closes it within this statement, so the next
  // check reads the damaged text. Unreadable state counts as no match, not as an error to handle.
  std::ofstream(state::state_file_path(item.dest)) << "{ damaged";
  EXPECT_FALSE(model::state_file_matches(item));
}
