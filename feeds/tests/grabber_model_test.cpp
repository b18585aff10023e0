/*
 * Drives the link grabber's model without a window. Links go in through add_links, or through
 * queue_links and then add_queued_links, and are grouped into packages whose settings follow their
 * links until the user edits them. The tests then read the state directly or through the functions
 * that derive rows, counts and the chosen links from it. Positions matter throughout: a link names
 * its package by index, and a row names its link or package the same way.
 */
#include "feeds/grabber/grabber_model.h"

#include <gtest/gtest.h>

namespace {

using grabber::LinkRecord;
using grabber::Row;

grabber::GrabberState fresh_state() {
  grabber::GrabberState state;
  state.base_folder = "/home/u/Downloads";
  state.delete_default = true;
  return state;
}

// A link together with the page it was found on. The page decides the package for links that are
// not archive volumes; records built without one have no page to be grouped by.
LinkRecord from_page(std::string address, std::string page) {
  return LinkRecord{.address = std::move(address), .referer = std::move(page)};
}

// In the order of the packages, with equal names kept, since two packages may share a name.
std::vector<std::string> package_names(const grabber::GrabberState& state) {
  std::vector<std::string> names;
  for (const auto& p : state.packages) names.push_back(p.name);
  return names;
}

TEST(Grabber, BatchesBecomePackages) {
  auto state = fresh_state();
  // Ten records give eight links: the repeat, which differs only in its fragment, and the text
  // that is no address are dropped. Host case, the default port and the case of the file name do
  // not keep the two volumes apart, but another host does, hence a second "holiday". The pdf and
  // the exe share a package because their pages differ only in case and a doubled slash.
  grabber::add_links(state,
                     {
                         from_page("https://Host.test/a/holiday.part1.rar", "https://site.test/files/"),
                         from_page("https://host.test:443/a/HOLIDAY.part2.rar#x", "https://site.test/files/"),
                         {.address = "https://other.test/holiday.part1.rar"},
                         from_page("https://site.test/files/manual.pdf", "https://Site.test/files//"),
                         from_page("https://site.test/files/setup.exe", "https://site.test/files/"),
                         from_page("https://cdn.test/x.mp3", "https://root.test/"),
                         {.address = "https://host.test/a/holiday.part1.rar#again"},  // same link
                         {.address = "not an address"},
                         {.address = "https://plain.test/dir/"},
                         {.address = "https://list.test/old.zip"},
                     },
                     "Links from the browser", {"https://list.test/old.zip"});
  EXPECT_EQ(package_names(state), (std::vector<std::string>{"holiday", "holiday", "site.test/files", "root.test",
                                                            "Various files", "Already in the list"}));
  ASSERT_EQ(state.links.size(), 8u);
  EXPECT_EQ(state.links[1].package, 0u);
  EXPECT_EQ(state.links[2].package, 1u);
  // An address ending in a slash has no file name, so "download" is used. That name does not count
  // as a web page, so hiding pages would not hide the link.
  EXPECT_EQ(state.links[6].name, "download");
  EXPECT_FALSE(grabber::is_web_page(state.links[6].name));
  // A link already in the download list is still shown, but starts unchecked in a package of its
  // own.
  EXPECT_TRUE(state.links[7].listed);
  EXPECT_FALSE(state.links[7].checked);
  EXPECT_EQ(state.source, "Links from the browser");

  // The volumes hold archives; a package mixing a pdf and an exe spreads over category folders.
  EXPECT_TRUE(state.packages[0].extract);
  EXPECT_TRUE(state.packages[0].delete_archives);
  EXPECT_FALSE(state.packages[0].folder.empty());
  EXPECT_TRUE(state.packages[2].folder.empty());
  EXPECT_FALSE(state.packages[2].extract);

  // Pasted links are never taken as listed; the source line gains "Pasted" once.
  grabber::add_links(state, {{.address = "https://list.test/new.zip"}}, "Pasted", {});
  grabber::add_links(state, {}, "Pasted", {});
  EXPECT_EQ(state.source, "Links from the browser, Pasted");
  EXPECT_FALSE(state.links.back().listed);
}

TEST(Grabber, UserChoicesSurviveNewLinks) {
  auto state = fresh_state();
  grabber::add_links(state, {from_page("https://s.test/f/a.zip", "https://s.test/f/")}, "", {});
  // This reference is used across later calls. That works because the links added below come from
  // the same page and join this package, so the list of packages does not grow.
  auto& package = state.packages[0];
  EXPECT_TRUE(package.extract);
  // A copy, taken before the pdf clears the package's folder.
  const std::string zip_folder = package.folder;
  grabber::add_links(state, {from_page("https://s.test/f/b.pdf", "https://s.test/f/")}, "", {});
  EXPECT_TRUE(package.folder.empty());  // zip and pdf: each to its category
  // One archive among the links is enough to keep extraction on.
  EXPECT_TRUE(package.extract);
  package.folder = "/mine";
  package.folder_edited = true;
  package.extract = false;
  package.extract_edited = true;
  // Another link makes the package's settings be worked out again; the two edited flags are what
  // keeps the user's values.
  grabber::add_links(state, {from_page("https://s.test/f/c.zip", "https://s.test/f/")}, "", {});
  EXPECT_EQ(package.folder, "/mine");
  EXPECT_FALSE(package.extract);
  EXPECT_FALSE(zip_folder.empty());
}

TEST(Grabber, HiddenPagesLeaveRowsAndResults) {
  auto state = fresh_state();
  grabber::add_links(state,
                     {from_page("https://s.test/f/Index.HTML", "https://s.test/f/"),
                      from_page("https://s.test/f/app.php", "https://s.test/f/"),
                      from_page("https://v.test/a.part1.rar", "https://s.test/g"),
                      from_page("https://v.test/a.part2.rar", "https://s.test/g")},
                     "", {});
  // Leaves the second volume visible but not chosen, while both pages stay checked.
  state.links[3].checked = false;
  state.packages[1].password = "pw";
  state.packages[1].folder = "  /target  ";
  state.packages[1].folder_edited = true;
  // Two package rows and four link rows.
  EXPECT_EQ(grabber::visible_rows(state).size(), 6u);
  state.hide_web_pages = true;
  // The numbers are indexes into the state's packages and links, not positions among the visible
  // rows, so they do not shift when package 0 disappears.
  const std::vector<Row> want = {{Row::Kind::Package, 1}, {Row::Kind::Link, 2}, {Row::Kind::Link, 3}};
  EXPECT_EQ(grabber::visible_rows(state), want);
  // Three links are checked, but the two web pages are hidden and do not count, which leaves 1.
  EXPECT_EQ(grabber::link_counts(state), (std::pair<std::size_t, std::size_t>{2, 1}));
  EXPECT_FALSE(grabber::chosen_package(state, 0));  // all hidden, though checked
  const auto chosen = grabber::chosen_package(state, 1);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->name, "a");
  // The folder was typed with spaces around it; they are trimmed when the package is handed over.
  EXPECT_EQ(chosen->folder, std::filesystem::path("/target"));
  EXPECT_EQ(chosen->password, "pw");
  EXPECT_TRUE(chosen->extract);
  ASSERT_EQ(chosen->links.size(), 1u);
  EXPECT_EQ(chosen->links[0].name, "a.part1.rar");
  // Collapsing hides a package's links and leaves its own row.
  state.packages[1].expanded = false;
  EXPECT_EQ(grabber::visible_rows(state).size(), 1u);
}

TEST(Grabber, SampleLinks) {
  auto state = fresh_state();
  // Wraps each text in marks, so a translated name can be told from a plain one.
  state.translate = [](std::string_view english) { return "«" + std::string(english) + "»"; };
  grabber::add_sample_links(state);
  ASSERT_EQ(state.links.size(), 6u);
  EXPECT_EQ(package_names(state), (std::vector<std::string>{"holiday", "downloads.example.com/files"}));
  EXPECT_EQ(state.links[2].status.kind, grabber::LinkStatus::Kind::Offline);
  EXPECT_EQ(state.links[2].status.code, 404);
  EXPECT_FALSE(state.links[2].checked);
  EXPECT_EQ(state.links[0].size, 1'610'612'736u);
  // The source is kept in English in the state, even with a translator set.
  EXPECT_EQ(state.source, "Links from the browser");
  // Has no page and is no volume, so it lands in the catch-all package, whose name goes through
  // the translator when it is made.
  grabber::add_links(state, {{.address = "https://x.test/a.bin"}}, "", {});
  EXPECT_EQ(state.packages.back().name, "«Various files»");
}

// A browser's page of 20,000 links (volumes of 10,000 sets, each set its own package, every link
// given twice) is added in one pass with one refresh walk; queued, the same batch is added a slice
// at a time and refreshed once at the end. Each package is refreshed as a lone link would be.
TEST(Grabber, ManyLinksCostOneRefreshWalk) {
  std::vector<LinkRecord> records;
  // 10,000 sets of two volumes, each given twice, make 40,000 records. The fragment is not part of
  // a link's identity, so 20,000 links remain.
  for (int i = 0; i < 10'000; ++i) {
    for (int part : {1, 2}) {
      const std::string address = "https://v.test/set" + std::to_string(i) + ".part" + std::to_string(part) + ".rar";
      records.push_back(from_page(address, "https://s.test/"));
      records.push_back({.address = address + "#again"});
    }
  }
  // Shared by both ways of adding, which must end in the same state. An ASSERT in here leaves only
  // the lambda, not the test.
  const auto check = [](const grabber::GrabberState& state) {
    ASSERT_EQ(state.links.size(), 20'000u);
    ASSERT_EQ(state.packages.size(), 10'000u);
    EXPECT_EQ(state.packages[9'999].name, "set9999");
    EXPECT_EQ(state.links[19'999].package, 9'999u);
    EXPECT_TRUE(state.packages[9'999].extract);
    EXPECT_FALSE(state.packages[9'999].folder.empty());
    // 10,000 packages and 20,000 links, as packages start expanded.
    EXPECT_EQ(grabber::visible_rows(state).size(), 30'000u);
    EXPECT_EQ(state.refresh_walks, 1u);
  };
  {
    SCOPED_TRACE("added at once");
    auto state = fresh_state();
    grabber::add_links(state, records, "Links from the browser", {});
    check(state);
  }
  {
    SCOPED_TRACE("queued");
    auto state = fresh_state();
    grabber::queue_links(state, records, "Links from the browser", {});
    EXPECT_EQ(state.source, "Links from the browser");
    // Progress counts records, repeats included, and nothing has been added yet. The source line,
    // though, is already set.
    EXPECT_EQ(grabber::queued_progress(state), (std::pair<std::size_t, std::size_t>{0, 40'000}));
    // Starts at 1 to count the last call, which returns false. 40,000 records at 3,000 a slice
    // take 13 full slices and one of 1,000, so 14 calls.
    int slices = 1;
    while (grabber::add_queued_links(state, 3'000)) {
      ++slices;
      EXPECT_EQ(state.refresh_walks, 0u);
    }
    EXPECT_EQ(slices, 14);
    // Once the queue is empty there is no progress to report, rather than a finished one.
    EXPECT_FALSE(grabber::queued_progress(state));
    check(state);
  }
}

TEST(Grabber, WebPageNames) {
  for (const char* page : {"Index.HTML", "a.htm", "x.shtml", "y.XHTML", "q.php", "r.asp", "s.aspx", "t.jsp", "u.cgi"}) {
    EXPECT_TRUE(grabber::is_web_page(page)) << page;
  }
  // Only the last ending counts, and a bare "html" has none.
  for (const char* other : {"html", "a.pdf", "download", "a.html.zip"}) EXPECT_FALSE(grabber::is_web_page(other)) << other;
}

}  // namespace
