// The record of open windows: a report reads the last completed frame's windows, and only
// frames that changed them are logged.
#include <gtest/gtest.h>

#include "crash/window_log.h"

namespace {

TEST(WindowLog, AReportReadsTheLastFramesWindows) {
  using Names = std::vector<std::string>;
  crash::note_window_shown("main");
  crash::note_window_shown("complete-7");
  crash::note_window_shown("main");
  EXPECT_EQ(crash::window_names(), Names{}) << "the frame is not complete yet";
  EXPECT_EQ(crash::log_window_changes(), 2u);
  EXPECT_EQ(crash::window_names(), (Names{"complete-7", "main"}));
  // The next frame no longer draws the completion window: it is gone from the record.
  crash::note_window_shown("main");
  EXPECT_EQ(crash::log_window_changes(), 1u);
  EXPECT_EQ(crash::window_names(), Names{"main"});
  crash::note_window_shown("main");
  EXPECT_EQ(crash::log_window_changes(), 1u);
  EXPECT_EQ(crash::log_window_changes(), 0u) << "a frame that drew nothing";
  EXPECT_EQ(crash::window_names(), Names{});
}

}  // namespace
