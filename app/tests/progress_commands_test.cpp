// What the App does with a progress window's commands: stop marks the download stopped by the
// user, stop and close and close drop the window, hide keeps it hidden, the speed limit is kept
// with the download only when remembered and on, a torrent's upload limit and its choice of files
// are stored; commands for a download that is gone change nothing but the stop mark.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/progress/progress_commands.h"

namespace {

using CommandKind = app::ProgressCommand::Kind;

std::unique_ptr<app::App> with_download(bool torrent) {
  auto made = std::make_unique<app::App>();
  app::App& a = *made;
  app::ListEntry e;
  e.item.id = 7;
  e.item.status = store::DownloadStatus::stopped;
  if (torrent) e.item.torrent = store::TorrentSpec{.hash = "abc"};
  a.items.push_back(std::move(e));
  a.slots->progress_windows.push_back(app::ProgressWindow{.id = 7});
  return made;
}

TEST(ProgressCommands, WindowsAndStops) {
  const struct {
    CommandKind kind;
    bool window_stays, hidden, stopped;
  } cases[] = {
      {CommandKind::stop, true, false, true},
      {CommandKind::stop_and_close, false, false, false},
      {CommandKind::close, false, false, false},
      {CommandKind::hide, true, true, false},
      {CommandKind::none, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    auto made = with_download(false);
    app::App& a = *made;
    app::carry_out_progress_command(a, 7, {.kind = c.kind});
    ASSERT_EQ(a.slots->progress_windows.size(), c.window_stays ? 1U : 0U);
    if (c.window_stays) EXPECT_EQ(a.slots->progress_windows[0].hidden, c.hidden);
    EXPECT_EQ(a.user_stopped.contains(7), c.stopped);
    EXPECT_EQ(a.items.size(), 1U) << "the download itself stays";
  }
  auto made = with_download(false);
  app::App& a = *made;
  app::carry_out_progress_command(a, 99, {.kind = CommandKind::stop});
  EXPECT_TRUE(a.user_stopped.contains(99));
  app::carry_out_progress_command(a, 99, {.kind = CommandKind::speed_limit, .on = true, .bytes_per_second = 5, .remember = true});
  EXPECT_FALSE(a.dirty);
}

TEST(ProgressCommands, LimitsKeptWithTheDownload) {
  const struct {
    bool on, remember;
    std::optional<std::uint64_t> kept;
  } cases[] = {{true, true, 25600}, {true, false, std::nullopt}, {false, true, std::nullopt}};
  for (const auto& c : cases) {
    auto made = with_download(false);
    app::App& a = *made;
    a.items[0].item.own_limit = 1;
    app::carry_out_progress_command(a, 7, {.kind = CommandKind::speed_limit, .on = c.on, .bytes_per_second = 25600, .remember = c.remember});
    EXPECT_EQ(a.items[0].item.own_limit, c.kept);
    EXPECT_TRUE(a.dirty);
  }
  auto made_t = with_download(true);
  app::App& t = *made_t;
  app::carry_out_progress_command(t, 7, {.kind = CommandKind::upload_limit, .on = true, .bytes_per_second = 51200});
  EXPECT_EQ(t.items[0].item.torrent->upload_limit, std::optional<std::uint64_t>(51200));
  app::carry_out_progress_command(t, 7, {.kind = CommandKind::upload_limit, .on = false});
  EXPECT_EQ(t.items[0].item.torrent->upload_limit, std::nullopt);
  auto made_w = with_download(false);
  app::App& w = *made_w;
  app::carry_out_progress_command(w, 7, {.kind = CommandKind::upload_limit, .on = true, .bytes_per_second = 1});
  EXPECT_FALSE(w.dirty) << "no torrent part: nothing to store";
}

// The files ticked in the Files tab stay the download's choice (a later start fetches only those),
// and its log says how many; ticking every file again is no choice.
TEST(ProgressCommands, FileChoiceKeptWithTheTorrent) {
  auto made = with_download(true);
  app::App& a = *made;
  app::carry_out_progress_command(
      a, 7, {.kind = CommandKind::file_choice, .files = {.files = {0, 2}, .size = 300, .all = false}});
  EXPECT_EQ(a.items[0].item.torrent->files, (std::optional<std::vector<std::uint64_t>>{{0, 2}}));
  ASSERT_FALSE(a.items[0].item.log.empty());
  EXPECT_EQ(a.items[0].item.log.back().text, "2 files chosen to download");
  EXPECT_TRUE(a.dirty);
  app::carry_out_progress_command(
      a, 7, {.kind = CommandKind::file_choice, .files = {.files = {0, 1, 2}, .size = 400, .all = true}});
  EXPECT_EQ(a.items[0].item.torrent->files, std::nullopt);
}

}  // namespace
