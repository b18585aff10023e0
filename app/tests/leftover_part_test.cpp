// Starting a download again after a run that ended between its part file's creation and its first
// state write (a small file whose whole body comes in its first answer writes none before it is
// renamed): the download takes its own part file over and finishes under its own name, with no part
// file left; a part file that another download still holds is not touched, and the download goes
// to a free name beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/disk/destination.h"
#include "app/tests/one_download.h"
#include "app/tests/test_env.h"
#include "core/runtime.h"
#include "engine/files/state.h"
#include "testing/nginx.h"
#include "testing/pattern.h"

namespace {

namespace fs = std::filesystem;

TEST(LeftoverPartFile, ItsOwnDownloadTakesItOverUnlessAnotherHoldsIt) {
  fixture::NginxServer nginx;
  constexpr std::uint64_t kSize = 100'000;
  fixture::write_pattern_file(nginx.root() / "f.bin", kSize);
  rt::Runtime runtime(rt::Runtime::Options{.workers = 2});
  struct Case {
    const char* name;
    bool name_from_url;  // a hand-off named by its address, as the channel's are
    bool held;           // another download has the part file open
    const char* want;    // the finished file's name
  };
  const Case cases[] = {
      {"named by the address", true, false, "f.bin"},
      {"a name of its own", false, false, "f.bin"},
      {"held by another download", true, true, "f (1).bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = zdtest::root() / "leftover-part";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path target = folder / "f.bin";
    const fs::path part = state::part_file_path(target);
    // What the run that ended left: the part file at its full length, partly written.
    fixture::write_text_file(part, std::string(kSize, '\0').replace(0, 5, "half."));
    int holder = -1;
    if (c.held) {
      holder = ::open(part.c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(holder, 0);
      ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    }

    store::Item item;
    item.url = *url::Url::parse(nginx.url("/f.bin"));
    item.status = store::DownloadStatus::downloading;
    app::set_destination(item, target);
    item.name_from_url = c.name_from_url;
    auto one = zdtest::start_one_download(runtime, item);
    one.run_to_end();
    if (holder >= 0) ::close(holder);
    const auto& done = one.entry().item;
    ASSERT_EQ(done.status, store::DownloadStatus::complete) << done.error.value_or("");
    EXPECT_EQ(done.dest, folder / c.want);
    EXPECT_TRUE(fixture::file_matches_pattern(done.dest, kSize));
    EXPECT_FALSE(fs::exists(state::state_file_path(done.dest)));
    EXPECT_FALSE(fs::exists(state::part_file_path(done.dest)));
    if (c.held) {
      EXPECT_EQ(fixture::read_text_file(part).substr(0, 5), "half.") << "another download's part file stays";
    } else {
      EXPECT_FALSE(fs::exists(part));
    }
  }
}

}  // namespace
