// The App copies a running engine download's progress only when the download changed it: a
// download that waits on its server keeps the copy it has through many steps, and what comes after
// the wait (the bytes, the end) is still seen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/disk/destination.h"
#include "app/step/logic_step.h"
#include "app/tests/one_download.h"
#include "app/tests/test_env.h"
#include "core/runtime.h"
#include "testing/fixture_server.h"
#include "testing/pattern.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(ProgressCopies, AWaitingDownloadKeepsItsCopyAndTheRestIsStillSeen) {
  fixture::FixtureServer server;
  constexpr std::uint64_t kSize = 300'000;
  constexpr std::uint64_t kHeldAt = 100'000;  // of a whole answer: no other connection asks
  server.serve("/f.bin", fixture::Resource{.size = kSize, .ranges = false, .hold_at = kHeldAt});
  rt::Runtime runtime(rt::Runtime::Options{.workers = 2});
  const fs::path folder = zdtest::root() / "progress-copies";
  fs::remove_all(folder);
  fs::create_directories(folder);

  store::Item item;
  item.url = *url::Url::parse(server.url("/f.bin"));
  item.status = store::DownloadStatus::queued;
  app::set_destination(item, folder / "f.bin");
  auto one = zdtest::start_one_download(runtime, item);
  const auto entry = [&] { return &one.entry(); };

  // Held by the server: once the copy shows bytes, the download changes nothing more (a last
  // change may still come as its counters settle).
  ASSERT_TRUE(one.step_until([&] { return server.holding() && entry()->item.downloaded > 0; }))
      << entry()->item.downloaded;
  std::this_thread::sleep_for(300ms);
  app::logic_step(*one.app);
  // Held here, so that a new copy can't take the old one's address.
  auto before = entry()->progress;
  int copies = 0;
  for (int i = 0; i < 40; ++i) {
    app::logic_step(*one.app);
    if (entry()->progress != before) {
      ++copies;
      before = entry()->progress;
    }
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_LE(copies, 3) << "a copy at every step is a copy of the same progress";

  server.release_hold();
  ASSERT_TRUE(one.run_to_end());
  const auto& done = entry()->item;
  EXPECT_EQ(done.status, store::DownloadStatus::complete) << done.error.value_or("");
  EXPECT_EQ(done.downloaded, kSize);
  EXPECT_TRUE(fixture::file_matches_pattern(done.dest, kSize));
}

}  // namespace
