/*
 * Checks the button list built from two optional labels: a missing label leaves no empty button,
 * and the first label stays ahead of the second.
 */
#include <gtest/gtest.h>

#include "windows/update/update_buttons.h"

namespace {

using updatedlg::Button;

TEST(UpdateButtons, PresentLabelsInOrderAtTheFixedWidth) {
  struct Case {
    const char* name;
    std::optional<std::string> first, second;
    std::vector<Button> want;
  };
  const Case cases[] = {
      {"none", std::nullopt, std::nullopt, {}},
      {"second only", std::nullopt, "OK", {{"OK", 73.0F}}},
      {"first only", "Retry", std::nullopt, {{"Retry", 73.0F}}},
      {"both", "Update now", "Later", {{"Update now", 73.0F}, {"Later", 73.0F}}},
      {"download or cancel", "Download", "Cancel", {{"Download", 73.0F}, {"Cancel", 73.0F}}},
  };
  for (const auto& c : cases) {
    // Names the case in a failure message, since all of them share the one expectation below.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(updatedlg::button_list(c.first, c.second), c.want);
  }
}

}  // namespace
