#pragma once
// The feeds window's own state while it is open: the selections and first rows of its lists, the
// address and interval boxes, the address error and the page shown. UI thread.

#include <cstddef>
#include <optional>
#include <string>

#include "store/feed_records.h"

namespace app {

struct FeedsWindowState {
  std::optional<std::size_t> selected_feed;
  std::optional<std::size_t> selected_article;
  std::optional<std::size_t> selected_rule;
  std::optional<std::size_t> selected_rule_feed;  // the row of the rule's feeds list with the keyboard
  std::size_t first_feed = 0, first_article = 0, first_rule = 0, first_rule_feed = 0, first_preview = 0;
  std::string address;
  std::string interval;
  std::optional<std::string> message;  // the address error
  bool rules_page = false;               // the page shown
};

// The first feed and the first rule selected when there are any, the interval as stored.
[[nodiscard]] FeedsWindowState new_feeds_window_state(const rss::Store& store, bool rules_page);

}  // namespace app
