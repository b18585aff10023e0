// The server line of File Info and of the progress window for an FTP download from vsftpd on
// 127.0.0.1: the probe's record and the running download's, read as both windows read them.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app.h"
#include "app/feeds/feed_results.h"
#include "app/jobs/jobs.h"
#include "app/jobs/server_record.h"
#include "app/list/list_ops.h"
#include "app/tests/step_until.h"
#include "core/runtime.h"
#include "engine/probe.h"
#include "testing/ftp_servers.h"
#include "testing/pattern.h"
#include "testing/temp_folder.h"
#include "testing/window_test.h"
#include "windows/dialogs/where_from.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Only the wording around the figure is checked, since the measured time differs from run to run:
// "about 3 ms (near)" passes whatever the number is. An empty optional gives false, so callers may
// pass a missing round trip.
bool is_near_round_trip(const std::optional<std::string>& text) {
  return text && text->starts_with("about ") && text->ends_with(" ms (near)");
}

TEST(ServerLine, AnFtpServerIsPlacedAndTimedInFileInfoAndTheProgressWindow) {
  if (!fixture::VsftpdServer::installed()) GTEST_SKIP() << "vsftpd is not installed";
  fixture::use_language("en");
  std::unique_ptr<fixture::VsftpdServer> vsftpd;
  // A server that cannot be started skips the test. GTEST_SKIP returns from the test body, so the
  // pointer is set on every path that goes on.
  try {
    vsftpd = std::make_unique<fixture::VsftpdServer>(fixture::VsftpdServer::Options{});
  } catch (const std::exception& e) {
    GTEST_SKIP() << e.what();
  }
  constexpr std::uint64_t kSize = 200'000;
  fixture::write_pattern_file(vsftpd->root() / "file.bin", kSize);
  const auto address = url::Url::parse(vsftpd->url("/file.bin")).value();

  // File Info: the probe's record of the server.
  const auto probed = download::probe_for_info_blocking({}, address, download::default_options());
  ASSERT_TRUE(probed);
  ASSERT_TRUE(probed->server);
  const auto info = app::server_record_of(*probed->server);
  EXPECT_EQ(info.ip, "127.0.0.1");
  const auto info_line = dialogs::where_from(info);
  EXPECT_EQ(info_line.place, "this computer");
  EXPECT_TRUE(is_near_round_trip(info_line.round_trip)) << info_line.round_trip.value_or("no round trip");

  // The progress window: the running download's record, kept with the download.
  rt::Runtime runtime;
  // The App is given a pointer to the runtime, which is declared first and so is destroyed after
  // it.
  auto app = app::create_app(app::AppStart{.runtime = &runtime});
  app->headless = true;
  app::open_feeds_at(*app, std::nullopt);
  const fixture::TempFolder out("server-line-out");
  const auto id = app::add_item(*app, {.address = address, .target = out.path() / "file.bin"});
  app::start_download(*app, id, false);
  // This pointer is read throughout the wait and in the checks below, so the entry must stay where
  // it is in the list until items.clear().
  const auto* entry = app::find_entry(*app, id);
  ASSERT_TRUE(zdtest::step_until(*app, [&] { return entry->item.status == store::DownloadStatus::complete; }, 60s))
      << entry->item.error.value_or("");
  ASSERT_TRUE(entry->item.server);
  const auto progress_line = dialogs::where_from(*entry->item.server);
  // The place must equal the probe's exactly, but the round trip is compared by form alone,
  // because each record carries its own measurement.
  EXPECT_EQ(progress_line.place, info_line.place);
  EXPECT_TRUE(is_near_round_trip(progress_line.round_trip)) << progress_line.round_trip.value_or("no round trip");
  app->items.clear();
  app::drop_app(std::move(app));
}

}  // namespace
