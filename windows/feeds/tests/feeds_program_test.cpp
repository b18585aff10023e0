// The feeds window in the real program on a private X server, the feeds served by nginx: an RSS
// feed and an Atom feed added on the Feeds page list their articles; a rule made on the Download
// rules page takes the RSS feed's next article, whose .torrent becomes a download in the list; the
// feeds and the rule are in rss.json. Screenshots of both pages, light and dark, in three languages.
// The same window under a window manager with the keyboard alone, as real keys: a feed added with
// Enter, an article downloaded from its list, a rule's feed ticked in its list. An article clicked
// by hand shows its date as the UI language writes it (English, Hebrew, Arabic, Chinese, Japanese).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "testing/app_host.h"
#include "testing/child_process.h"
#include "testing/nginx.h"
#include "testing/ui_driver.h"
#include "testing/window_test.h"
#include "texts/ui_language.h"
#include "torrent/torrent_create.h"
#include "testing/program_test.h"
#include "testing/program_window.h"
#include "ui/tests/x_window_test.h"

namespace feeds_program_test {

using namespace fixture::program_names;

std::string rss_document(const std::string& items) {
  return R"(<?xml version="1.0"?><rss version="2.0"><channel><title>Night shows</title>)" + items +
         "</channel></rss>";
}
std::string rss_item(const std::string& guid, const std::string& title, const std::string& torrent) {
  return fmt::format(R"(<item><guid>{}</guid><title>{}</title><enclosure url="{}" type="application/x-bittorrent" length="4096"/></item>)",
                     guid, title, torrent);
}

class FeedsProgram : public fixture::ProgramTest {
 protected:
  FeedsProgram() : ProgramTest("feeds-program", ZD_PROGRAM) {}
  std::optional<UiWindow> open(const Json& extra) {
    write_list(extra);
    return start();
  }
  // An English text as the program shows it in `language`, from the catalogue it ships; a menu
  // text of `context` without its mnemonic's "&".
  static std::string shown(std::string_view language, std::string_view english, std::string_view context = {}) {
    // As the program ships it: this process may hold the samples of the folder's other tests.
    std::string text = fixture::shipped_translation(language, english, context);
    if (!context.empty()) std::erase(text, '&');
    return text;
  }
  // The feeds window, opened from the Tasks menu of a window in `language`.
  std::optional<UiWindow> open_feeds(const UiWindow& w, std::string_view language = "en") {
    const auto tasks = driver().wait_for_node(w, NodeRole::menubar_item, shown(language, "&Tasks", "menubar"));
    if (!tasks || !driver().press(w, *tasks)) return std::nullopt;
    const auto menu = driver().wait_for_window("zarodownload menu 0");
    if (!menu) return std::nullopt;
    std::optional<UiNode> item;
    fixture::wait_until([&] {
      for (const auto& n : driver().nodes(*menu))
        if (n.role == NodeRole::menu_item && n.name.starts_with(shown(language, "&RSS feeds...", "menu"))) item = n;
      return item.has_value();
    });
    if (!item || !driver().press(*menu, *item)) return std::nullopt;
    return driver().wait_for_window(shown(language, "RSS feeds"));
  }
  bool press(const UiWindow& w, NodeRole role, const std::string& name) {
    const auto n = driver().wait_for_node(w, role, name);
    return n && driver().press(w, *n);
  }
  bool set(const UiWindow& w, const std::string& name, const std::string& value) {
    const auto n = driver().wait_for_node(w, NodeRole::edit, name);
    return n && driver().set_value(w, *n, value) &&
           driver().wait_for_node(w, NodeRole::edit, name, [&](const UiNode& e) { return e.value == value; });
  }
  bool add_feed(const UiWindow& w, const std::string& address) {
    return set(w, "Feed address", address) && press(w, NodeRole::button, "Add feed");
  }
  bool shot(const UiWindow& w, const std::string& name) {
    const auto frames = [&] { return driver().frames_of(w.title); };
    // The window draws what the last step changed and then, idle, nothing more: the picture is
    // taken after three more frames, or once half a second went by without one.
    const std::uint64_t seen = frames();
    std::uint64_t last = seen;
    auto last_at = std::chrono::steady_clock::now();
    fixture::wait_until([&] {
      const std::uint64_t now = frames();
      if (now >= seen + 3) return true;
      if (now != last) {
        last = now;
        last_at = std::chrono::steady_clock::now();
      }
      return std::chrono::steady_clock::now() - last_at >= 500ms;
    }, 20s);
    return driver().screenshot(w, fs::path(ZD_FEEDS_ARTEFACTS) / (name + ".png"));
  }
};

TEST_F(FeedsProgram, FeedsAddedAndARuleTakesTheNextArticleIntoTheList) {
  fixture::NginxServer nginx;
  // The torrent the rule will take: a small folder of its own.
  const fs::path content = dir_ / "Show S01E02";
  fs::create_directories(content);
  fixture::write_text_file(content / "episode.mkv", std::string(50000, 'e'));
  auto made = torrent::create_torrent(content);
  ASSERT_TRUE(made) << made.error().message;
  fixture::write_text_file(nginx.root() / "show-2.torrent", std::string(made->bytes.begin(), made->bytes.end()));
  fixture::write_text_file(nginx.root() / "night.rss",
                           rss_document(rss_item("n1", "Show S01E01", nginx.url("/show-1.torrent")) +
                                        rss_item("n0", "Other programme 3x01", nginx.url("/other.torrent"))));
  fixture::write_text_file(nginx.root() / "day.atom",
                           R"(<feed xmlns="http://www.w3.org/2005/Atom"><title>Day shows</title>)"
                           R"(<entry><id>urn:d1</id><title>Morning news 1x04</title><updated>2026-12-18</updated>)"
                           R"(<link rel="enclosure" type="application/x-bittorrent" href=")" +
                               nginx.url("/news.torrent") + R"("/></entry></feed>)");

  const auto w = open(Json::object());
  ASSERT_TRUE(w) << log();
  const auto f = open_feeds(*w);
  ASSERT_TRUE(f) << log();
  EXPECT_TRUE(driver().wait_for_node(*f, NodeRole::text, "Type a feed's address above and click Add feed."));

  // A bad address is refused; the two feeds are added and read.
  ASSERT_TRUE(add_feed(*f, "ftp://nowhere.example/feed"));
  EXPECT_TRUE(driver().wait_for_node(*f, NodeRole::text, "A feed's address starts with http:// or https://"));
  ASSERT_TRUE(add_feed(*f, nginx.url("/night.rss")));
  ASSERT_TRUE(driver().wait_for_node(*f, NodeRole::list_option, "Night shows", {}, 30s)) << log();
  ASSERT_TRUE(driver().wait_for_node(*f, NodeRole::list_option, "Show S01E01", {}, 30s)) << log();
  EXPECT_TRUE(driver().wait_for_node(*f, NodeRole::list_option, "Other programme 3x01"));
  ASSERT_TRUE(add_feed(*f, nginx.url("/day.atom")));
  ASSERT_TRUE(driver().wait_for_node(*f, NodeRole::list_option, "Day shows", {}, 30s)) << log();
  ASSERT_TRUE(driver().wait_for_node(*f, NodeRole::list_option, "Morning news 1x04", {}, 30s)) << log();
  EXPECT_TRUE(driver().wait_for_node(*f, NodeRole::text, "1 article"));
  fs::create_directories(ZD_FEEDS_ARTEFACTS);
  EXPECT_TRUE(shot(*f, "feeds-page-en-light"));

  // A rule for the show, on the night feed only.
  ASSERT_TRUE(press(*f, NodeRole::tab, "Download rules"));
  ASSERT_TRUE(press(*f, NodeRole::button, "New rule"));
  ASSERT_TRUE(set(*f, "Name", "The show"));
  ASSERT_TRUE(set(*f, "Must contain", "show"));
  const auto night = driver().wait_for_node(*f, NodeRole::check_box, "Night shows");
  ASSERT_TRUE(night);
  ASSERT_TRUE(driver().press(*f, *night));
  ASSERT_TRUE(driver().wait_for_node(*f, NodeRole::text, "Matches 1 article now (it adds new ones only):")) << log();
  EXPECT_TRUE(driver().wait_for_node(*f, NodeRole::list_option, "Show S01E01"));
  EXPECT_TRUE(shot(*f, "rules-page-en-light"));

  // The night feed's next article: the rule takes it and its torrent joins the list.
  fixture::write_text_file(nginx.root() / "night.rss",
                           rss_document(rss_item("n2", "Show S01E02", nginx.url("/show-2.torrent")) +
                                        rss_item("n1", "Show S01E01", nginx.url("/show-1.torrent")) +
                                        rss_item("n0", "Other programme 3x01", nginx.url("/other.torrent"))));
  ASSERT_TRUE(press(*f, NodeRole::tab, "Feeds"));
  ASSERT_TRUE(driver().wait_for_node(*f, NodeRole::button, "Refresh")) << "the Feeds page is shown";
  ASSERT_TRUE(press(*f, NodeRole::list_option, "Night shows"));
  ASSERT_TRUE(driver().wait_for_node(*f, NodeRole::list_option, "Night shows", [](const widgets::Node& n) { return n.selected.value_or(false); }));
  ASSERT_TRUE(driver().wait_for_node(*f, NodeRole::text, "2 articles"));
  ASSERT_TRUE(press(*f, NodeRole::button, "Refresh"));
  ASSERT_TRUE(driver().wait_for_node(*f, NodeRole::list_option, "Show S01E02", {}, 30s)) << log();
  // The rule's torrent is in the list file.
  Json list;
  ASSERT_TRUE(fixture::wait_until([&] {
    list = saved_list();
    return list.is_object() && list["items"].size() == 1;
  }, 60s)) << list.dump(1) << log();
  EXPECT_EQ(list["items"][0]["file_name"], "episode.mkv");
  EXPECT_EQ(list["items"][0]["category"], "Torrents");

  // Close saves the feeds and the rule.
  ASSERT_TRUE(press(*f, NodeRole::button, "Close"));
  Json saved;
  ASSERT_TRUE(fixture::wait_until([&] {
    saved = Json::parse(fixture::read_text_file(dir_ / "rss.json"), nullptr, false);
    return saved.is_object() && saved["feeds"].size() == 2 && saved["rules"].size() == 1;
  }, 30s)) << saved.dump(1) << log();
  EXPECT_EQ(saved["rules"][0]["name"], "The show");
  EXPECT_EQ(saved["rules"][0]["must"], "show");
  EXPECT_TRUE(driver().wait_for_node(*w, NodeRole::list_option, "episode.mkv", {}, 30s)) << "shown in the list";
  stop();

  // Both pages in three languages, light and dark.
  for (const char* language : {"en", "ar", "ja"}) {
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(fmt::format("{} {}", language, dark ? "dark" : "light"));
      const auto main = open({{"language", language}, {"always_dark", dark}});
      ASSERT_TRUE(main) << log();
      const auto again = open_feeds(*main, language);
      ASSERT_TRUE(again) << log();
      ASSERT_TRUE(driver().wait_for_node(*again, NodeRole::list_option, "Night shows"));
      const std::string name = fmt::format("{}-{}", language, dark ? "dark" : "light");
      EXPECT_TRUE(shot(*again, "feeds-" + name));
      ASSERT_TRUE(press(*again, NodeRole::tab, shown(language, "Download rules")));
      ASSERT_TRUE(driver().wait_for_node(*again, NodeRole::list_option, "The show"));
      EXPECT_TRUE(shot(*again, "rules-" + name));
      stop();
    }
  }
}

class FeedsKeys : public fixture::FramedProgramTest {
 protected:
  FeedsKeys() : FramedProgramTest("feeds-keys", ZD_PROGRAM) {}
  // The control with the keyboard focus, as "role 'name'".
  std::string focused(const UiWindow& w) {
    for (const UiNode& n : driver().nodes(w))
      if (n.focused && n.role != NodeRole::text && n.role != NodeRole::other)
        return fmt::format("{} '{}'", widgets::role_name(n.role), n.name);
    return "nothing";
  }
  // Tab, as a person presses it, until the control of that role and name has the focus (a window's
  // stops go round within a few dozen presses).
  bool tab_to(const UiWindow& w, NodeRole role, const std::string& name) {
    const std::string wanted = fmt::format("{} '{}'", widgets::role_name(role), name);
    std::vector<std::string> walked;
    for (int i = 0; i < 24; ++i) {
      if (focused(w) == wanted) return true;
      const std::string before = focused(w);
      hand_->key("Tab");
      fixture::wait_until([&] { return focused(w) != before; }, 5s);
      walked.push_back(focused(w));
    }
    ADD_FAILURE() << "Tab never reached " << wanted << "; it went " << fmt::format("{}", fmt::join(walked, ", "));
    return false;
  }
  bool active(const std::string& title) {
    return fixture::wait_until([&] {
      for (const UiWindow& w : driver().windows())
        if (w.title == title && w.active && w.frames > 2) return true;
      return false;
    });
  }
};

TEST_F(FeedsKeys, AFeedItsArticleAndARulesFeedAreReachedWithTheKeyboard) {
  fixture::NginxServer nginx;
  fixture::write_text_file(nginx.root() / "night.rss",
                           rss_document(rss_item("n2", "Show S01E02", nginx.url("/show-2.torrent")) +
                                        rss_item("n1", "Show S01E01", nginx.url("/show-1.torrent"))));
  write_list();
  ASSERT_TRUE(start()) << log();
  ASSERT_EQ(run_second({"-show", "rss"}), 0) << second_log();
  ASSERT_TRUE(active("RSS feeds")) << log();
  const auto f = window("RSS feeds");
  ASSERT_TRUE(f);

  // Typed into the address box, Enter adds the feed.
  ASSERT_TRUE(fixture::wait_until([&] { return focused(*f) == "edit 'Feed address'"; }, 20s)) << focused(*f);
  hand_->type(nginx.url("/night.rss"));
  ASSERT_TRUE(driver().wait_for_node(*f, NodeRole::edit, "Feed address",
                                     [&](const UiNode& n) { return n.value == nginx.url("/night.rss"); }));
  hand_->key("Return");
  ASSERT_TRUE(driver().wait_for_node(*f, NodeRole::list_option, "Night shows", {}, 30s)) << "Enter added no feed";
  ASSERT_TRUE(driver().wait_for_node(*f, NodeRole::list_option, "Show S01E02", {}, 30s)) << log();

  // The articles are a stop of the window: Down selects the first, Enter downloads it.
  ASSERT_TRUE(tab_to(*f, NodeRole::table, "Articles"));
  hand_->key("Down");
  ASSERT_TRUE(driver().wait_for_node(*f, NodeRole::list_option, "Show S01E02",
                                     [](const UiNode& n) { return n.selected.value_or(false) && n.focused; }));
  hand_->key("Return");
  ASSERT_TRUE(active("Add torrent")) << "Enter on the article downloaded nothing\n" << log();
  hand_->key("Escape");
  ASSERT_TRUE(gone("Add torrent"));
  ASSERT_TRUE(active("RSS feeds"));

  // The rules page through its tab; a new rule; its feeds list takes Space on the selected feed.
  ASSERT_TRUE(tab_to(*f, NodeRole::tab, "Feeds"));
  hand_->key("Right");
  // The Right shown before the first Tab: a walk that began from the Feeds tab would take the
  // page's change for its first step, and its last Tab would land past the button.
  ASSERT_TRUE(fixture::wait_until([&] { return focused(*f) == "tab 'Download rules'"; }, 20s)) << focused(*f);
  ASSERT_TRUE(driver().wait_for_node(*f, NodeRole::button, "New rule"));
  ASSERT_TRUE(tab_to(*f, NodeRole::button, "New rule"));
  hand_->key("space");
  ASSERT_TRUE(driver().wait_for_node(*f, NodeRole::list_option, "New rule")) << "the keyboard at " << focused(*f) << "\n" << log();
  ASSERT_TRUE(tab_to(*f, NodeRole::table, "Feeds"));
  hand_->key("Down");
  hand_->key("space");
  EXPECT_TRUE(driver().wait_for_node(*f, NodeRole::check_box, "Night shows",
                                     [](const UiNode& n) { return n.checked.value_or(false); }))
      << "Space ticked no feed";
  hand_->key("Escape");
  ASSERT_TRUE(gone("RSS feeds"));
  Json saved;
  EXPECT_TRUE(fixture::wait_until([&] {
    saved = Json::parse(fixture::read_text_file(dir_ / "rss.json"), nullptr, false);
    return saved.is_object() && saved["rules"].size() == 1 && saved["rules"][0]["feeds"].size() == 1;
  }, 30s)) << saved.dump(1);
}

// The check interval in an Arabic window: the digits an Arabic keyboard types go into the box,
// which shows them as typed, and the feeds are checked that often from then on.
TEST_F(FeedsKeys, TheCheckIntervalTakesTheDigitsOfAnArabicKeyboard) {
  write_list({{"language", "ar"}});
  ASSERT_TRUE(start()) << log();
  ASSERT_EQ(run_second({"-show", "rss"}), 0) << second_log();
  const std::string title = fixture::shipped_translation("ar", "RSS feeds", {});
  ASSERT_TRUE(active(title)) << log();
  const auto f = window(title);
  ASSERT_TRUE(f);
  const std::string name = fixture::shipped_translation("ar", "Check feeds every", {});
  const auto box = driver().wait_for_node(*f, NodeRole::edit, name);
  ASSERT_TRUE(box) << "no box named " << name;
  EXPECT_EQ(box->value, "\u0663\u0660") << "the 30 minutes shown in Arabic digits";
  hand_->click_node(*f, *box);
  ASSERT_TRUE(fixture::wait_until([&] { return focused(*f) == "edit '" + name + "'"; }, 10s)) << focused(*f);
  hand_->key("Ctrl+A");
  hand_->type("\u0661\u0665");  // 15
  EXPECT_TRUE(driver().wait_for_node(*f, NodeRole::edit, name, [](const UiNode& n) { return n.value == "\u0661\u0665"; }))
      << "the typed digits are not in the box";
  Json saved;
  EXPECT_TRUE(fixture::wait_until([&] {
    saved = Json::parse(fixture::read_text_file(dir_ / "rss.json"), nullptr, false);
    return saved.is_object() && saved.value("minutes", 0) == 15;
  }, 30s)) << saved.dump(1);
}

// An article's date in the UI language: the feed's RFC 822 date, shown under the articles once
// the article is clicked by hand, with the month's name and the digits of the language.
struct DateCase {
  const char* language;
  const char* date;  // the day as the language writes it (the program runs in UTC)
};
void PrintTo(const DateCase& c, std::ostream* out) { *out << c.language; }

class FeedDates : public FeedsKeys, public testing::WithParamInterface<DateCase> {};

TEST_P(FeedDates, AnArticlesDateReadsInTheUiLanguage) {
  fixture::NginxServer nginx;
  fixture::write_text_file(nginx.root() / "night.rss",
                           rss_document(R"(<item><guid>n1</guid><title>Show S01E01</title>)"
                                        R"(<pubDate>Tue, 08 Dec 2026 21:30:00 +0000</pubDate>)"
                                        R"(<enclosure url=")" + nginx.url("/show-1.torrent") +
                                        R"(" type="application/x-bittorrent" length="4096"/></item>)"));
  write_list({{"language", GetParam().language}});
  ASSERT_TRUE(start({"TZ=UTC"})) << log();
  ASSERT_EQ(run_second({"-show", "rss"}), 0) << second_log();
  std::optional<UiWindow> f;
  ASSERT_TRUE(fixture::wait_until([&] {
    for (const UiWindow& w : driver().windows())
      if (w.title == fixture::shipped_translation(GetParam().language, "RSS feeds", {}) && w.active && w.frames > 2) f = w;
    return f.has_value();
  })) << log();
  // The address typed into the box that has the focus, and Enter.
  ASSERT_TRUE(fixture::wait_until([&] { return focused(*f).starts_with("edit "); }, 20s)) << focused(*f);
  hand_->type(nginx.url("/night.rss"));
  ASSERT_TRUE(fixture::wait_until([&] {
    for (const UiNode& n : driver().nodes(*f))
      if (n.role == NodeRole::edit && n.value == nginx.url("/night.rss")) return true;
    return false;
  })) << "the address was not typed";
  hand_->key("Return");
  ASSERT_TRUE(driver().wait_for_node(*f, NodeRole::list_option, "Night shows", {}, 30s)) << log();
  const auto article = driver().wait_for_node(*f, NodeRole::list_option, "Show S01E01", {}, 30s);
  ASSERT_TRUE(article) << log();
  hand_->click_node(*f, *article);
  std::optional<UiNode> line;
  ASSERT_TRUE(fixture::wait_until([&] {
    for (const UiNode& n : driver().nodes(*f))
      if (n.role == NodeRole::text && n.name.find("Show S01E01") != std::string::npos && n.name != "Show S01E01") line = n;
    return line.has_value();
  })) << "no line names the clicked article";
  EXPECT_NE(line->name.find(GetParam().date), std::string::npos) << line->name;
  if (std::string_view(GetParam().language) != "en")
    EXPECT_EQ(line->name.find("Dec"), std::string::npos) << "an English month in " << line->name;
  EXPECT_TRUE(screenshot(*f, fs::path(ZD_FEEDS_ARTEFACTS) / fmt::format("feeds-date-{}.png", GetParam().language)));
}

INSTANTIATE_TEST_SUITE_P(Languages, FeedDates,
                         testing::Values(DateCase{"en", "Dec 8, 2026"}, DateCase{"he", "8 \u05d1\u05d3\u05e6\u05de\u05f3 2026"},
                                         DateCase{"ar", "\u0668 \u062f\u064a\u0633\u0645\u0628\u0631 \u0662\u0660\u0662\u0666"},
                                         DateCase{"zh-hans", "2026\u5e7412\u67088\u65e5"},
                                         DateCase{"ja", "2026\u5e7412\u67088\u65e5"}),
                         [](const testing::TestParamInfo<DateCase>& info) {
                           std::string name = info.param.language;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace feeds_program_test
