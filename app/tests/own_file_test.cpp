// Starting a download whose own file is already in place with neither part nor state file beside
// it (killed as it completed): the size the list or the server gives decides whether it is complete;
// a file of another length, or one another download of the list finished there, gets a download of
// its own under a free name; a server that can't be asked leaves everything as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "app/app.h"
#include "app/disk/destination.h"
#include "app/jobs/jobs.h"
#include "app/step/logic_step.h"
#include "app/tests/one_download.h"
#include "app/tests/test_env.h"
#include "core/runtime.h"
#include "testing/child_process.h"
#include "testing/nginx.h"
#include "testing/pattern.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(OwnFile, ItsLengthAgainstTheListsOrTheServersSizeDecides) {
  fixture::NginxServer nginx;
  constexpr std::uint64_t kSize = 50'000;
  fixture::write_pattern_file(nginx.root() / "f.bin", kSize);
  rt::Runtime runtime(rt::Runtime::Options{.workers = 2});
  struct Case {
    const char* name;
    const char* path;                    // on the server
    std::optional<std::uint64_t> size;  // what the list knows
    std::uint64_t in_place;              // the length of the file in the download's place
    store::DownloadStatus want;
    bool downloaded_again;               // under a new name, the file in place untouched
    bool twin_finished = false;          // another download of the list, complete, has that file
  };
  using S = store::DownloadStatus;
  const Case cases[] = {
      {"the server's size", "/f.bin", std::nullopt, kSize, S::complete, false},
      {"the list's size, the server not asked", "/nowhere.bin", kSize, kSize, S::complete, false},
      {"another length than the server's", "/f.bin", std::nullopt, 1000, S::complete, true},
      {"another length than the list's", "/f.bin", kSize, 1000, S::complete, true},
      {"a server that answers 404", "/nowhere.bin", std::nullopt, kSize, S::error, false},
      // Two rows came to share a target (one queued before a restart, the other added since and
      // finished): the file is the other one's, whatever its length.
      {"another download's finished file", "/f.bin", std::nullopt, kSize, S::complete, true, true},
      {"another download's, the list's size", "/f.bin", kSize, kSize, S::complete, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = zdtest::root() / "own-file";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path target = folder / "f.bin";
    const std::string in_place(c.in_place, 'x');
    fixture::write_text_file(target, in_place);

    store::Item item;
    item.url = *url::Url::parse(nginx.url(c.path));
    item.status = S::queued;
    item.size = c.size;
    app::set_destination(item, target);
    std::vector<store::Item> beside;
    if (c.twin_finished) {
      store::Item twin;
      twin.url = *url::Url::parse(nginx.url("/other/f.bin"));
      twin.status = S::complete;
      twin.size = c.in_place;
      twin.downloaded = c.in_place;
      app::set_destination(twin, target);
      beside.push_back(std::move(twin));
    }
    auto one = zdtest::start_one_download(runtime, item, std::move(beside));
    one.run_to_end();
    const auto& done = one.entry().item;
    EXPECT_EQ(done.status, c.want) << done.error.value_or("");
    EXPECT_EQ(fixture::read_text_file(target), in_place) << "the file in place is never touched";
    EXPECT_EQ(done.dest, c.downloaded_again ? folder / "f (1).bin" : target);
    if (c.downloaded_again) EXPECT_TRUE(fixture::file_matches_pattern(done.dest, kSize));
    if (c.want == S::complete) EXPECT_EQ(done.size, kSize);
  }
}

}  // namespace
