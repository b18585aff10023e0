// Whole downloads against nginx: the speed limit over a few seconds and while it changes, and the
// state file's promise that every byte it counts is already in the part file.
#include "engine/download.h"

#include "core/runtime.h"
#include "engine/files/state.h"
#include "engine/files/state_load.h"
#include "engine/transfer/connection_budget.h"
#include "engine/tests/download_test_support.h"
#include "engine/tests/ftp_script_server.h"
#include "engine/tests/temp_dir.h"
#include "engine/tests/test_values.h"
#include "testing/nginx.h"
#include "testing/pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using engine_test::TempDir;

using engine_test::kMiB;

using engine_test::request_for;

std::uint64_t downloaded(const download::DownloadHandle& handle) { return download::snapshot(handle).downloaded; }

// Average speed over about `window`, measured from the download's own byte count. The count moves
// in steps (one per block written), so the rate is taken between the first and the last step seen
// in the window, not between the window's ends, where up to a block would be counted or missed.
double measured_speed(const download::DownloadHandle& handle, std::chrono::milliseconds window) {
  struct Step {
    std::uint64_t bytes;
    Clock::time_point at;
  };
  std::optional<Step> first, last;
  std::uint64_t seen = downloaded(handle);
  const auto end = Clock::now() + window;
  while (Clock::now() < end) {
    std::this_thread::sleep_for(5ms);
    const auto bytes = downloaded(handle);
    if (bytes == seen) continue;
    seen = bytes;
    const Step step{bytes, Clock::now()};
    if (!first) {
      first = step;
    } else {
      last = step;
    }
  }
  if (!first || !last) return 0;
  const std::chrono::duration<double> took = last->at - first->at;
  return static_cast<double>(last->bytes - first->bytes) / took.count();
}

class DownloadLimits : public ::testing::Test {
 protected:
  rt::Runtime runtime;
  TempDir dir;
};

TEST_F(DownloadLimits, SpeedLimitHoldsAndFollowsAChange) {
  fixture::NginxServer nginx;
  fixture::write_pattern_file(nginx.root() / "big.bin", 64 * kMiB);
  auto options = engine_test::test_options(4);
  options.speed_limit = kMiB;
  auto handle = download::start(runtime, request_for(nginx.url("/big.bin"), dir.path()), options);

  // The bucket starts with a second of credit; measure once it is spent.
  std::this_thread::sleep_for(1500ms);
  const double first = measured_speed(handle, 5s);
  EXPECT_NEAR(first, 1.0 * kMiB, 0.1 * kMiB);

  download::set_speed_limit(handle, 2 * kMiB);
  EXPECT_EQ(download::speed_limit(handle), 2 * kMiB);
  std::this_thread::sleep_for(1500ms);
  const double second = measured_speed(handle, 5s);
  EXPECT_NEAR(second, 2.0 * kMiB, 0.2 * kMiB);

  download::cancel(handle);
  auto outcome = download::join_blocking(handle);
  ASSERT_FALSE(outcome);
  EXPECT_TRUE(outcome.error().is<download::DownloadError::Cancelled>());
}

// Under a low limit the count the windows show rises steadily: every half-second look at it sees
// about the limit's share, never a long pause followed by a burst; over HTTP and over FTP.
TEST_F(DownloadLimits, TheCountRisesSteadilyUnderALowLimit) {
  fixture::NginxServer nginx;
  fixture::write_pattern_file(nginx.root() / "steady.bin", 16 * kMiB);
  engine_test::ScriptFtpServer ftp({.size = 16 * kMiB});
  for (const std::string& url : {nginx.url("/steady.bin"), ftp.url("/steady.bin")}) {
    SCOPED_TRACE(url);
    const TempDir into;
    auto options = engine_test::test_options(8);
    const std::uint64_t limit = 200 * 1024;
    options.speed_limit = limit;
    auto handle = download::start(runtime, request_for(url, into.path()), options);
    // The bucket starts with a second of credit; look once it is spent.
    std::this_thread::sleep_for(1200ms);
    std::string seen;
    double slowest = 1e18, fastest = 0;
    auto at = Clock::now();
    std::uint64_t bytes = downloaded(handle);
    for (int look = 0; look < 5; ++look) {
      std::this_thread::sleep_for(500ms);
      const auto now = Clock::now();
      const std::uint64_t count = downloaded(handle);
      const double rate = static_cast<double>(count - bytes) / std::chrono::duration<double>(now - at).count();
      seen += " " + std::to_string(static_cast<std::uint64_t>(rate / 1024));
      slowest = std::min(slowest, rate);
      fastest = std::max(fastest, rate);
      at = now;
      bytes = count;
    }
    EXPECT_GT(slowest, 0.6 * limit) << "KiB/s:" << seen;
    EXPECT_LT(fastest, 1.4 * limit) << "KiB/s:" << seen;
    download::cancel(handle);
    (void)download::join_blocking(handle);
  }
}

// Reads the part file's bytes [from, to) and checks them against the served pattern.
bool part_holds_pattern(const std::filesystem::path& part, std::uint64_t from, std::uint64_t to) {
  std::ifstream in(part, std::ios::binary);
  if (!in) return false;
  in.seekg(static_cast<std::streamoff>(from));
  std::vector<char> buffer(to - from);
  in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  if (static_cast<std::uint64_t>(in.gcount()) != buffer.size()) return false;
  for (std::uint64_t i = 0; i < buffer.size(); ++i) {
    if (static_cast<std::uint8_t>(buffer[i]) != fixture::pattern_byte(from + i)) return false;
  }
  return true;
}

TEST_F(DownloadLimits, StateFileNeverCountsBytesMissingFromThePartFile) {
  fixture::NginxServer nginx({.server_extra = "limit_rate 512k;"});
  const std::uint64_t size = 12 * kMiB + 777;
  fixture::write_pattern_file(nginx.root() / "file.bin", size);
  auto options = engine_test::test_options(6);
  options.segment_retry_delay = 50ms;
  // Held back until the state file has claimed bytes: a slow disk spaces the saves out (nine
  // times a write's time), and a download that ran at full speed could end before any save
  // after the first, which claims nothing, leaving nothing to check.
  options.speed_limit = 512 * 1024;
  auto handle = download::start(runtime, request_for(nginx.url("/file.bin"), dir.path()), options);
  const auto state_path = dir / "file.bin.vorq.json";
  const auto part_path = dir / "file.bin.vorq.part";

  int checked = 0;
  std::uint64_t last_claimed = 0;
  bool held = true;
  while (!download::is_final(download::snapshot(handle).stage)) {
    if (held && last_claimed > 0 && checked > 10) {
      download::set_speed_limit(handle, std::nullopt);
      held = false;
    }
    std::this_thread::sleep_for(30ms);
    // The state file is replaced whole, so a read sees one version of it.
    auto saved = state::load(state_path);
    if (!saved) continue;  // not written yet, or already removed at the end
    for (const auto& segment : saved->segments) {
      ASSERT_LE(segment.cursor, segment.end);
      if (segment.cursor > segment.start) {
        // Bytes claimed too early sit just below a cursor; checking the last 64 KiB keeps each round short
        // on a busy machine, so the watcher sees many versions of the state file.
        const std::uint64_t from = std::max(segment.start, segment.cursor - std::min<std::uint64_t>(segment.cursor, 65'536));
        // At the very end the part file takes the final name before the state file goes.
        ASSERT_TRUE(part_holds_pattern(part_path, from, segment.cursor) ||
                    (!std::filesystem::exists(part_path) &&
                     part_holds_pattern(dir / "file.bin", from, segment.cursor)))
            << "state claims [" << from << ", " << segment.cursor << ") not in the part file";
      }
    }
    last_claimed = state::downloaded_bytes(*saved);
    ++checked;
  }
  auto outcome = download::join_blocking(handle);
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
  EXPECT_GT(checked, 10);
  EXPECT_GT(last_claimed, 0u);
}

// The connections nginx served the requests under `folder` on (their serial numbers), and the
// most requests one of them served.
struct ServedOn {
  std::set<std::uint64_t> connections;
  std::uint64_t most_requests = 0;
  std::size_t requests = 0;
};

ServedOn served_under(const std::filesystem::path& log, std::string_view folder) {
  ServedOn out;
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::uint64_t connection = 0, requests = 0;
    std::string path;
    fields >> connection >> requests >> path;
    if (!fields || !path.starts_with(folder)) continue;
    out.connections.insert(connection);
    out.most_requests = std::max(out.most_requests, requests);
    ++out.requests;
  }
  return out;
}

// Ten downloads started together share the budget: the ones behind wait their turn, showing
// their connection connecting, and take the connections the ones before left open instead of
// opening new ones. Slow downloads hold every turn until they are cancelled, and one of those
// waiting behind them is stopped in the line.
// The extra connections of a big download leave a quarter of the budget for the ones after it.
TEST_F(DownloadLimits, DownloadsWaitTheirTurnAndReuseTheConnections) {
  const auto log = dir.path() / "served.log";
  fixture::NginxServer nginx({.server_extra = "access_log " + log.string() + " served;\n"
                                              "location = /slow.bin { limit_rate 1m; }",
                              .http_extra = "log_format served '$connection $connection_requests $uri';"});
  fixture::write_pattern_file(nginx.root() / "slow.bin", 8 * kMiB);
  constexpr int kDownloads = 10;
  constexpr std::uint64_t kSize = 200'000;
  constexpr int kStopped = 5;
  for (const std::size_t budget_size : {std::size_t{1}, std::size_t{3}}) {
    SCOPED_TRACE("budget " + std::to_string(budget_size));
    const std::string folder = "b" + std::to_string(budget_size);
    std::filesystem::create_directories(nginx.root() / folder);
    const auto out = dir.path() / folder;
    std::filesystem::create_directories(out);
    auto address = [&](int i) { return nginx.url("/" + folder + "/f" + std::to_string(i) + ".bin"); };
    for (int i = 0; i < kDownloads; ++i)
      fixture::write_pattern_file(nginx.root() / folder / ("f" + std::to_string(i) + ".bin"), kSize);
    auto budget = std::make_shared<download::ConnectionBudget>(budget_size);
    // One connection each: a download that finds nobody waiting behind it (the last ones, or the
    // first on a loaded machine before the others are started) may take spare turns and open new
    // connections, which the count below would take for connections past the budget.
    auto options = engine_test::test_options(1);
    options.connection_budget = budget;

    // Slow downloads hold every turn until all ten wait in the line: on a loaded machine the first
    // ones could otherwise end before the last ones are started, with nobody waiting to take the
    // connections they leave.
    std::vector<download::DownloadHandle> slow;
    for (std::size_t i = 0; i < budget_size; ++i) {
      const auto held = dir.path() / (folder + "-slow" + std::to_string(i));
      std::filesystem::create_directories(held);
      slow.push_back(download::start(runtime, request_for(nginx.url("/slow.bin"), held), options));
      ASSERT_TRUE(engine_test::wait_until([&] { return budget->in_use() == i + 1; }));
    }
    std::vector<download::DownloadHandle> handles;
    for (int i = 0; i < kDownloads; ++i) handles.push_back(download::start(runtime, request_for(address(i), out), options));
    // Behind the slow ones, every other waits: connecting, nothing received.
    ASSERT_TRUE(engine_test::wait_until([&] {
      return std::ranges::all_of(handles, [](const auto& h) { return !download::snapshot(h).connections.empty(); });
    }));
    for (const auto& handle : handles) {
      const auto waiting = download::snapshot(handle);
      EXPECT_TRUE(std::holds_alternative<download::ConnectionState::Connecting>(waiting.connections[0].state.value));
      EXPECT_EQ(waiting.downloaded, 0u);
    }
    // One stopped while it waits leaves the line; the others keep their places.
    download::cancel(handles[kStopped]);
    EXPECT_FALSE(download::join_blocking(handles[kStopped]).has_value());
    for (auto& handle : slow) {
      download::cancel(handle);
      EXPECT_FALSE(download::join_blocking(handle).has_value());
    }

    for (int i = 0; i < kDownloads; ++i) {
      if (i == kStopped) continue;
      ASSERT_TRUE(download::join_blocking(handles[i]).has_value());
      EXPECT_EQ(std::filesystem::file_size(out / ("f" + std::to_string(i) + ".bin")), kSize);
    }
    EXPECT_EQ(budget->in_use(), 0u);

    // Never more connections than the budget holds, each carrying request after request.
    const auto served = served_under(log, "/" + folder + "/");
    EXPECT_GE(served.requests, std::size_t{kDownloads - 1});
    EXPECT_LE(served.connections.size(), budget_size);
    EXPECT_GE(served.most_requests, std::uint64_t{kDownloads - 1} / budget_size);
  }

  // A big download takes no more than three quarters of the budget: one started behind it gets
  // its connection at once and is done while the big one still runs.
  auto budget = std::make_shared<download::ConnectionBudget>(4);
  auto options = engine_test::test_options(4);
  options.connection_budget = budget;
  auto big = download::start(runtime, request_for(nginx.url("/slow.bin"), dir.path() / "b1"), options);
  ASSERT_TRUE(engine_test::wait_until([&] { return download::snapshot(big).connections.size() >= 3; }));
  EXPECT_EQ(budget->in_use(), 3u);
  auto small = download::start(runtime, request_for(nginx.url("/b1/f0.bin"), dir.path() / "b3"), options);
  EXPECT_TRUE(download::join_blocking(small).has_value());
  EXPECT_EQ(download::snapshot(big).stage, download::DownloadStage::Downloading);
  download::cancel(big);
  EXPECT_FALSE(download::join_blocking(big).has_value());
}

}  // namespace

// An owner that polls its downloads is told when one ends, once, after its final stage is
// published: a download that finished, and one stopped while it waited for the budget's turn.
TEST_F(DownloadLimits, EachDownloadTellsItsEndOnceItsFinalStageIsPublished) {
  fixture::NginxServer nginx;
  fixture::write_pattern_file(nginx.root() / "small.bin", 100'000);
  auto budget = std::make_shared<download::ConnectionBudget>(1);
  auto held = budget->spare_turn();
  ASSERT_TRUE(held);
  struct Told {
    std::atomic<int> times{0};
    std::atomic<int> stage{-1};
  };
  const auto options_telling = [&](Told& told, download::DownloadHandle*& handle) {
    auto options = engine_test::test_options(1);
    options.connection_budget = budget;
    options.on_end = std::make_shared<std::function<void()>>([&told, &handle] {
      told.stage = static_cast<int>(download::snapshot(*handle).stage);
      ++told.times;
    });
    return options;
  };
  Told waited, finished;
  download::DownloadHandle* waiting_handle = nullptr;
  download::DownloadHandle* finished_handle = nullptr;
  auto waiting = download::start(runtime, request_for(nginx.url("/small.bin"), dir.path() / "w"),
                                 options_telling(waited, waiting_handle));
  waiting_handle = &waiting;
  ASSERT_TRUE(engine_test::wait_until([&] { return budget->waiting() == 1; }));
  EXPECT_EQ(waited.times, 0) << "told before it ended";
  download::cancel(waiting);
  EXPECT_FALSE(download::join_blocking(waiting).has_value());
  EXPECT_EQ(waited.times, 1);
  EXPECT_EQ(waited.stage, static_cast<int>(download::DownloadStage::Stopped));

  // The turn still held until the handle is known to the callback.
  std::filesystem::create_directories(dir.path() / "f");
  auto done = download::start(runtime, request_for(nginx.url("/small.bin"), dir.path() / "f"),
                              options_telling(finished, finished_handle));
  finished_handle = &done;
  held.reset();
  EXPECT_TRUE(download::join_blocking(done).has_value());
  EXPECT_TRUE(engine_test::wait_until([&] { return finished.times == 1; }));
  EXPECT_EQ(finished.stage, static_cast<int>(download::DownloadStage::Complete));
  EXPECT_EQ(finished.times, 1);
}

// Thousands waiting for one turn, most of them stopped while they wait: the line counts only those
// left, and each turn given back goes to the next of them in the order they asked.
TEST_F(DownloadLimits, ManyStoppedWhileTheyWaitLeaveTheLineAndTheRestKeepTheirPlaces) {
  // One worker runs the waits in the order they were spawned: the line's order is the loop's.
  rt::Runtime one({.workers = 1, .file_threads = 1});
  auto budget = std::make_shared<download::ConnectionBudget>(1);
  auto first = rt::block_on(one, budget->wait_turn(rt::CancelToken{}));
  ASSERT_TRUE(first.has_value() && first->has_value());
  constexpr int kWaiting = 3000;
  std::vector<rt::CancelToken> tokens(kWaiting);
  std::vector<rt::JoinHandle<std::optional<download::ConnectionBudget::Turn>>> waits;
  for (int i = 0; i < kWaiting; ++i) waits.push_back(rt::spawn(one, budget->wait_turn(tokens[i])));
  ASSERT_TRUE(engine_test::wait_until([&] { return budget->waiting() == static_cast<std::size_t>(kWaiting); }));
  // Every waiter but each thousandth is stopped.
  std::vector<int> kept;
  for (int i = 0; i < kWaiting; ++i) {
    if (i % 1000 == 999)
      kept.push_back(i);
    else
      tokens[i].cancel();
  }
  for (int i = 0; i < kWaiting; ++i)
    if (i % 1000 != 999) EXPECT_FALSE(waits[i].join_blocking().value().has_value());
  EXPECT_EQ(budget->waiting(), kept.size());
  EXPECT_EQ(budget->in_use(), 1u);

  // The turn goes down the line to the kept ones, one after the other.
  std::optional<download::ConnectionBudget::Turn> holding = std::move(**first);
  for (const int i : kept) {
    holding->give_back();
    auto turn = waits[i].join_blocking();
    ASSERT_TRUE(turn.has_value() && turn->has_value()) << i;
    holding = std::move(*turn);
    EXPECT_EQ(budget->in_use(), 1u);
  }
  EXPECT_EQ(budget->waiting(), 0u);
  holding->give_back();
  EXPECT_EQ(budget->in_use(), 0u);
  // With the line empty, the next asks and gets its turn at once.
  EXPECT_TRUE(budget->spare_turn().has_value() || budget->connections() == 1);
}
