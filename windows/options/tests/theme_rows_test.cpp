/*
 * Checks that each row holds name, then path, and that the byte FF, which is never valid UTF-8,
 * comes out as the three bytes of U+FFFD.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "windows/options/theme_rows.h"

namespace {

TEST(ThemeRows, NameAndPathText) {
  const std::array<themefile::ThemeFile, 2> files{
      {{"nord", "/home/u/.local/share/zarodownload/themes/nord.toml"}, {"odd", std::string("/t/odd\xff.json")}}};
  EXPECT_EQ(themefile::theme_rows(files),
            (std::vector<std::vector<std::string>>{{"nord", "/home/u/.local/share/zarodownload/themes/nord.toml"},
                                                   {"odd", "/t/odd\xEF\xBF\xBD.json"}}));
}

}  // namespace
