// The checksum windows' answers in the App: a saved checksum with its log line, the window of a
// download opened once, and the checks of closed windows told in notices once they end.
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "app/checksum/check_file.h"
#include "app/slots/window_slots.h"
#include "app/checksum/checksum_results.h"
#include "app/list/list_ops.h"
#include "texts/tests/texts_env.h"
#include "engine/files/verify.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(ChecksumResults, SavedChecksumAndWindowsOnePerDownload) {
  zdtest::use_language("en");
  app::App a;
  const auto done = app::add_item(a, {.address = url::Url::parse("http://a.example/f.iso").value(), .target = "/srv/f.iso"});
  app::find_entry(a, done)->item.status = store::DownloadStatus::complete;
  const auto later = app::add_item(a, {.address = url::Url::parse("http://a.example/g.iso").value(), .target = "/srv/g.iso"});
  const verify::Hash hash = verify::parse_checksum("md5:0123456789abcdef0123456789abcdef").value();
  app::find_entry(a, later)->item.checksum = hash;

  checksum::open_checksum_window(a, done);
  checksum::open_checksum_window(a, done);
  checksum::open_checksum_window(a, later);
  checksum::open_checksum_window(a, 999);
  ASSERT_EQ(a.slots->checksum_windows.size(), 2U);
  EXPECT_EQ(a.slots->checksum_windows[0].file, fs::path("/srv/f.iso"));
  EXPECT_EQ(a.slots->checksum_windows[0].text, "");
  EXPECT_FALSE(a.slots->checksum_windows[1].file) << "not finished: checked at its end";
  EXPECT_EQ(a.slots->checksum_windows[1].text, "0123456789abcdef0123456789abcdef");

  a.dirty = false;
  checksum::save_expected_checksum(a, done, hash);
  EXPECT_EQ(app::find_entry(a, done)->item.checksum, hash);
  EXPECT_EQ(app::find_entry(a, done)->item.log.back().text, "Expected checksum set (MD5)");
  EXPECT_TRUE(a.dirty);
  checksum::save_expected_checksum(a, 999, hash);  // gone: nothing
}

TEST(ChecksumResults, ChecksOfClosedWindowsBecomeNotices) {
  zdtest::use_language("en");
  fixture::TempFolder dir("checksum-results");
  std::ofstream(dir.path() / "abc.txt") << "abc";
  const verify::Hash right = verify::parse_checksum("900150983cd24fb0d6963f7d28e17f72").value();  // MD5 of "abc"
  verify::Hash wrong = right;
  wrong.value[0] ^= 1;
  const struct {
    fs::path file;
    verify::Hash expected;
    const char* notice;
  } kCases[] = {
      {dir.path() / "abc.txt", right, "abc.txt: the file matches its checksum (MD5)"},
      {dir.path() / "abc.txt", wrong, "abc.txt: the file does NOT match its checksum (MD5)"},
      {dir.path() / "none.txt", right, "none.txt could not be read to check it"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.notice);
    app::App a;
    auto slot = std::make_shared<checksum::CheckSlot>();
    // The worker may still be leaving the wake call when the wait ends: it holds the promise too.
    auto woken = std::make_shared<std::promise<void>>();
    std::future<void> ended = woken->get_future();
    checksum::check_file_thread(c.file, c.expected.algo, slot, [woken] { woken->set_value(); });
    checksum::report_when_done(a, {c.file.filename().string(), c.expected, slot});
    ended.wait();
    checksum::take_finished_reports(a);
    ASSERT_EQ(a.slots->queued_notices.size(), 1U);
    EXPECT_EQ(a.slots->queued_notices[0].title, "Verify checksum");
    EXPECT_EQ(a.slots->queued_notices[0].text, c.notice);
    EXPECT_TRUE(a.slots->checksum_reports.empty());
  }
  // A check that still runs waits.
  app::App a;
  auto running = std::make_shared<checksum::CheckSlot>();
  checksum::report_when_done(a, {"big.iso", right, running});
  checksum::take_finished_reports(a);
  EXPECT_TRUE(a.slots->queued_notices.empty());
  EXPECT_EQ(a.slots->checksum_reports.size(), 1U);
}

}  // namespace
