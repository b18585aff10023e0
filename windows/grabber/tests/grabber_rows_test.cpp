#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "windows/grabber/grabber_rows.h"

namespace {

TEST(GrabberRows, ChosenNamesFromEitherList) {
  using grabber::ChosenFrom;
  const std::vector<std::string> pages{"index.html", "gallery.html"};
  const std::vector<std::string> links{"a.zip", "b.zip", "c.zip"};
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
  EXPECT_EQ(rows[0], (grabber::LinkRow{.address = "https://files.example/a.rar", .referer = "https://files.example/"}));
  EXPECT_EQ(rows[1].address, "https://files.example/b.pdf");
  EXPECT_FALSE(rows[1].cookie.has_value());
  EXPECT_FALSE(rows[1].user_agent.has_value());
  EXPECT_FALSE(rows[1].private_window);
}

}  // namespace
