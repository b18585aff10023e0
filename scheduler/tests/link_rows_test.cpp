/*
 * Covers the builders that turn chosen names, links and playlist entries into rows for the grabber
 * and intake windows. Each test feeds small fixed lists and compares the rows in order, so both
 * the content and the sequence are pinned.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "scheduler/grabber_rows.h"
#include "scheduler/intake_rows.h"

namespace {

TEST(GrabberRows, ChosenNamesFromEitherList) {
  using grabber::ChosenFrom;
  const std::vector<std::string> pages{"index.html", "gallery.html"};
  const std::vector<std::string> links{"a.zip", "b.zip", "c.zip"};
  // The result follows the order of choosing, not of the lists, and a repeated choice is repeated:
  // link 2 is c.zip, page 1 is gallery.html, and link 0 gives a.zip twice. Page 2 is dropped
  // because two pages end at index 1.
  const std::array<grabber::ChosenEntry, 5> chosen{{{ChosenFrom::link, 2},
                                                    {ChosenFrom::page, 1},
                                                    {ChosenFrom::link, 0},
                                                    {ChosenFrom::page, 2},  // past the page list: left out
                                                    {ChosenFrom::link, 0}}};
  EXPECT_EQ(grabber::chosen_names(chosen, pages, links),
            (std::vector<std::string>{"c.zip", "gallery.html", "a.zip", "a.zip"}));
  EXPECT_TRUE(grabber::chosen_names({}, pages, links).empty());
}

TEST(GrabberRows, SampleLinksKeepAddressAndPage) {
  const std::array<std::pair<std::string_view, std::string_view>, 2> links{
      {{"https://files.example/a.rar", "https://files.example/"}, {"https://files.example/b.pdf", ""}}};
  const auto rows = grabber::link_rows(links);
  ASSERT_EQ(rows.size(), 2U);
  // Comparing the whole row also proves that the fields not named here keep their defaults.
  EXPECT_EQ(rows[0], (grabber::LinkRow{.address = "https://files.example/a.rar", .referer = "https://files.example/"}));
  EXPECT_EQ(rows[1].address, "https://files.example/b.pdf");
  EXPECT_FALSE(rows[1].cookie.has_value());
  EXPECT_FALSE(rows[1].user_agent.has_value());
  EXPECT_FALSE(rows[1].private_window);
}

TEST(IntakeRows, LinksShareTheBatchAndGetTheirNames) {
  const std::vector<std::string> links{"https://dl.example/files/report%20final.pdf", "https://dl.example/dir/",
                                       "not an address"};
  const intake::LinkBatch batch{.page = "https://dl.example/list", .user_agent = "Agent/1", .is_private = true};
  const auto rows = intake::link_rows(links, batch);
  ASSERT_EQ(rows.size(), 3U);
  // The name comes from the last part of the path with its escapes decoded, so %20 becomes a
  // space.
  EXPECT_EQ(rows[0], (intake::LinkRow{.address = links[0],
                                      .page = "https://dl.example/list",
                                      .name = "report final.pdf",
                                      .user_agent = "Agent/1",
                                      .is_private = true}));
  EXPECT_FALSE(rows[1].name.empty()) << "a folder address still gets a name";
  // Text that is no address still gets its row, with the address untouched and the name empty, so
  // the rows stay in step with the links.
  EXPECT_EQ(rows[2].address, "not an address");
  EXPECT_EQ(rows[2].name, "");

  // An empty batch leaves the optional fields unset rather than filled with empty strings.
  const auto plain = intake::link_rows(std::span(links).first(1), {});
  EXPECT_FALSE(plain[0].page.has_value());
  EXPECT_FALSE(plain[0].user_agent.has_value());
  EXPECT_FALSE(plain[0].is_private);
}

TEST(IntakeRows, SamplePlaylistCountsFromOne) {
  const std::array<intake::SampleEntry, 3> entries{{{"Intro", 61.5, false}, {"Gone", std::nullopt, true}, {"", 0, false}}};
  // The address is the prefix plus the position, starting at 1. An unknown length stays nullopt,
  // which differs from a length of 0, and an empty title is kept.
  EXPECT_EQ(intake::sample_playlist_rows(entries, "https://video.example/watch?v="),
            (std::vector<intake::PlaylistRow>{{"https://video.example/watch?v=1", "Intro", 61.5, false},
                                              {"https://video.example/watch?v=2", "Gone", std::nullopt, true},
                                              {"https://video.example/watch?v=3", "", 0, false}}));
}

}  // namespace
