/*
 * Builds the window's starting state from the store, leaving a selection unset when its list has
 * no row to select.
 */
#include "app/feeds/feeds_window_state.h"

namespace app {

FeedsWindowState new_feeds_window_state(const rss::Store& store, bool rules_page) {
  FeedsWindowState state;
  if (!store.feeds.empty()) state.selected_feed = 0;
  if (!store.rules.empty()) state.selected_rule = 0;
  state.interval = std::to_string(store.minutes);
  state.rules_page = rules_page;
  return state;
}

}  // namespace app
