// The progress window's status of a torrent download run by the App's own session on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "app/feeds/feed_results.h"
#include "app/tests/step_until.h"
#include "app/torrent/torrent_intake.h"
#include "app/torrent/torrents_state.h"
#include "core/runtime.h"
#include "testing/pattern.h"
#include "testing/temp_folder.h"
#include "testing/window_test.h"
#include "torrent/lab_session.h"
#include "torrent/tests/pattern_torrent.h"
#include "windows/progress/progress_window.h"
#include "windows/progress/status_texts.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ProgressTorrent : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::use_language("en");
    app_ = app::create_app(app::AppStart{.runtime = &runtime_});
    app_->headless = true;
    app::open_feeds_at(*app_, std::nullopt);
    fs::remove_all(*torrents::torrents_folder());
    torrents::ensure_torrents(*app_);
    app_->torrents->open_session = [](const torrent::SessionConfig& config) {
      return torrent::open_lab_session(config, {});
    };
  }
  void TearDown() override {
    if (app_->torrents) app_->torrents->stop_session(true);
    app::drop_app(std::move(app_));
  }

  rt::Runtime runtime_;
  std::unique_ptr<app::App> app_;
};

// A torrent whose first half is on disk already and that no peer serves: its bytes grow as that
// half is checked, so its rate is above nothing, but without a connected peer it receives nothing
// and the window says it is connecting.
TEST_F(ProgressTorrent, ATorrentWithoutAConnectedPeerIsNotReceiving) {
  const fixture::TempFolder data("progress-torrent-data"), target("progress-torrent-target");
  constexpr std::uint64_t kSize = 4 * 1024 * 1024;
  const auto created = torrent_test::pattern_torrent(data.path() / "half.bin", kSize);
  ASSERT_TRUE(created);
  fs::copy_file(data.path() / "half.bin", target.path() / "half.bin");
  fs::resize_file(target.path() / "half.bin", kSize / 2);
  ASSERT_EQ(torrents::add_accepted_torrent(*app_, {.torrent_bytes = created->bytes,
                                                   .info_hash = created->info_hash,
                                                   .name = "half.bin",
                                                   .folder = target.path(),
                                                   .size = kSize}),
            torrents::AddTorrentOutcome::Added);
  const auto& entry = app_->items[0];
  ASSERT_TRUE(zdtest::step_until(
      *app_, [&] { return entry.item.downloaded >= kSize / 4 && entry.job && entry.job->speed > 0; }, 60s))
      << entry.item.downloaded << " bytes";
  const auto live = progress::live_state(entry);
  EXPECT_EQ(live.peers, 0u);
  EXPECT_EQ(progress::status_text(entry.item, live), "Connecting...");
  app_->items.clear();
}

}  // namespace
