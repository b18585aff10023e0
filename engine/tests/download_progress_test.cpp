#include "engine/transfer/internal/download_shared.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using download::DownloadShared;
using DownloadProgressPointer = const download::DownloadProgress*;

url::Url address() { return url::Url::parse("http://example.test/file.bin").value(); }

TEST(DownloadProgress, MessagesKeepTheNewestFiftyWithRisingNumbers) {
  DownloadShared shared(address());
  for (int i = 1; i <= 51; ++i) download::push_message(shared, "line " + std::to_string(i));
  auto p = download::snapshot(shared);
  ASSERT_EQ(p.messages.size(), 50u);
  EXPECT_EQ(p.messages.front().text, "line 2");
  EXPECT_EQ(p.messages.back().seq, 51u);
}

TEST(DownloadProgress, SnapshotReadsWhatTheOwnerPublishedAndTheLiveServer) {
  DownloadShared shared(address());
  shared.progress.downloaded = 7;
  shared.progress.segments = {{0, 7, 100}};
  EXPECT_EQ(download::snapshot(shared).downloaded, 0u) << "not published yet";
  shared.publish();
  auto before = download::snapshot(shared);
  EXPECT_EQ(before.downloaded, 7u) << "no planner: the record's own count";
  EXPECT_EQ(before.server, std::nullopt);

  shared.planner = planner::Planner::from_segments(100, 1, {{0, 30, 50}, {50, 60, 100}});
  shared.in_flight = 5;
  shared.publish();
  auto live = download::snapshot(shared);
  EXPECT_EQ(live.segments, (std::vector<state::SavedSegment>{{0, 30, 50}, {50, 60, 100}}));
  EXPECT_EQ(live.downloaded, 30u + 10u + 5u);

  auto srv = std::make_shared<server::ServerState>();
  srv->note_connect_time(10ms);
  shared.set_server(srv);
  EXPECT_TRUE(download::snapshot(shared).server.has_value());
}

// Every publication counts once; reading the published copy counts nothing.
TEST(DownloadProgress, PublicationsCountTheChangesNotTheReads) {
  DownloadShared shared(address());
  const std::uint64_t made = shared.publications();
  EXPECT_EQ(made, 1u) << "the record publishes its first copy";
  (void)download::snapshot(shared);
  (void)download::snapshot(shared);
  EXPECT_EQ(shared.publications(), made);
  download::push_message(shared, "Connected");
  download::set_stage(shared, download::DownloadStage::Downloading);
  EXPECT_EQ(shared.publications(), made + 2);
}

// A publication is one copy that every reader shares; the next one leaves it as it was. A touch of
// a connection already in the table and the outcome's message with its stage publish once at most.
TEST(DownloadProgress, APublishedCopyIsSharedAndOnlyChangesPublish) {
  DownloadShared shared(address());
  download::push_message(shared, "Connected");
  const auto first = shared.published_shared();
  EXPECT_EQ(shared.published_shared().get(), first.get()) << "a second reader gets the same copy";
  download::set_stage(shared, download::DownloadStage::Downloading);
  EXPECT_NE(shared.published_shared().get(), first.get());
  EXPECT_EQ(first->stage, download::DownloadStage::Starting) << "a held copy is never changed";
  EXPECT_EQ(shared.published_shared()->stage, download::DownloadStage::Downloading);
  const DownloadProgressPointer unheld = shared.published_shared().get();
  download::push_message(shared, "Receiving");
  EXPECT_EQ(shared.published_shared().get(), unheld) << "a copy no reader holds is written over in place";
  EXPECT_EQ(shared.published_shared()->messages.back().text, "Receiving");
  EXPECT_EQ(first->messages.size(), 1u);

  const std::uint64_t before = shared.publications();
  download::touch_connection(shared, 0);
  EXPECT_EQ(shared.publications(), before + 1) << "a new connection entry is a change";
  download::touch_connection(shared, 0);
  EXPECT_EQ(shared.publications(), before + 1) << "touching it again is none";
  download::record_outcome(shared, std::filesystem::path("/tmp/f.bin"));
  EXPECT_EQ(shared.publications(), before + 2) << "the last message and the final stage come together";
  const auto last = shared.published_shared();
  EXPECT_EQ(last->stage, download::DownloadStage::Complete);
  EXPECT_EQ(last->messages.back().text, "Complete: /tmp/f.bin");
}

// Readers that keep the copy of their last look until the next one: every publication is a copy
// no reader holds, and the copy one reader or two hold stays as it was when taken, however often
// the older copies are written over for the next publications.
TEST(DownloadProgress, HeldCopiesStayAsTakenWhileOlderOnesAreReused) {
  DownloadShared shared(address());
  auto held = shared.published_shared();
  std::shared_ptr<const download::DownloadProgress> older;  // a second, slower reader's copy
  std::size_t older_messages = 0;
  for (std::size_t i = 1; i <= 8; ++i) {
    download::push_message(shared, "message " + std::to_string(i));
    auto next = shared.published_shared();
    ASSERT_NE(next.get(), held.get());
    EXPECT_EQ(held->messages.size(), i - 1) << "the copy a reader holds is never changed";
    if (older) {
      EXPECT_NE(next.get(), older.get());
      EXPECT_EQ(older->messages.size(), older_messages) << "nor the one a second reader holds";
    }
    EXPECT_EQ(next->messages.size(), i);
    EXPECT_EQ(next->messages.back().text, "message " + std::to_string(i));
    // The second reader looks every other time; the first at every publication.
    if (i % 2 == 0) {
      older = held;
      older_messages = i - 1;
    }
    held = std::move(next);
  }
  download::record_outcome(shared, std::filesystem::path("/tmp/f.bin"));
  EXPECT_EQ(shared.published_shared()->stage, download::DownloadStage::Complete);
  EXPECT_EQ(held->stage, download::DownloadStage::Starting);
}

TEST(DownloadProgress, ConnectionTableAndResumeSettling) {
  DownloadShared shared(address());
  download::add_connection_bytes(shared, 3, 100);
  download::set_connection_failed(shared, 3, download::DownloadError::ShortBody{});
  download::set_connection_retrying(shared, 3, download::DownloadError::SlowConnection{});
  download::set_connection_limited(shared, 1, 2, "example.test");
  auto p = download::snapshot(shared);
  ASSERT_EQ(p.connections.size(), 2u);
  EXPECT_EQ(p.connections[0].number, 3u) << "first use order";
  EXPECT_EQ(p.connections[0].received, 100u);
  EXPECT_TRUE(std::holds_alternative<download::ConnectionState::Retrying>(p.connections[0].state.value));
  EXPECT_EQ(download::connection_state_text(p.connections[1].state), "example.test allows 2 connections");

  std::atomic<std::uint8_t> settled{0};
  download::settle_resumable(shared, settled, download::ResumeCapability::No);
  download::settle_resumable(shared, settled, download::ResumeCapability::Yes);
  EXPECT_EQ(download::snapshot(shared).resumable, download::ResumeCapability::No) << "only the first call counts";
}

TEST(DownloadProgress, OutcomeSetsTheFinalStage) {
  struct Case {
    const char* name;
    download::Result<std::filesystem::path> outcome;
    download::DownloadStage stage;
    std::string message;
  };
  const Case cases[] = {
      {"complete", std::filesystem::path("/tmp/f.bin"), download::DownloadStage::Complete, "Complete: /tmp/f.bin"},
      {"stopped", std::unexpected(download::DownloadError(download::DownloadError::Cancelled{})),
       download::DownloadStage::Stopped, "Stopped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DownloadShared shared(address());
    download::record_outcome(shared, c.outcome);
    auto p = download::snapshot(shared);
    EXPECT_EQ(p.stage, c.stage);
    EXPECT_EQ(p.messages.back().text, c.message);
    EXPECT_FALSE(p.error.has_value());
  }
  DownloadShared failed(address());
  download::record_outcome(failed, std::unexpected(download::DownloadError(download::DownloadError::ShortBody{})));
  auto p = download::snapshot(failed);
  EXPECT_EQ(p.stage, download::DownloadStage::Failed);
  ASSERT_TRUE(p.error_text.has_value());
  EXPECT_EQ(p.messages.back().text, "Failed: " + *p.error_text);
}

}  // namespace
