/*
 * Checks the two row builders on small inputs: link rows take the batch's shared values plus a
 * name taken from the address, and sample rows take an address numbered by position. Whole rows
 * are compared with ==, so a field added to a row type joins these comparisons.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "windows/intake/intake_rows.h"

namespace {

TEST(IntakeRows, LinksShareTheBatchAndGetTheirNames) {
  const std::vector<std::string> links{"https://dl.example/files/report%20final.pdf", "https://dl.example/dir/",
                                       "not an address"};
  const intake::LinkBatch batch{.page = "https://dl.example/list", .user_agent = "Agent/1", .is_private = true};
  const auto rows = intake::link_rows(links, batch);
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[0], (intake::LinkRow{.address = links[0],
                                      .page = "https://dl.example/list",
                                      .name = "report final.pdf",
                                      .user_agent = "Agent/1",
                                      .is_private = true}));
  // Pins only that a name exists, not what it says.
  EXPECT_FALSE(rows[1].name.empty()) << "a folder address still gets a name";
  EXPECT_EQ(rows[2].address, "not an address");
  EXPECT_EQ(rows[2].name, "");

  // An empty batch leaves both optionals unset and the private flag false.
  const auto plain = intake::link_rows(std::span(links).first(1), {});
  EXPECT_FALSE(plain[0].page.has_value());
  EXPECT_FALSE(plain[0].user_agent.has_value());
  EXPECT_FALSE(plain[0].is_private);
}

TEST(IntakeRows, SamplePlaylistCountsFromOne) {
  // The last entry shows that a duration of 0 stays distinct from no duration.
  const std::array<intake::SampleEntry, 3> entries{{{"Intro", 61.5, false}, {"Gone", std::nullopt, true}, {"", 0, false}}};
  EXPECT_EQ(intake::sample_playlist_rows(entries, "https://video.example/watch?v="),
            (std::vector<intake::PlaylistRow>{{"https://video.example/watch?v=1", "Intro", 61.5, false},
                                              {"https://video.example/watch?v=2", "Gone", std::nullopt, true},
                                              {"https://video.example/watch?v=3", "", 0, false}}));
}

}  // namespace
