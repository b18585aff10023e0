#include "engine/download.h"

#include "core/runtime.h"
#include "engine/transfer/hosts_table.h"
#include "engine/files/state.h"
#include "engine/files/state_load.h"
#include "engine/tests/download_test_support.h"
#include "engine/tests/temp_dir.h"
#include "engine/tests/test_values.h"
#include "engine/files/verify.h"
#include "testing/fixture_server.h"
#include "testing/nginx.h"
#include "testing/pattern.h"

#include <gtest/gtest.h>

#include <asio/experimental/awaitable_operators.hpp>

#include <fstream>

#include <sys/file.h>
#include <sys/inotify.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string_view>
#include <thread>

namespace {

using namespace std::chrono_literals;
using download::DownloadError;
using engine_test::TempDir;

using engine_test::kMiB;

using engine_test::has_message;
using engine_test::joined;
using engine_test::messages;
using engine_test::request_for;
using engine_test::test_options;
using engine_test::wait_until;
using engine_test::write_half_done;

// The Range header of each request, in arrival order, for failure messages.
std::string ranges_asked(const std::vector<fixture::RecordedRequest>& seen) {
  std::string out = "ranges asked:";
  for (const auto& r : seen) out += " " + r.header("Range").value_or("(none)");
  return out;
}

// The working folder, changed for one scope.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(old_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path old_;
};

class SegmentedDownload : public ::testing::Test {
 protected:
  rt::Runtime runtime;
  TempDir dir;
};

TEST_F(SegmentedDownload, SeveralConnectionsGiveTheSameBytes) {
  // Held to 4 MB/s a connection, so that more connections pay off.
  fixture::NginxServer nginx({.server_extra = "limit_rate 4m;"});
  const std::uint64_t size = 6 * kMiB + 12'345;
  fixture::write_pattern_file(nginx.root() / "file.bin", size);
  auto handle = download::start(runtime, request_for(nginx.url("/file.bin"), dir.path()), test_options(8));
  auto outcome = download::join_blocking(handle);
  ASSERT_TRUE(outcome) << joined(messages(handle));
  EXPECT_EQ(*outcome, dir / "file.bin");
  EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
  EXPECT_FALSE(std::filesystem::exists(dir / "file.bin.vorq.part"));
  EXPECT_FALSE(std::filesystem::exists(dir / "file.bin.vorq.json"));
  const auto progress = download::snapshot(handle);
  EXPECT_EQ(progress.stage, download::DownloadStage::Complete);
  EXPECT_GT(progress.connections.size(), 1u);
  EXPECT_EQ(progress.messages.back().text, "Complete: " + outcome->string());
}

// A server that is slow to answer but quick to send (a distant one): the first connection brings
// the whole 1 MiB long before another connection could have its answer, so none is opened and
// nothing is split off to be asked for twice.
TEST_F(SegmentedDownload, ABodyThatComesWholeOnTheFirstConnectionOpensNoOther) {
  fixture::FixtureServer srv;
  const std::uint64_t size = kMiB;
  srv.raw("/whole.bin", [size](const fixture::RecordedRequest&) {
    std::this_thread::sleep_for(300ms);  // the server's own delay before it answers
    return "HTTP/1.1 200 OK\r\nAccept-Ranges: bytes\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n" +
           fixture::pattern(0, size);
  });
  auto handle = download::start(runtime, request_for(srv.url("/whole.bin"), dir.path()), test_options(8));
  auto outcome = download::join_blocking(handle);
  ASSERT_TRUE(outcome) << joined(messages(handle));
  EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
  EXPECT_EQ(srv.connections(), 1u);
  EXPECT_EQ(srv.requests().size(), 1u);
}

// A server that sends in bursts and pauses between them (as a per-connection rate limit does),
// and that is slow to give its first answer, so that a new connection's start is thought to take
// about a second: once the first answer pauses after its first burst, more connections start
// well before that second has gone by. The burst is small, so that a busy machine takes little
// of that time to read it before the pause shows.
TEST_F(SegmentedDownload, MoreConnectionsStartWhenTheFirstAnswerPauses) {
  const std::uint64_t size = 32 * kMiB;
  fixture::FixtureServer srv;
  srv.serve("/paced.bin", fixture::Resource{.size = size,
                                            .trickle_bytes = 2 * kMiB,
                                            .trickle_interval = 100ms,
                                            .first_head_delay = 500ms,
                                            .hold_at = 256 * 1024});
  auto handle = download::start(runtime, request_for(srv.url("/paced.bin"), dir.path()), test_options(4));
  auto outcome = download::join_blocking(handle);
  ASSERT_TRUE(outcome) << joined(messages(handle));
  EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
  const auto held = srv.held_since();
  ASSERT_TRUE(held) << "the first answer paused after its first burst";
  const auto seen = srv.requests();
  const auto ranged = std::find_if(seen.begin(), seen.end(), [](const auto& r) { return r.header("Range").has_value(); });
  ASSERT_NE(ranged, seen.end());
  EXPECT_LT(ranged->received - *held, 600ms) << "a new connection's start, 1 s, was waited for";
}

// The connection with the file's last segment stops receiving near its end and never goes on
// while the download runs: the other connection, idle, takes over the rest of that segment, and
// the download ends without waiting. Two connections and a large minimum split keep the last
// segment where it was first split off.
TEST_F(SegmentedDownload, AConnectionStalledNearTheEndIsNotWaitedFor) {
  const std::uint64_t size = 3 * kMiB;
  const std::uint64_t held_at = size - 20'000;
  // 32 KiB every 25 ms: the file takes over two seconds on one connection, far longer than a
  // second connection's start even on a loaded machine, so the second one always comes. The
  // client hands a connection's bytes over within 10 ms, so the download knows of every burst
  // but the last before the next one comes.
  const std::uint64_t burst = 32 * 1024;
  fixture::FixtureServer srv;
  srv.serve("/stall.bin", fixture::Resource{.size = size,
                                            .trickle_bytes = burst,
                                            .trickle_interval = 25ms,
                                            .hold_at = held_at});
  auto options = test_options(2);
  options.min_split = 768 * 1024;
  auto handle = download::start(runtime, request_for(srv.url("/stall.bin"), dir.path()), options);
  auto outcome = download::join_blocking(handle);
  ASSERT_TRUE(outcome) << joined(messages(handle));
  EXPECT_TRUE(srv.holding()) << "the stalled answer is still held when the download has ended";
  EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
  // The rest is asked for from the last byte the stalled connection had taken: the held offset,
  // or up to a burst before it while the transport still held the burst's last bytes.
  auto first_asked = [](const fixture::RecordedRequest& r) -> std::optional<std::uint64_t> {
    const auto range = r.header("Range");
    if (!range || !range->starts_with("bytes=")) return std::nullopt;
    std::uint64_t first = 0;
    const auto* begin = range->data() + 6;
    if (std::from_chars(begin, range->data() + range->size(), first).ptr == begin) return std::nullopt;
    return first;
  };
  const auto seen = srv.requests();
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const auto& r) {
    const auto first = first_asked(r);
    return first && *first <= held_at && *first > held_at - burst;
  })) << "the rest was asked for from where the stalled connection's bytes stopped\n" << ranges_asked(seen);
}

// A server that sends no parts and goes quiet partway: what came before the quiet spell is shown
// while it lasts, not only once the server sends again or the download ends. The file comes on
// connection 0 alone, so no other connection's news publishes the count meanwhile. A small file
// (the client's small buffers) and a long one (its large ones).
TEST_F(SegmentedDownload, AQuietAnswerWithoutRangesShowsTheBytesThatCame) {
  struct Case {
    std::uint64_t size;
    std::uint64_t held_at;
  };
  for (const Case c : {Case{300'000, 100'000}, Case{16 * kMiB, kMiB + 100'000}}) {
    SCOPED_TRACE(c.size);
    fixture::FixtureServer srv;
    srv.serve("/quiet.bin", fixture::Resource{.size = c.size, .ranges = false, .hold_at = c.held_at});
    TempDir into;
    auto handle = download::start(runtime, request_for(srv.url("/quiet.bin"), into.path()), test_options(4));
    std::uint64_t shown = 0;
    EXPECT_TRUE(wait_until([&] {
      shown = download::snapshot(handle).downloaded;
      return srv.holding() && shown == c.held_at;
    }, 20s)) << "shown " << shown << " of the " << c.held_at << " bytes sent";
    srv.release_hold();
    auto outcome = download::join_blocking(handle);
    ASSERT_TRUE(outcome) << joined(messages(handle));
    EXPECT_TRUE(fixture::file_matches_pattern(*outcome, c.size));
    EXPECT_EQ(srv.requests().size(), 1u) << "no part is asked of a server that sends none";
  }
}

// The wait for a download's end may be abandoned any number of times (the progress printer does so
// at every tick), returns once the task has ended and leaves the outcome to the one join.
TEST_F(SegmentedDownload, TheEndCanBeAwaitedAndAbandonedBeforeTheJoin) {
  fixture::FixtureServer srv;
  const std::uint64_t size = 200'000;
  srv.serve("/slow.bin", fixture::Resource{.size = size, .trickle_bytes = 20'000, .trickle_interval = 10ms});
  auto handle = download::start(runtime, request_for(srv.url("/slow.bin"), dir.path()), test_options(1));
  auto watch = [handle]() -> asio::awaitable<int> {
    using namespace asio::experimental::awaitable_operators;
    int abandoned = 0;
    for (;;) {
      auto woke = co_await (download::ended(handle) || rt::sleep_for(5ms));
      if (woke.index() == 0) break;
      ++abandoned;
    }
    co_await download::ended(handle);  // after the end: at once
    co_return abandoned;
  };
  auto abandoned = rt::spawn(runtime, watch).join_blocking();
  ASSERT_TRUE(abandoned);
  EXPECT_GT(*abandoned, 0);
  EXPECT_TRUE(download::is_final(download::snapshot(handle).stage));
  auto outcome = download::join_blocking(handle);
  ASSERT_TRUE(outcome) << joined(messages(handle));
  EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
}

TEST_F(SegmentedDownload, StoppedDownloadResumesFromItsStateFile) {
  fixture::NginxServer nginx;
  const std::uint64_t size = 16 * kMiB;
  fixture::write_pattern_file(nginx.root() / "big.bin", size);
  const auto state_path = dir / "big.bin.vorq.json";
  // Stop it at several points; every resume goes on from what is on disk. The stopped runs are held
  // to a low speed so the stop always comes before the end: nginx's own limit_rate lets every new
  // request send a second's worth at once, and a busy machine could finish the file first.
  auto held = test_options(4);
  held.speed_limit = 2 * kMiB;
  std::uint64_t on_disk = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    download::DownloadHandle handle;
    if (round == 0) {
      handle = download::start(runtime, request_for(nginx.url("/big.bin"), dir.path()), held);
    } else {
      auto resumed = download::resume_from_state_file(runtime, state_path, {}, held);
      ASSERT_TRUE(resumed);
      handle = std::move(*resumed);
    }
    ASSERT_TRUE(wait_until([&] { return download::snapshot(handle).downloaded > on_disk + 300'000; }));
    download::cancel(handle);
    auto outcome = download::join_blocking(handle);
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().is<DownloadError::Cancelled>());
    EXPECT_EQ(messages(handle).back(), "Stopped");
    ASSERT_TRUE(std::filesystem::exists(state_path));
    auto saved = state::load(state_path);
    ASSERT_TRUE(saved) << state::load_error_text(saved.error());
    EXPECT_GT(state::downloaded_bytes(*saved), on_disk + 300'000);
    on_disk = state::downloaded_bytes(*saved);
  }
  auto resumed = download::resume_from_state_file(runtime, state_path, {}, test_options(4));
  ASSERT_TRUE(resumed);
  auto outcome = download::join_blocking(*resumed);
  ASSERT_TRUE(outcome) << joined(messages(*resumed));
  EXPECT_TRUE(fixture::file_matches_pattern(dir / "big.bin", size));
  EXPECT_TRUE(has_message(*resumed, "Resuming: "));
  EXPECT_FALSE(std::filesystem::exists(state_path));
}

// A running download has its state file while it still runs, whether the first save is asked for
// at once (the App's downloads) or a moment after (the command line's: a small file finishes before
// it and never has a state file). Its first state file already claims bytes: one written before
// any came would be flushed and written for nothing, as a run cut off then starts over either way.
TEST_F(SegmentedDownload, RunningDownloadWritesItsStateFileSoonAfterItsStart) {
  fixture::NginxServer nginx;
  const std::uint64_t size = 16 * kMiB;
  fixture::write_pattern_file(nginx.root() / "big.bin", size);
  for (const auto first_save : {0ms, 250ms}) {
    SCOPED_TRACE(first_save.count());
    auto held = test_options(4);
    held.speed_limit = 2 * kMiB;
    held.first_state_save = first_save;
    // Saves far enough apart that the first state file is the one read below.
    held.segment_retry_delay = 200ms;
    auto handle = download::start(runtime, request_for(nginx.url("/big.bin"), dir.path()), held);
    const auto state_path = dir / "big.bin.vorq.json";
    std::optional<state::ResumeState> first;
    ASSERT_TRUE(wait_until([&] {
      if (auto loaded = state::load(state_path)) first = std::move(*loaded);
      return first.has_value();
    })) << joined(messages(handle));
    EXPECT_GT(state::downloaded_bytes(*first), 0u) << "the first state file claims what came";
    EXPECT_LT(download::snapshot(handle).downloaded, size);
    download::cancel(handle);
    EXPECT_FALSE(download::join_blocking(handle));
    std::error_code ec;
    std::filesystem::remove(state_path, ec);
    std::filesystem::remove(dir / "big.bin", ec);
    std::filesystem::remove(dir / "big.bin.vorq.part", ec);
  }
}

// A small file whose whole body came with the first answer is written and renamed without a state
// file even where the first save comes before the connections start (the App's downloads): it
// would be written, flushed and removed again with nothing left to resume. Whether the body is
// whole when the download looks depends on the client's thread, so of a few downloads at least
// one must go without (each one in a run before this change wrote one).
TEST_F(SegmentedDownload, AFirstAnswerWithTheWholeBodyWritesNoStateFile) {
  fixture::NginxServer nginx;
  const std::uint64_t size = 20'000;
  fixture::write_pattern_file(nginx.root() / "small.bin", size);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_CREATE | IN_MOVED_TO), 0);
  int without_state = 0;
  for (int run = 0; run < 5 && without_state == 0; ++run) {
    auto options = test_options(4);
    options.first_state_save = 0ms;
    auto handle = download::start(runtime, request_for(nginx.url("/small.bin"), dir.path()), options);
    auto outcome = download::join_blocking(handle);
    ASSERT_TRUE(outcome) << joined(messages(handle));
    EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
    EXPECT_FALSE(std::filesystem::exists(state::state_file_path(*outcome)));
    bool state_written = false;
    alignas(inotify_event) char events[8192];
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0 && std::string_view(event->name).find(".vorq.json") != std::string_view::npos)
          state_written = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    if (!state_written) ++without_state;
    std::filesystem::remove(*outcome);
  }
  ::close(watch);
  EXPECT_GT(without_state, 0);
}

TEST_F(SegmentedDownload, SlowConnectionGivesUpItsRangeAndAsksAgain) {
  // The first request (no Range) is held to 50 KB/s, the ranged ones to 300 KB/s: its connection is
  // much slower than the others and asks again for what is left. Each of the four connections
  // has a quarter of the file, so the others are still busy when the slow one is found out: an
  // idle connection would take over the rest of a connection that pauses instead.
  fixture::NginxServer nginx({.server_extra = "sendfile off; output_buffers 1 1k; limit_rate 300k; "
                                              "if ($http_range = \"\") { set $limit_rate 50k; }"});
  const std::uint64_t size = 4 * kMiB;
  fixture::write_pattern_file(nginx.root() / "slow.bin", size);
  auto options = test_options(4);
  auto handle = download::start(runtime, request_for(nginx.url("/slow.bin"), dir.path()), options);
  auto outcome = download::join_blocking(handle);
  ASSERT_TRUE(outcome) << joined(messages(handle));
  EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
  EXPECT_TRUE(has_message(handle, "Connection 1: much slower than the other connections; reconnecting"))
      << joined(messages(handle));
}

TEST_F(SegmentedDownload, ServersWithoutRangesFallBackToOneStream) {
  struct Case {
    const char* name;
    bool nginx;
    bool slow = false;
    std::uint64_t size = 2 * kMiB + 7;
  };
  // Whether or not the extra connections ask before the body ends, the first answer offered no
  // ranges: the download is not resumable.
  for (const Case c : {Case{"nginx max_ranges 0", true}, Case{"fixture without ranges", false},
                       Case{"fixture without ranges, slow", false, true},
                       Case{"fixture without ranges, done before others ask", false, false, 10'000}}) {
    SCOPED_TRACE(c.name);
    TempDir out;
    const std::uint64_t size = c.size;
    std::optional<fixture::NginxServer> nginx;
    std::optional<fixture::FixtureServer> srv;
    std::string address;
    if (c.nginx) {
      nginx.emplace(fixture::NginxServer::Options{.server_extra = "max_ranges 0;"});
      fixture::write_pattern_file(nginx->root() / "f.bin", size);
      address = nginx->url("/f.bin");
    } else {
      srv.emplace();
      // Slow (about 1.3 s): the extra connections hear "no ranges" while the first stream runs.
      fixture::Resource resource{.size = size, .ranges = false};
      if (c.slow) {
        resource.trickle_bytes = 16'384;
        resource.trickle_interval = std::chrono::milliseconds(10);
      }
      srv->serve("/f.bin", resource);
      address = srv->url("/f.bin");
    }
    auto handle = download::start(runtime, request_for(address, out.path()), test_options(4));
    auto outcome = download::join_blocking(handle);
    ASSERT_TRUE(outcome) << joined(messages(handle));
    EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
    EXPECT_FALSE(std::filesystem::exists(out / "f.bin.vorq.json"));
    EXPECT_EQ(download::snapshot(handle).resumable, download::ResumeCapability::No);
  }
}

TEST_F(SegmentedDownload, ChunkedBodyWithoutItsLastChunkFails) {
  fixture::FixtureServer srv;
  srv.serve("/c.bin", fixture::Resource{.size = 500'000, .drop_after = 100'000, .chunked = true});
  auto options = test_options(4);
  options.max_retries = 0;
  auto handle = download::start(runtime, request_for(srv.url("/c.bin"), dir.path()), options);
  auto outcome = download::join_blocking(handle);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(download::snapshot(handle).stage, download::DownloadStage::Failed);
}

TEST_F(SegmentedDownload, ThrottledFirstAnswerIsWaitedOut) {
  fixture::FixtureServer srv;
  srv.serve("/t.bin", fixture::Resource{.size = 300'000});
  srv.refuse("/t.bin", 503, "1", 1);
  auto handle = download::start(runtime, request_for(srv.url("/t.bin"), dir.path()), test_options(2));
  auto outcome = download::join_blocking(handle);
  ASSERT_TRUE(outcome) << joined(messages(handle));
  EXPECT_TRUE(fixture::file_matches_pattern(*outcome, 300'000));
  EXPECT_TRUE(has_message(handle, "Connection 1: ")) << joined(messages(handle));
  EXPECT_TRUE(has_message(handle, "; retrying"));
}

TEST_F(SegmentedDownload, RefusedExtraConnectionsTeachTheHostsLimit) {
  fixture::FixtureServer srv;
  const std::uint64_t size = 2 * kMiB;
  // The first answer comes slowly, so the other connections ask while it runs: slowly enough that
  // its rest takes far longer than a new connection's start, even when a busy machine made the
  // first answer's own start slow.
  srv.serve("/l.bin", fixture::Resource{.size = size, .trickle_bytes = 65'536, .trickle_interval = 50ms});
  // The extra connections (ranged requests) are refused; the first, whole-file one gets through.
  srv.refuse_ranged("/l.bin", 403, 3);
  auto options = test_options(4);
  options.hosts_table = std::make_shared<hosts::HostsTable>();
  auto handle = download::start(runtime, request_for(srv.url("/l.bin"), dir.path()), options);
  auto outcome = download::join_blocking(handle);
  ASSERT_TRUE(outcome) << joined(messages(handle));
  EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
  EXPECT_TRUE(has_message(handle, "127.0.0.1 allows ")) << joined(messages(handle));
  const auto learned = hosts::snapshot(*options.hosts_table);
  ASSERT_EQ(learned.size(), 1u);
  EXPECT_EQ(learned[0].first, "127.0.0.1");

  // The next download from the host starts no more connections than it learned.
  TempDir second;
  auto again = download::start(runtime, request_for(srv.url("/l.bin"), second.path()), options);
  ASSERT_TRUE(download::join_blocking(again)) << joined(messages(again));
  const std::string expected = "127.0.0.1 allows " + std::to_string(learned[0].second) + " connection(s) (learned)";
  EXPECT_TRUE(has_message(again, expected)) << joined(messages(again));
}

// A server that goes away drops every connection and then lets none in: an outage, not a limit.
// The download waits it out on all its connections and learns nothing of the host.
TEST_F(SegmentedDownload, AServerThatWentAwayTeachesNoLimit) {
  fixture::NginxServer nginx({.server_extra = "limit_rate 96k;"});
  const std::uint64_t size = 3 * kMiB;
  fixture::write_pattern_file(nginx.root() / "o.bin", size);
  auto options = test_options(8);
  options.hosts_table = std::make_shared<hosts::HostsTable>();
  auto handle = download::start(runtime, request_for(nginx.url("/o.bin"), dir.path()), options);
  const auto receiving = [&] {
    const auto p = download::snapshot(handle);
    return std::count_if(p.connections.begin(), p.connections.end(),
                         [](const download::ConnectionInfo& c) { return c.received > 0; });
  };
  ASSERT_TRUE(wait_until([&] { return receiving() == 8; })) << joined(messages(handle));
  nginx.kill();
  ASSERT_TRUE(wait_until([&] { return has_message(handle, "cannot connect"); })) << joined(messages(handle));
  nginx.restart();
  auto outcome = download::join_blocking(handle);
  ASSERT_TRUE(outcome) << joined(messages(handle));
  EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
  EXPECT_FALSE(has_message(handle, " allows ")) << joined(messages(handle));
  EXPECT_TRUE(hosts::snapshot(*options.hosts_table).empty());
  EXPECT_FALSE(hosts::limit_for(*options.hosts_table, "127.0.0.1"));
}

TEST_F(SegmentedDownload, ExpiredAddressIsReplacedByWhatTheOriginalNowLeadsTo) {
  fixture::FixtureServer srv;
  const std::uint64_t size = 1 * kMiB;
  srv.reply("/start", fixture::Reply{.status = 302, .headers = {{"Location", srv.url("/a")}}, .times = 1});
  srv.reply("/start", fixture::Reply{.status = 302, .headers = {{"Location", srv.url("/b")}}});
  // The first address gives the beginning of the file once, then only 404.
  auto served = std::make_shared<std::atomic<int>>(0);
  srv.raw("/a", [served, size](const fixture::RecordedRequest&) {
    if (served->fetch_add(1) > 0) return std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    return "HTTP/1.1 200 OK\r\nAccept-Ranges: bytes\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n" +
           fixture::pattern(0, 100'000);
  });
  srv.serve("/b", fixture::Resource{.size = size});
  auto handle = download::start(runtime, request_for(srv.url("/start"), dir.path()), test_options(3));
  auto outcome = download::join_blocking(handle);
  ASSERT_TRUE(outcome) << joined(messages(handle));
  EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
  EXPECT_TRUE(has_message(handle, "The address stopped working; the original address now leads to 127.0.0.1"))
      << joined(messages(handle));
}

TEST_F(SegmentedDownload, AlreadyCompleteTargetChecksItsStoredChecksum) {
  struct Case {
    const char* name;
    bool right_checksum;
  };
  for (const Case c : {Case{"matching", true}, Case{"mismatching", false}}) {
    SCOPED_TRACE(c.name);
    TempDir out;
    const auto target = out / "done.bin";
    fixture::write_pattern_file(target, 10'000);
    auto digest = verify::file_digest(target, verify::HashAlgo::Sha256);
    ASSERT_TRUE(digest);
    if (!c.right_checksum) (*digest)[0] ^= 1;
    state::ResumeState record;
    record.url = url::Url::parse("http://127.0.0.1:9/done.bin").value();
    record.final_url = record.url;
    record.dest = target;
    record.size = 10'000;
    record.segments = {{0, 0, 10'000}};
    record.checksum = verify::Hash{verify::HashAlgo::Sha256, *digest};
    ASSERT_TRUE(state::write_fields(record, state::state_file_path(target)));
    auto handle = download::resume_from_state_file(runtime, state::state_file_path(target), {}, test_options(2));
    ASSERT_TRUE(handle);
    auto outcome = download::join_blocking(*handle);
    if (c.right_checksum) {
      ASSERT_TRUE(outcome);
      EXPECT_EQ(*outcome, target);
      EXPECT_FALSE(std::filesystem::exists(state::state_file_path(target)));
    } else {
      ASSERT_FALSE(outcome);
      EXPECT_TRUE(outcome.error().is<DownloadError::ChecksumMismatch>());
    }
  }
}

TEST_F(SegmentedDownload, ResumeChecksTheSavedState) {
  const auto target = dir / "x.bin";
  state::ResumeState record;
  record.url = url::Url::parse("http://127.0.0.1:9/x.bin").value();
  record.final_url = record.url;
  record.dest = target;
  record.size = 1000;
  record.segments = {{0, 100, 500}};  // ends short of the size
  ASSERT_TRUE(state::write_fields(record, state::state_file_path(target)));
  std::filesystem::resize_file(dir.write("x.bin.vorq.part", ""), 1000);
  auto handle = download::resume_from_state_file(runtime, state::state_file_path(target), {}, test_options(2));
  ASSERT_TRUE(handle);
  auto outcome = download::join_blocking(*handle);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(download::display_error(outcome.error()),
            "cannot resume: " + state::state_file_path(target).string() + ": segments do not cover the file");
  EXPECT_TRUE(has_message(*handle, "Resuming: 100 bytes of 1000 bytes on disk, from 127.0.0.1"));

  std::filesystem::resize_file(target.string() + ".vorq.part", 999);
  auto shorter = download::resume_from_state_file(runtime, state::state_file_path(target), {}, test_options(2));
  ASSERT_TRUE(shorter);
  auto failed = download::join_blocking(*shorter);
  ASSERT_FALSE(failed);
  EXPECT_EQ(download::display_error(failed.error()),
            "cannot resume: " + state::state_file_path(target).string() + ": part file has the wrong size");
}

// A state file that claims no bytes is written without flushing the part file, which may then lose
// its length in a crash: the resume sizes it again. (One that claims bytes still needs the length:
// ResumeChecksTheSavedState.)
TEST_F(SegmentedDownload, ResumeSizesAnEmptiedPartFileWhenTheStateClaimsNothing) {
  fixture::FixtureServer srv;
  const std::uint64_t size = 300'000;
  srv.serve("/e.bin", fixture::Resource{.size = size});
  const auto target = dir / "e.bin";
  state::ResumeState record;
  record.url = url::Url::parse(srv.url("/e.bin")).value();
  record.final_url = record.url;
  record.dest = target;
  record.size = size;
  record.segments = {{0, 0, size}};
  ASSERT_TRUE(state::write_fields(record, state::state_file_path(target)));
  dir.write("e.bin.vorq.part", "");
  auto handle = download::resume_from_state_file(runtime, state::state_file_path(target), {}, test_options(2));
  ASSERT_TRUE(handle);
  auto outcome = download::join_blocking(*handle);
  ASSERT_TRUE(outcome) << joined(messages(*handle));
  EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
}

TEST_F(SegmentedDownload, ResumeTakesEverySpellingOfTheStateFile) {
  fixture::FixtureServer srv;
  const std::uint64_t size = 1048576;
  srv.serve("/r.bin", fixture::Resource{.size = size});
  const auto target = dir / "r.bin";
  std::filesystem::create_directory_symlink(dir.path(), dir / "link");
  struct Case {
    const char* name;
    std::filesystem::path state_path;
    bool in_folder;
  };
  const Case cases[] = {
      {"absolute", state::state_file_path(target), false},
      {"relative, from the download folder", "r.bin.vorq.json", true},
      {"with /./", dir.path() / "." / "r.bin.vorq.json", false},
      {"with ..", dir.path() / "link" / ".." / dir.path().filename() / "r.bin.vorq.json", false},
      {"through a link to the folder", dir / "link" / "r.bin.vorq.json", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(target);
    write_half_done(target, srv.url("/r.bin"), size);
    std::optional<InFolder> in_folder;
    if (c.in_folder) in_folder.emplace(dir.path());
    auto handle = download::resume_from_state_file(runtime, c.state_path, {}, test_options(2));
    ASSERT_TRUE(handle);
    auto outcome = download::join_blocking(*handle);
    ASSERT_TRUE(outcome) << download::display_error(outcome.error());
    EXPECT_TRUE(fixture::file_matches_pattern(target, size));
    // The resumed download records the server that answered.
    const auto server = download::snapshot(*handle).server;
    ASSERT_TRUE(server);
    EXPECT_EQ(server->address, "127.0.0.1");
  }
}

// A download stopped just as its last bytes were written leaves a state file whose segments are
// all complete: the resume has nothing to fetch and finishes the file.
TEST_F(SegmentedDownload, ResumeWithEverySegmentWrittenFinishes) {
  fixture::FixtureServer srv;
  const std::uint64_t size = 1048576;
  srv.serve("/w.bin", fixture::Resource{.size = size});
  const auto target = dir / "w.bin";
  write_half_done(target, srv.url("/w.bin"), size);
  auto record = state::load(state::state_file_path(target));
  ASSERT_TRUE(record);
  record->segments = {{0, size / 2, size / 2}, {size / 2, size, size}};
  ASSERT_TRUE(state::write_fields(*record, state::state_file_path(target)));
  {
    std::ofstream part(state::part_file_path(target), std::ios::binary);
    part << fixture::pattern(0, static_cast<std::size_t>(size));
  }
  auto handle = download::resume_from_state_file(runtime, state::state_file_path(target), {}, test_options(4));
  ASSERT_TRUE(handle);
  auto outcome = download::join_blocking(*handle);
  ASSERT_TRUE(outcome) << joined(messages(*handle));
  EXPECT_TRUE(fixture::file_matches_pattern(target, size));
  EXPECT_FALSE(std::filesystem::exists(state::state_file_path(target)));
  EXPECT_FALSE(std::filesystem::exists(state::part_file_path(target)));
}

TEST_F(SegmentedDownload, FileChangedSinceThePauseKeepsStateAndPartFile) {
  fixture::FixtureServer srv;
  const std::uint64_t size = 1048576;
  srv.serve("/c.bin", fixture::Resource{.size = size, .etag = "\"v2\""});
  const auto target = dir / "c.bin";
  write_half_done(target, srv.url("/c.bin"), size, {"\"v1\"", "127.0.0.1", std::nullopt});
  auto handle = download::resume_from_state_file(runtime, state::state_file_path(target), {}, test_options(2));
  ASSERT_TRUE(handle);
  auto outcome = download::join_blocking(*handle);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(download::display_error(outcome.error()), "the file changed on the server");
  EXPECT_TRUE(std::filesystem::exists(state::state_file_path(target)));
  EXPECT_TRUE(std::filesystem::exists(state::part_file_path(target)));
}

TEST_F(SegmentedDownload, ServerWithoutRangesThatCutsItsBodyLeavesNoPartFile) {
  fixture::FixtureServer srv;
  srv.serve("/known.bin", fixture::Resource{.size = 500'000, .ranges = false, .drop_after = 100'000});
  srv.serve("/chunked.bin", fixture::Resource{.size = 500'000, .ranges = false, .drop_after = 100'000, .chunked = true});
  srv.serve("/slow.bin", fixture::Resource{.size = 500'000, .ranges = false, .drop_after = 100'000,
                                           .trickle_bytes = 16'384, .trickle_interval = std::chrono::milliseconds(15)});
  for (const char* path : {"/known.bin", "/chunked.bin", "/slow.bin"}) {
    SCOPED_TRACE(path);
    // The one retry asks for the rest and gets the whole file, cut again: nothing was ever a part.
    auto options = test_options(4);
    options.max_retries = 1;
    auto handle = download::start(runtime, request_for(srv.url(path), dir.path()), options);
    auto outcome = download::join_blocking(handle);
    ASSERT_FALSE(outcome);
    const auto name = std::string(path).substr(1);
    EXPECT_FALSE(std::filesystem::exists(dir / (name + ".vorq.part"))) << joined(messages(handle));
    EXPECT_FALSE(std::filesystem::exists(dir / (name + ".vorq.json")));
  }
}

TEST_F(SegmentedDownload, ResumeRefusesPartFilesItMustNotWriteInto) {
  fixture::FixtureServer srv;
  const std::uint64_t size = 1048576;
  srv.serve("/p.bin", fixture::Resource{.size = size});
  const auto target = dir / "p.bin";
  const auto state_path = state::state_file_path(target);
  const auto part_path = state::part_file_path(target);

  // A link in the part file's place: what it leads to stays untouched.
  write_half_done(target, srv.url("/p.bin"), size);
  std::filesystem::rename(part_path, dir / "elsewhere");
  std::filesystem::create_symlink(dir / "elsewhere", part_path);
  const auto before = engine_test::read_file(dir / "elsewhere");
  auto linked = download::resume_from_state_file(runtime, state_path, {}, test_options(2));
  ASSERT_TRUE(linked);
  auto refused = download::join_blocking(*linked);
  ASSERT_FALSE(refused);
  EXPECT_EQ(download::display_error(refused.error()),
            "cannot resume: " + state_path.string() + ": part file: not a regular file");
  EXPECT_EQ(engine_test::read_file(dir / "elsewhere"), before);
  EXPECT_FALSE(std::filesystem::exists(target));

  // A part file that another process is writing into (it holds the lock).
  std::filesystem::remove(part_path);
  write_half_done(target, srv.url("/p.bin"), size);
  const int other = ::open(part_path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  auto second = download::resume_from_state_file(runtime, state_path, {}, test_options(2));
  ASSERT_TRUE(second);
  auto busy = download::join_blocking(*second);
  ASSERT_FALSE(busy);
  EXPECT_EQ(download::display_error(busy.error()), "already being downloaded: " + target.string());
  // A new download of the same file leaves the part file alone and is written beside it.
  download::DownloadRequest again = request_for(srv.url("/p.bin"), dir.path());
  again.target = download::TargetFile{target};
  auto fresh = download::start(runtime, again, test_options(2));
  auto fresh_outcome = download::join_blocking(fresh);
  ASSERT_TRUE(fresh_outcome) << download::display_error(fresh_outcome.error());
  EXPECT_EQ(*fresh_outcome, dir / "p (1).bin");
  EXPECT_TRUE(fixture::file_matches_pattern(dir / "p (1).bin", size));
  EXPECT_EQ(std::filesystem::file_size(part_path), size);
  EXPECT_TRUE(std::filesystem::exists(state_path));
  ::close(other);

  auto resumed = download::resume_from_state_file(runtime, state_path, {}, test_options(2));
  ASSERT_TRUE(resumed);
  ASSERT_TRUE(download::join_blocking(*resumed));
  EXPECT_TRUE(fixture::file_matches_pattern(target, size));
}

}  // namespace
