// A large file over eight connections from nginx: the result has the source's SHA-256, and the
// connection table shows the connections at work while it runs.
#include "engine/download.h"

#include "core/runtime.h"
#include "engine/tests/download_test_support.h"
#include "engine/tests/temp_dir.h"
#include "engine/files/verify.h"
#include "testing/nginx.h"
#include "testing/pattern.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
using engine_test::TempDir;

TEST(LargeDownload, EightConnectionsGiveTheSourcesSha256) {
  rt::Runtime runtime;
  TempDir dir;
  // nginx applies limit_rate to each request, so eight at once move about 134 MB/s and 200 MB
  // lasts about 1.5 s. The 50 ms polling below then gets some thirty looks at the table; without
  // the limit the transfer could end before all eight are seen together.
  fixture::NginxServer nginx({.server_extra = "limit_rate 16m;"});
  const std::uint64_t size = 200'000'000;
  const auto source = nginx.root() / "large.bin";
  fixture::write_pattern_file(source, size);

  auto options = download::default_options();
  options.connections = 8;
  auto handle = download::start(runtime, engine_test::request_for(nginx.url("/large.bin"), dir.path()), options);

  std::size_t most_receiving = 0;
  std::set<std::uint32_t> numbers;
  while (!download::is_final(download::snapshot(handle).stage)) {
    std::this_thread::sleep_for(50ms);
    const auto progress = download::snapshot(handle);
    std::size_t receiving = 0;
    for (const auto& c : progress.connections) {
      // Numbers gather over the whole run, so the later check for exactly eight also fails if a
      // connection comes back under a ninth number.
      numbers.insert(c.number);
      if (std::holds_alternative<download::ConnectionState::Receiving>(c.state.value)) ++receiving;
    }
    // The peak counts, since connections may start and finish at different moments and the last
    // snapshots may show none receiving.
    most_receiving = std::max(most_receiving, receiving);
  }
  auto outcome = download::join_blocking(handle);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(std::filesystem::file_size(*outcome), size);

  const auto expected = verify::file_digest(source, verify::HashAlgo::Sha256);
  const auto got = verify::file_digest(*outcome, verify::HashAlgo::Sha256);
  ASSERT_TRUE(expected && got);
  EXPECT_EQ(*got, *expected);
  EXPECT_EQ(most_receiving, 8u);
  EXPECT_EQ(numbers.size(), 8u);
}

}  // namespace
