// A file that changes on the server while it is downloaded: bytes of two versions are never
// joined into one file, whether the server honours If-Range or not.
#include "engine/download.h"

#include "core/runtime.h"
#include "engine/files/state.h"
#include "engine/tests/download_test_support.h"
#include "engine/tests/temp_dir.h"
#include "engine/tests/test_values.h"
#include "testing/fixture_server.h"
#include "testing/pattern.h"

#include <gtest/gtest.h>

namespace changed_file_test {
namespace {

using namespace std::chrono_literals;
using engine_test::has_message;
using engine_test::joined;
using engine_test::kMiB;
using engine_test::messages;
using engine_test::read_file;
using engine_test::request_for;
using engine_test::test_options;
using engine_test::wait_until;

constexpr std::uint64_t kSize = 4 * kMiB;
const char* const kDate = "Mon, 01 Jan 2024 10:00:00 GMT";
const char* const kOldModified = "Mon, 01 Jan 2024 09:00:00 GMT";
const char* const kNewModified = "Mon, 01 Jan 2024 09:30:00 GMT";

// Version 2 of the file: the pattern up to `same_up_to`, then the pattern one byte on.
std::string second_version(std::uint64_t same_up_to) {
  return fixture::pattern(0, same_up_to) + fixture::pattern(same_up_to + 1, kSize - same_up_to);
}

// The file as the server has it: version 1 is the pattern. Both versions are sent slowly enough
// that several connections ask for parts, and both answer every range asked for, whatever
// If-Range says.
fixture::Resource version(int v, bool with_etag, std::uint64_t same_up_to = 0) {
  fixture::Resource r{.size = kSize,
                      .last_modified = v == 1 ? kOldModified : kNewModified,
                      .ignore_if_range = true,
                      .trickle_bytes = 16'384,
                      .trickle_interval = 8ms,
                      .headers = {{"Date", kDate}}};
  if (with_etag) r.etag = v == 1 ? "\"v1\"" : "\"v2\"";
  if (v == 2) r.body = second_version(same_up_to);
  return r;
}

// A download that ends complete holds one version whole; one that cannot says that the file
// changed and keeps nothing under the target's name.
void expect_one_version_or_changed(const download::DownloadHandle& handle,
                                   const download::Result<std::filesystem::path>& outcome,
                                   const std::filesystem::path& target, std::uint64_t same_up_to = 0) {
  if (outcome) {
    const std::string got = read_file(*outcome);
    EXPECT_TRUE(got == fixture::pattern(0, kSize) || got == second_version(same_up_to))
        << "a complete file mixes two versions\n" << joined(messages(handle));
    return;
  }
  EXPECT_EQ(download::display_error(outcome.error()), "the file changed on the server") << joined(messages(handle));
  EXPECT_TRUE(has_message(handle, "another version of the file")) << joined(messages(handle));
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(ChangedFile, ANewDownloadNeverJoinsTwoVersions) {
  for (const bool with_etag : {true, false}) {
    SCOPED_TRACE(with_etag ? "ETag and Last-Modified" : "Last-Modified only");
    rt::Runtime runtime;
    engine_test::TempDir dir;
    fixture::FixtureServer srv;
    srv.serve("/f.bin", version(1, with_etag));
    auto handle = download::start(runtime, request_for(srv.url("/f.bin"), dir.path()), test_options(4));
    // The file changes once the first two answers are under way.
    ASSERT_TRUE(wait_until([&] { return srv.requests().size() >= 2; })) << joined(messages(handle));
    srv.serve("/f.bin", version(2, with_etag));
    auto outcome = download::join_blocking(handle);
    expect_one_version_or_changed(handle, outcome, dir / "f.bin");
  }
}

TEST(ChangedFile, AResumedDownloadNeverJoinsTwoVersions) {
  rt::Runtime runtime;
  engine_test::TempDir dir;
  fixture::FixtureServer srv;
  // Only the second half changed: the bytes checked before a part is joined are the same.
  srv.serve("/f.bin", version(2, true, kSize / 2));
  // Half of version 1 on disk, with its validators, as a stop left it.
  const auto target = dir / "f.bin";
  engine_test::write_half_done(target, srv.url("/f.bin"), kSize, {"\"v1\"", "127.0.0.1", kOldModified});

  auto handle = download::resume_from_state_file(runtime, state::state_file_path(target), {}, test_options(4));
  ASSERT_TRUE(handle);
  auto outcome = download::join_blocking(*handle);
  expect_one_version_or_changed(*handle, outcome, target, kSize / 2);
  EXPECT_TRUE(std::filesystem::exists(state::part_file_path(target)));
}

}  // namespace
}  // namespace changed_file_test
