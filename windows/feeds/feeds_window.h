#pragma once
// The feeds window ("rss"): a tab sheet with the Feeds page (the followed feeds, their articles,
// Add feed, Refresh, Remove, Download... and the check interval) and the Download rules page (the
// rules with their editor, what each matches now, the last line of the feeds log), and Close.
// Every change lands in the App's feeds store at once and is saved after the frame that made it.
// UI thread, inside a frame.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/feeds/feeds_window_state.h"
#include "store/feed_records.h"
#include "ui/dialog/dialog_runner.h"

namespace feedsdlg {

// What one frame asks of the App; `close` drops the rest.
struct FeedsWindowResult {
  bool changed = false;                  // save the store
  std::vector<std::uint64_t> refresh{};  // fetch these feeds now
  std::optional<std::string> download{};  // an article's torrent address
  bool close = false;
};

// The Feeds page: may add or remove a feed and change the interval.
void feeds_page(dialog::BodyContext& b, rss::Store& store, app::FeedsWindowState& state,
                const std::set<std::uint64_t>& refreshing, FeedsWindowResult& out);
// The Download rules page: the rules edited in place.
void rules_page(dialog::BodyContext& b, rss::Store& store, app::FeedsWindowState& state, FeedsWindowResult& out);
// Tab sheet, the page shown, Close and Escape.
void feeds_window_body(dialog::BodyContext& b, rss::Store& store, app::FeedsWindowState& state,
                       const std::set<std::uint64_t>& refreshing, FeedsWindowResult& out);

// The main window's dialog pass: runs App::feeds_window and carries out what each frame asks;
// closing saves the feeds and drops the window's state.
void run_feeds_window(app::App& app);

}  // namespace feedsdlg
