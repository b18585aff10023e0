// The link grabber window in a small host on a private X server: the sample links grouped in
// their packages, ticks of a package and of a link, the package editor following the selected
// row, Add to queue giving the ticked links of each package with the edited name and folder,
// Escape dropping everything; in English, Arabic and Japanese, light and dark, with screenshots.
// The summary and status texts as a table besides.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/adding/file_info_ops.h"
#include "app/slots/window_slots.h"
#include "app/feeds/grabber_intake.h"
#include "feeds/grabber/grabber_model.h"
#include "testing/app_host.h"
#include "testing/painted_order.h"
#include "texts/language_digits.h"
#include "testing/ui_driver.h"
#include "testing/window_test.h"
#include "texts/program_catalogue.h"
#include "texts/ui_language.h"
#include "ui/tests/x_window_test.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "windows/grabber/link_grabber_window.h"
#include "windows/grabber/links_table.h"

namespace link_grabber_window_test {

using namespace fixture::ui_names;
using fixture::AppHost;

// Sample translations (none ships with the program yet).
constexpr std::string_view kArabic =
    "@id\tlanguage.name\tالعربية\n"
    "\tLink grabber\tملتقط الروابط\n"
    "\tSource: {source}\tالمصدر: {source}\n"
    "\tName\tالاسم\n"
    "\tSize\tالحجم\n"
    "\tStatus\tالحالة\n"
    "\tHide web pages\tإخفاء صفحات الويب\n"
    "\t{n} of {total} selected\tتم تحديد {n} من {total}\n"
    "\tCheck all\tتحديد الكل\n"
    "\tUncheck all\tإلغاء تحديد الكل\n"
    "\tPackage\tالحزمة\n"
    "\tName:\tالاسم:\n"
    "\tPassword:\tكلمة المرور:\n"
    "\tSave to:\tالحفظ في:\n"
    "\tBrowse\tاستعراض\n"
    "\tExtract when done\tفك الضغط عند الانتهاء\n"
    "\tDelete archives after extracting\tحذف الأرشيفات بعد فك الضغط\n"
    "\tEach file's category folder\tمجلد فئة كل ملف\n"
    "\tAdd to queue\tإضافة إلى قائمة الانتظار\n"
    "\tStart\tبدء\n"
    "\tCancel\tإلغاء\n"
    "\tOnline\tمتصل\n"
    "\tOffline ({status})\tغير متصل ({status})\n"
    "unit\t{n} KB\t{n} ك.بايت\n"
    "unit\t{n} MB\t{n} م.بايت\n"
    "unit\t{n} GB\t{n} غ.بايت\n";
constexpr std::string_view kJapanese =
    "@id\tlanguage.name\t日本語\n"
    "\tLink grabber\tリンクグラバー\n"
    "\tSource: {source}\tソース: {source}\n"
    "\tName\t名前\n"
    "\tSize\tサイズ\n"
    "\tStatus\t状態\n"
    "\tHide web pages\tウェブページを隠す\n"
    "\t{n} of {total} selected\t{total} 件中 {n} 件を選択\n"
    "\tCheck all\tすべてチェック\n"
    "\tUncheck all\tすべて外す\n"
    "\tPackage\tパッケージ\n"
    "\tName:\t名前:\n"
    "\tPassword:\tパスワード:\n"
    "\tSave to:\t保存先:\n"
    "\tBrowse\t参照\n"
    "\tExtract when done\t完了後に展開\n"
    "\tDelete archives after extracting\t展開後にアーカイブを削除\n"
    "\tEach file's category folder\t各ファイルのカテゴリのフォルダー\n"
    "\tAdd to queue\tキューに追加\n"
    "\tStart\t開始\n"
    "\tCancel\tキャンセル\n"
    "\tOnline\tオンライン\n"
    "\tOffline ({status})\tオフライン ({status})\n";

const fixture::SampleLanguages kSamples({{"ar", kArabic}, {"ja", kJapanese}});
using fixture::use_language;

TEST(LinkGrabberTexts, SummaryAndStatus) {
  use_language("en");
  grabber::GrabberState state;
  grabber::add_sample_links(state);
  ASSERT_GE(state.packages.size(), 2u);
  // The volumes: one of them has no size, so only the count shows; the page's files have sizes.
  std::vector<std::string> summaries;
  for (std::size_t p = 0; p < state.packages.size(); ++p) summaries.push_back(grabber::package_summary(state, p));
  EXPECT_EQ(summaries[0], "3 files");
  EXPECT_EQ(summaries[1], "3 files, " + app::grouped_size_text(2'516'582 + 48'234'496 + 18'432));
  state.hide_web_pages = true;
  EXPECT_EQ(grabber::package_summary(state, 1), "2 files, " + app::grouped_size_text(2'516'582 + 48'234'496))
      << "a hidden page is not counted";

  using K = grabber::LinkStatus::Kind;
  const std::vector<std::pair<grabber::LinkStatus, std::string>> cases{
      {{K::NotChecked}, ""},          {{K::Checking}, "Checking..."},         {{K::Online}, "Online"},
      {{K::Offline, 410}, "Offline (410)"}, {{K::NeedsLogin}, "Needs a login"}, {{K::Busy}, "Busy, try later"},
      {{K::Failed, 0, "Connection refused"}, "Connection refused"}};
  for (const auto& [status, text] : cases) EXPECT_EQ(grabber::status_text(status), text);
}

// A package's count and size are joined as its language joins two parts of a phrase.
TEST(LinkGrabberTexts, TheSummaryJoinsCountAndSizeAsTheLanguageDoes) {
  i18n::use_test_catalogue(&i18n::program_catalogue());
  grabber::GrabberState state;
  grabber::add_sample_links(state);
  for (const auto& [language, comma] : {std::pair{"ar", "\xD8\x8C "}, {"ja", "\xE3\x80\x81"}, {"de", ", "}}) {
    i18n::set_language_by_code(std::string_view(language));
    EXPECT_EQ(i18n::catalogue().language_code(i18n::current_language()), language);
    EXPECT_NE(grabber::package_summary(state, 1).find(comma), std::string::npos)
        << language << ": " << grabber::package_summary(state, 1);
  }
  i18n::use_test_catalogue(nullptr);
  use_language("en");
}

class LinkGrabberWindow : public zdtest::XWindowTest<> {
 protected:
  LinkGrabberWindow() : XWindowTest("link-grabber-window", true) {}
  void TearDown() override {
    use_language("en");
    XWindowTest::TearDown();
  }
};

TEST_F(LinkGrabberWindow, PackagesTicksEditorAndAddInThreeLanguages) {
  fs::create_directories(ZD_GRABBER_ARTEFACTS);
  const bool dark_before = theme::exchange_dark_mode(false);
  // What Add handed over, caught before the App adds it.
  std::vector<grabber::ChosenPackage> handed;
  bool closed = false;
  fixture::run_app_host(
      [&](app::App& a) {
        if (!a.slots->grabber) return;
        auto outcome = grabber::open_link_grabber(a);
        if (outcome.kind == grabber::GrabberOutcome::Kind::nothing) return;
        a.slots->grabber.reset();
        closed = true;
        handed = std::move(outcome.packages);
      },
      [&](AppHost& host) {
        UiDriver driver;
        for (const char* language : {"en", "ar", "ja"}) {
          for (const bool dark : {false, true}) {
            SCOPED_TRACE(fmt::format("{} {}", language, dark ? "dark" : "light"));
            host.on_ui([&] {
              use_language(language);
              theme::exchange_dark_mode(dark);
              fixture::restyle_windows();
              closed = false;
              handed.clear();
              host.app.slots->grabber.emplace();
              grabber::add_sample_links(*host.app.slots->grabber);
              // A size whose Arabic units are longer than most.
              host.app.slots->grabber->links[3].size = 500'000;
            });
            const std::string title = host.tr("Link grabber");
            const auto w = driver.wait_for_window(title);
            ASSERT_TRUE(w);
            // Two packages, each row with its files; the offline volume arrived unticked.
            const auto row = [&](const std::string& starts) {
              return fixture::wait_for_node_starting(driver, *w, NodeRole::tree_row, starts, 20s);
            };
            ASSERT_TRUE(row("holiday")) << "the volumes' package";
            ASSERT_TRUE(row("holiday.part3.rar, " + host.tr("Offline ({status})").replace(
                                                          host.tr("Offline ({status})").find("{status}"), 8,
                                                          host.on_ui([] { return i18n::in_language_digits("404"); }))));
            ASSERT_TRUE(row("manual.pdf"));
            // Every size shows whole: its column is as wide as the longest in the language.
            std::vector<UiNode> sizes;
            ASSERT_TRUE(fixture::wait_until([&] {
              sizes.clear();
              for (const UiNode& n : driver.nodes(*w))
                if (n.author_id == "grabber-size") sizes.push_back(n);
              return sizes.size() == 5;
            }, 20s)) << sizes.size();
            for (const UiNode& n : sizes) EXPECT_EQ(n.text, n.name) << "a size cut";
            const auto box = [&](const std::string& name, bool checked) {
              return driver.wait_for_node(*w, NodeRole::check_box, name,
                                          [&](const UiNode& n) { return n.checked.value_or(false) == checked; });
            };
            ASSERT_TRUE(box("holiday.part3.rar", false));
            // Unticking setup.exe leaves two of the page's three files.
            ASSERT_TRUE(driver.press(*w, *box("setup.exe", true)));
            ASSERT_TRUE(box("setup.exe", false));
            // The page's package selected through its manual's row: the editor shows its name.
            const std::string page_name = host.on_ui([&] { return host.app.slots->grabber->packages[1].name; });
            ASSERT_TRUE(driver.press(*w, *row("manual.pdf")));
            auto name_box = driver.wait_for_node(*w, NodeRole::edit, host.tr("Name:").substr(0, host.tr("Name:").size() - 1),
                                                 [&](const UiNode& n) { return n.value == page_name; });
            ASSERT_TRUE(name_box) << page_name;
            ASSERT_TRUE(driver.set_value(*w, *name_box, "Manuals"));
            const auto folder_box = driver.wait_for_node(
                *w, NodeRole::edit, host.tr("Save to:").substr(0, host.tr("Save to:").size() - 1));
            ASSERT_TRUE(folder_box);
            ASSERT_TRUE(driver.set_value(*w, *folder_box, (dir_ / "manuals").string()));
            ASSERT_TRUE(row("Manuals"));
            // The package's archive password: found by its id, named for what it is, never published.
            std::optional<UiNode> secret;
            ASSERT_TRUE(fixture::wait_until([&] {
              for (const UiNode& n : driver.nodes(*w))
                if (n.author_id == "grabber-password") secret = n;
              return secret.has_value();
            }, 20s));
            EXPECT_EQ(secret->name, host.tr("Archive password"));
            ASSERT_TRUE(driver.set_value(*w, *secret, "pw-of-the-manuals"));
            ASSERT_TRUE(fixture::wait_until([&] {
              return host.on_ui([&] { return host.app.slots->grabber->packages[1].password == "pw-of-the-manuals"; });
            }, 20s));
            for (const UiNode& n : driver.nodes(*w))
              if (n.author_id == "grabber-password") EXPECT_EQ(n.value, "");
            // The list is named "Links", and typed letters select the row whose name begins with them.
            std::optional<UiNode> list;
            for (const UiNode& n : driver.nodes(*w))
              if (n.author_id == "grabber-list") list = n;
            ASSERT_TRUE(list);
            EXPECT_EQ(list->name, host.tr("Links"));
            if (std::string_view(language) == "en") {
              ASSERT_TRUE(driver.press(*w, *row("Manuals")));
              ASSERT_TRUE(driver.type_text(*w, "ind"));
              EXPECT_TRUE(fixture::wait_until([&] {
                return std::ranges::any_of(driver.nodes(*w), [](const UiNode& n) {
                  return n.role == NodeRole::tree_row && n.name.starts_with("index.html") && n.selected == true;
                });
              }, 20s));
            }
            std::uint64_t seen = 0;
            for (const UiWindow& o : driver.windows())
              if (o.title == title) seen = o.frames;
            fixture::wait_until([&] {
              return std::ranges::any_of(driver.windows(), [&](const UiWindow& o) { return o.title == title && o.frames >= seen + 3; });
            }, 20s);
            ASSERT_TRUE(driver.screenshot(*w, fs::path(ZD_GRABBER_ARTEFACTS) /
                                                  fmt::format("link-grabber-{}-{}.png", language, dark ? "dark" : "light")));

            if (std::string_view(language) == "ja") {
              // Escape throws everything away.
              ASSERT_TRUE(driver.send_key(*w, "Escape"));
              ASSERT_TRUE(fixture::wait_until([&] { return host.on_ui([&] { return closed; }); }, 20s));
              EXPECT_TRUE(host.on_ui([&] { return handed.empty(); }));
              continue;
            }
            const auto add = driver.wait_for_node(*w, NodeRole::button, host.tr("Add to queue"));
            ASSERT_TRUE(add);
            ASSERT_TRUE(driver.press(*w, *add));
            ASSERT_TRUE(fixture::wait_until([&] { return host.on_ui([&] { return closed; }); }, 20s));
            const auto got = host.on_ui([&] { return handed; });
            ASSERT_EQ(got.size(), 2u);
            std::vector<std::string> volumes, pages;
            for (const auto& l : got[0].links) volumes.push_back(l.name);
            for (const auto& l : got[1].links) pages.push_back(l.name);
            EXPECT_EQ(volumes, (std::vector<std::string>{"holiday.part1.rar", "holiday.part2.rar"}));
            EXPECT_EQ(pages, (std::vector<std::string>{"manual.pdf", "index.html"}));
            EXPECT_EQ(got[1].name, "Manuals");
            EXPECT_EQ(got[1].folder, dir_ / "manuals");
            EXPECT_NE(got[0].folder, dir_ / "manuals") << "the other package keeps its own folder";
            ASSERT_TRUE(fixture::wait_until([&] {
              return std::ranges::none_of(driver.windows(), [&](const UiWindow& o) { return o.title == title; });
            }, 20s));
          }
        }
        host.on_ui([] { theme::exchange_dark_mode(false); });
      });
  theme::exchange_dark_mode(dark_before);
}

// Ctrl+V over the list adds the clipboard's links with the source "Pasted"; with the Name box
// focused the same keys paste into the box and add no link.
// The host's step while the grabber is open: the window drawn, and `closed` set once it closed.
std::function<void(app::App&)> grabber_step(bool& closed) {
  return [&closed](app::App& a) {
    if (!a.slots->grabber) return;
    if (grabber::open_link_grabber(a).kind == grabber::GrabberOutcome::Kind::nothing) return;
    a.slots->grabber.reset();
    closed = true;
  };
}

TEST_F(LinkGrabberWindow, CtrlVAddsTheCopiedLinksUnlessAnEditorBoxHasTheFocus) {
  bool closed = false;
  fixture::run_app_host(
      grabber_step(closed),
      [&](AppHost& host) {
        UiDriver driver;
        host.on_ui([&] { host.app.slots->grabber.emplace(); });
        const auto w = driver.wait_for_window("Link grabber");
        ASSERT_TRUE(w);
        const auto links = [&] { return host.on_ui([&] { return host.app.slots->grabber ? host.app.slots->grabber->links.size() : 0; }); };
        ASSERT_TRUE(set_clipboard("see http://files.example/a/report.pdf and\nftp://files.example/b/data.zip\n"));
        ASSERT_TRUE(driver.send_key(*w, "Ctrl+V"));
        ASSERT_TRUE(fixture::wait_until([&] { return links() == 2; }, 20s)) << links();
        EXPECT_EQ(host.on_ui([&] { return host.app.slots->grabber->source; }), "Pasted");
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::tree_row, "report.pdf"));

        // The Name box of the package editor takes the next paste.
        ASSERT_TRUE(set_clipboard("http://files.example/c/other.iso"));
        ASSERT_TRUE(fixture::press_node(driver, *w, NodeRole::edit, "Name"));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, "Name", [](const UiNode& n) { return n.focused; }));
        ASSERT_TRUE(driver.send_key(*w, "Ctrl+A"));
        ASSERT_TRUE(driver.send_key(*w, "Ctrl+V"));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, "Name",
                                         [](const UiNode& n) { return n.value == "http://files.example/c/other.iso"; }));
        EXPECT_EQ(links(), 2u);
        ASSERT_TRUE(driver.send_key(*w, "Escape"));
        ASSERT_TRUE(fixture::wait_until([&] { return host.on_ui([&] { return closed; }); }, 20s));
      });
}

// A page's address alone, with web pages hidden: the count line says the page is hidden, where it
// read "0 of 0 selected" as if nothing had come; with the pages shown it counts the page.
TEST_F(LinkGrabberWindow, APageAloneSaysThatItIsHidden) {
  bool closed = false;
  fixture::run_app_host(
      grabber_step(closed),
      [&](AppHost& host) {
        UiDriver driver;
        host.on_ui([&] {
          host.app.settings.grabber_hide_pages = true;
          app::open_grabber_with(host.app, "Browser", {{.address = "https://news.example/today/front.html"}});
        });
        const auto w = driver.wait_for_window("Link grabber");
        ASSERT_TRUE(w);
        // The count line, once it reads `text`; the texts of the window when it never did.
        std::string seen;
        const auto count = [&](const std::string& text) {
          return fixture::wait_until([&] {
            seen.clear();
            for (const UiNode& n : driver.nodes(*w)) {
              if (n.role != NodeRole::text) continue;
              if (n.name == text) return true;
              seen += " [" + n.name + "]";
            }
            return false;
          }, 20s);
        };
        EXPECT_TRUE(count("0 of 0 selected   1 web page hidden")) << seen;
        ASSERT_TRUE(fixture::press_node(driver, *w, NodeRole::check_box, "Hide web pages"));
        EXPECT_TRUE(count("1 of 1 selected")) << seen;
        ASSERT_TRUE(driver.send_key(*w, "Escape"));
        ASSERT_TRUE(fixture::wait_until([&] { return host.on_ui([&] { return closed; }); }, 20s));
      });
}

// A link's file name as the table paints it, in a left-to-right and a right-to-left language: its
// words, then its extension, from left to right, as the download list shows it (read from the
// painted text's shaped glyphs).
TEST_F(LinkGrabberWindow, AFileNameReadsLeftToRightInBothDirections) {
  bool closed = false;
  fixture::run_app_host(
      grabber_step(closed),
      [&](AppHost& host) {
        UiDriver driver;
        const std::string name = "تقرير سنوي.pdf";
        for (const std::string_view language : {"ja", "ar"}) {
          SCOPED_TRACE(language);
          host.on_ui([&] {
            use_language(language);
            fixture::restyle_windows();
            closed = false;
            host.app.slots->grabber.emplace();
            grabber::add_links(*host.app.slots->grabber,
                               {{.address = "https://files.example/%D8%AA%D9%82%D8%B1%D9%8A%D8%B1%20"
                                            "%D8%B3%D9%86%D9%88%D9%8A.pdf"}},
                               "Pasted", {});
          });
          const auto w = driver.wait_for_window(host.tr("Link grabber"));
          ASSERT_TRUE(w);
          const auto cell = driver.wait_for_node(*w, NodeRole::cell, name);
          ASSERT_TRUE(cell);
          const bool rtl = language == "ar";
          EXPECT_TRUE(fixture::painted_left_of(cell->text, rtl, "تق", "pdf"))
              << "the name's words, then its extension, left to right";
          ASSERT_TRUE(driver.send_key(*w, "Escape"));
          ASSERT_TRUE(fixture::wait_until([&] { return host.on_ui([&] { return closed; }); }, 20s));
        }
      });
}

// 20,000 dropped links: the window opens with the first slice and keeps drawing while the rest
// join a slice per frame, showing how far it got, with Add and Start unavailable until all are in.
TEST_F(LinkGrabberWindow, ManyLinksJoinWhileTheWindowShowsHowFar) {
  fs::create_directories(ZD_GRABBER_ARTEFACTS);
  bool hold = true;  // the logic step's slices wait until the test has seen the progress
  fixture::run_app_host(
      [&](app::App& a) {
        if (!a.slots->grabber) return;
        if (!hold) (void)app::step_queued_links(a, *a.slots->grabber);
        if (grabber::open_link_grabber(a).kind == grabber::GrabberOutcome::Kind::nothing) return;
        a.slots->grabber.reset();
      },
      [&](AppHost& host) {
        UiDriver driver;
        host.on_ui([&] {
          std::vector<grabber::LinkRecord> records;
          for (int i = 0; i < 20'000; ++i) {
            records.push_back({.address = fmt::format("https://d.example/set{}.part{}.rar", i / 2, i % 2 + 1)});
          }
          app::open_grabber_with(host.app, "Dropped links", records);
        });
        const auto w = driver.wait_for_window("Link grabber");
        ASSERT_TRUE(w);
        const auto text_node = [&](std::string_view part) {
          return fixture::wait_until([&] {
            return std::ranges::any_of(driver.nodes(*w), [&](const UiNode& n) {
              return n.text.find(part) != std::string::npos || n.name.find(part) != std::string::npos;
            });
          }, 20s);
        };
        ASSERT_TRUE(text_node("Adding links: 2000 of 20000"));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Start", [](const UiNode& n) { return !n.enabled; }));
        std::uint64_t seen = 0;
        for (const UiWindow& o : driver.windows())
          if (o.title == w->title) seen = o.frames;
        ASSERT_TRUE(fixture::wait_until([&] {
          return std::ranges::any_of(driver.windows(), [&](const UiWindow& o) { return o.title == w->title && o.frames >= seen + 3; });
        }, 20s)) << "the window keeps drawing while links wait";
        ASSERT_TRUE(driver.screenshot(*w, fs::path(ZD_GRABBER_ARTEFACTS) / "link-grabber-adding.png"));
        host.on_ui([&] { hold = false; });
        ASSERT_TRUE(text_node("20000 of 20000 selected"));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Start", [](const UiNode& n) { return n.enabled; }));
        EXPECT_EQ(host.on_ui([&] { return host.app.slots->grabber->refresh_walks; }), 1u);
        ASSERT_TRUE(driver.send_key(*w, "Escape"));
      });
}

}  // namespace link_grabber_window_test
