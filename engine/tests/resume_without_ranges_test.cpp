// A stopped download from a server that sends no parts of the file: resumed, it claims no
// resume, starts again from the file's beginning and ends with the whole file.
#include "engine/download.h"

#include "core/runtime.h"
#include "engine/files/state.h"
#include "engine/tests/download_test_support.h"
#include "engine/tests/temp_dir.h"
#include "engine/tests/test_values.h"
#include "testing/fixture_server.h"
#include "testing/nginx.h"
#include "testing/pattern.h"

#include <gtest/gtest.h>

#include <optional>

namespace resume_without_ranges_test {
namespace {

using download::ResumeCapability;
using engine_test::has_message;
using engine_test::joined;
using engine_test::kMiB;
using engine_test::messages;
using engine_test::request_for;
using engine_test::test_options;
using engine_test::wait_until;

TEST(ResumeWithoutRanges, StartsAgainFromTheBeginningAndNeverClaimsResume) {
  // Both servers answer a range request with the whole file: nginx has ranges turned off by
  // max_ranges 0, the fixture by its resource's setting.
  for (const bool use_nginx : {true, false}) {
    SCOPED_TRACE(use_nginx ? "nginx max_ranges 0" : "fixture without ranges");
    rt::Runtime runtime;
    engine_test::TempDir dir;
    // 4,194,625 bytes; the odd 321 at the end keeps the file from ending on a round block.
    const std::uint64_t size = 4 * kMiB + 321;
    // Held as optionals so that only the server of this round is started.
    std::optional<fixture::NginxServer> nginx;
    std::optional<fixture::FixtureServer> srv;
    std::string address;
    if (use_nginx) {
      nginx.emplace(fixture::NginxServer::Options{.server_extra = "max_ranges 0;"});
      fixture::write_pattern_file(nginx->root() / "f.bin", size);
      address = nginx->url("/f.bin");
    } else {
      srv.emplace();
      srv->serve("/f.bin", fixture::Resource{.size = size, .ranges = false});
      address = srv->url("/f.bin");
    }
    const auto target = dir / "f.bin";
    const auto state_path = state::state_file_path(target);

    // One slowed connection, stopped half-way: its state file stays, as after a kill.
    auto held = test_options(1);
    // At this speed the file takes about two seconds, which leaves time to cancel after 300,000
    // bytes. At full speed it could be complete before the cancel.
    held.speed_limit = 2 * kMiB;
    auto first = download::start(runtime, request_for(address, dir.path()), held);
    ASSERT_TRUE(wait_until([&] { return download::snapshot(first).downloaded > 300'000; })) << joined(messages(first));
    download::cancel(first);
    // Waits until the download has really ended, so the checks below don't race with its last
    // writes.
    ASSERT_FALSE(download::join_blocking(first));
    EXPECT_EQ(download::snapshot(first).resumable, ResumeCapability::No);
    ASSERT_TRUE(std::filesystem::exists(state_path));

    // Four connections are allowed this time, so the resumed download gets the chance to split the
    // file and must still not do so.
    auto resumed = download::resume_from_state_file(runtime, state_path, {}, test_options(4));
    ASSERT_TRUE(resumed);
    // Sampled every 2 ms while the download runs, because a claim made for a moment and then taken
    // back wouldn't show in the last snapshot.
    bool claimed = false;
    while (!download::is_final(download::snapshot(*resumed).stage)) {
      claimed |= download::snapshot(*resumed).resumable == ResumeCapability::Yes;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    auto outcome = download::join_blocking(*resumed);
    ASSERT_TRUE(outcome) << joined(messages(*resumed));
    EXPECT_TRUE(fixture::file_matches_pattern(*outcome, size));
    EXPECT_EQ(*outcome, target);
    EXPECT_FALSE(claimed) << joined(messages(*resumed));
    EXPECT_EQ(download::snapshot(*resumed).resumable, ResumeCapability::No);
    EXPECT_TRUE(has_message(*resumed, "The server sends no parts of the file")) << joined(messages(*resumed));
    // A finished download leaves neither its state file nor its part file behind; only the target
    // remains.
    EXPECT_FALSE(std::filesystem::exists(state_path));
    EXPECT_FALSE(std::filesystem::exists(state::part_file_path(target)));
  }
}

}  // namespace
}  // namespace resume_without_ranges_test
