// Removing downloads (with and without their files) and moving their files.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include <fmt/format.h>

#include "app/files/moves.h"
#include "app/slots/window_slots.h"
#include "app/files/removal.h"
#include "app/list/list_ops.h"
#include "app/step/logic_step.h"
#include "app/tests/test_env.h"
#include "texts/tests/texts_env.h"
#include "engine/files/state.h"

namespace removal_moves_test {

namespace fs = std::filesystem;
using store::DownloadStatus;

fs::path fresh_folder(const char* name) {
  const auto folder = zdtest::root() / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

void touch(const fs::path& p, std::string_view text = "data") { std::ofstream(p) << text; }

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint64_t add(app::App& a, const fs::path& target, DownloadStatus status) {
  const auto id = app::add_item(a, app::AddRequest{.address = url::Url::parse("https://a.example/f").value(), .target = target});
  app::find_entry(a, id)->item.status = status;
  return id;
}

// A download with its target, part and state files on disk.
std::uint64_t add_with_files(app::App& a, const fs::path& target, DownloadStatus status) {
  touch(target);
  touch(state::part_file_path(target));
  touch(state::state_file_path(target));
  return add(a, target, status);
}

TEST(Removal, Files) {
  app::App a;
  a.settings.confirm_delete = false;
  const auto folder = fresh_folder("removal-files");
  const auto complete = add_with_files(a, folder / "done.bin", DownloadStatus::complete);
  const auto unfinished = add_with_files(a, folder / "half.bin", DownloadStatus::stopped);
  const auto kept = add_with_files(a, folder / "kept.bin", DownloadStatus::complete);
  fs::create_directories(folder / "gallery");
  touch(folder / "gallery" / "1.jpg");
  const auto gallery = add(a, folder / "gallery", DownloadStatus::complete);
  fs::create_directories(folder / "folder-target");
  touch(folder / "folder-target" / "inside.txt");
  const auto folder_target = add(a, folder / "folder-target", DownloadStatus::complete);
  const auto gone = add(a, folder / "gone.bin", DownloadStatus::complete);
  app::find_entry(a, gallery)->item.gallery = store::GallerySpec{};
  const auto running = add_with_files(a, folder / "running.bin", DownloadStatus::downloading);
  app::find_entry(a, running)->job = app::JobSlot{};
  // A stopped video keeps yt-dlp's pieces in its own folder; another download's, of the same stem
  // or beside them, stay.
  const fs::path work = folder / ".clip.mp4.vorq";
  fs::create_directories(work);
  fs::create_directories(folder / ".clip.mp3.vorq");
  const std::vector<std::string> pieces = {"clip.mp4.part", "clip.f137.mp4.part-Frag3", "clip.f140.m4a.ytdl"};
  for (const auto& name : pieces) touch(work / name);
  touch(folder / ".clip.mp3.vorq" / "clip.webm.part");
  touch(folder / "clipper.mp4.part");
  const auto video = add(a, folder / "clip.mp4", DownloadStatus::stopped);
  app::find_entry(a, video)->item.video = store::VideoSpec{};

  app::remove_downloads(a, {complete, unfinished, gallery, folder_target, gone, running, video}, true);
  EXPECT_FALSE(fs::exists(work));
  EXPECT_TRUE(fs::exists(folder / ".clip.mp3.vorq" / "clip.webm.part"));
  EXPECT_TRUE(fs::exists(folder / "clipper.mp4.part"));
  EXPECT_FALSE(fs::exists(folder / "done.bin"));
  EXPECT_FALSE(fs::exists(state::part_file_path(folder / "done.bin")));
  EXPECT_FALSE(fs::exists(state::state_file_path(folder / "half.bin")));
  EXPECT_FALSE(fs::exists(state::part_file_path(folder / "half.bin")));
  EXPECT_TRUE(fs::exists(folder / "half.bin"));  // an unfinished download never deletes its target
  EXPECT_TRUE(fs::exists(folder / "gallery" / "1.jpg"));
  EXPECT_TRUE(fs::exists(folder / "folder-target" / "inside.txt"));
  EXPECT_TRUE(a.slots->queued_notices.empty());  // a file deleted by hand before is no failure
  EXPECT_TRUE(fs::exists(folder / "running.bin"));
  std::vector<std::uint64_t> left;
  for (const auto& e : a.items) left.push_back(e.item.id);
  EXPECT_EQ(left, (std::vector<std::uint64_t>{kept, running}));

  app::remove_downloads(a, {kept}, false);  // without files
  EXPECT_TRUE(fs::exists(folder / "kept.bin"));
  EXPECT_TRUE(fs::exists(state::state_file_path(folder / "kept.bin")));
  EXPECT_EQ(a.items.size(), 1U);
  EXPECT_TRUE(a.dirty);
}

TEST(Removal, AskFirstOrUseTheSetting) {
  app::App a;
  const auto folder = fresh_folder("removal-ask");
  const auto one = add_with_files(a, folder / "one.bin", DownloadStatus::stopped);
  app::remove_downloads(a, {one, 999}, false);
  ASSERT_TRUE(a.slots->delete_confirm);
  EXPECT_EQ(a.slots->delete_confirm->ids, std::vector<std::uint64_t>{one});
  EXPECT_EQ(a.slots->delete_confirm->first_name, "one.bin");
  EXPECT_TRUE(a.slots->delete_confirm->single_unfinished);
  EXPECT_FALSE(a.slots->delete_confirm->delete_files);
  EXPECT_TRUE(a.slots->delete_confirm->plain_remove);
  EXPECT_EQ(a.items.size(), 1U);

  a.slots->delete_confirm.reset();
  app::remove_downloads(a, {998, 999}, true);
  EXPECT_FALSE(a.slots->delete_confirm);

  a.settings.confirm_delete = false;
  a.settings.delete_files_too = true;
  app::remove_downloads(a, {one}, false);
  EXPECT_TRUE(a.items.empty());
  EXPECT_FALSE(fs::exists(state::part_file_path(folder / "one.bin")));

  a.settings.delete_files_too = false;
  const auto done = add_with_files(a, folder / "done.bin", DownloadStatus::complete);
  add(a, folder / "other.bin", DownloadStatus::stopped);
  app::delete_completed(a);
  EXPECT_EQ(a.items.size(), 1U);
  EXPECT_TRUE(fs::exists(folder / "done.bin"));
  (void)done;

  // A running download is asked about by no question: alone it asks none, with others it is not
  // one of them (a Yes would have left it in the list without a word).
  a.settings.confirm_delete = true;
  const auto other = a.items.front().item.id;
  const auto running = add_with_files(a, folder / "running.bin", DownloadStatus::downloading);
  app::find_entry(a, running)->job = app::JobSlot{};
  app::remove_downloads(a, {running}, false);
  EXPECT_FALSE(a.slots->delete_confirm);
  app::remove_downloads(a, {running, other}, false);
  ASSERT_TRUE(a.slots->delete_confirm);
  EXPECT_EQ(a.slots->delete_confirm->ids, std::vector<std::uint64_t>{other});
}

TEST(Removal, SelectionQueuesAndWindows) {
  app::App a;
  std::vector<std::uint64_t> ids;
  for (int i = 1; i <= 6; ++i) ids.push_back(add(a, "/srv/x" + std::to_string(i), DownloadStatus::stopped));
  struct Case {
    const char* name;
    std::vector<std::size_t> remove;  // positions
    std::optional<std::size_t> want;  // position of the selected download
    std::optional<std::vector<std::size_t>> selected{};  // before; none: the removed ones
  };
  const Case cases[] = {
      {"rows 3 and 4: the former row 5", {2, 3}, 4},
      {"the last two: the former row 4", {4, 5}, 3},
      {"every row: nothing", {0, 1, 2, 3, 4, 5}, std::nullopt},
      // A download added and cancelled, with nothing selected: no row was the user's choice.
      {"row 3 with nothing selected: nothing", {2}, std::nullopt, std::vector<std::size_t>{}},
      {"row 3 with row 1 selected: row 1", {2}, 0, std::vector<std::size_t>{0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app::App b;
    for (const auto id : ids) b.items.push_back(*app::find_entry(a, id));
    std::vector<std::uint64_t> gone;
    for (const auto p : c.remove) gone.push_back(ids[p]);
    if (c.selected) {
      for (const std::size_t p : *c.selected) b.selection.insert(ids[p]);
    } else {
      for (const std::uint64_t id : gone) b.selection.insert(id);
    }
    app::delete_downloads(b, gone, false);
    if (c.want) {
      EXPECT_EQ(b.selection, app::Selection{ids[*c.want]});
    } else {
      EXPECT_TRUE(b.selection.empty());
    }
  }

  a.queues = {store::Queue{.items = {ids[0], ids[1]}}, store::Queue{.items = {ids[1]}}};
  a.slots->progress_windows.push_back(app::ProgressWindow{.id = ids[1]});
  a.selection = {ids[0], ids[1]};
  a.selection_cursor = ids[0];
  a.selection_pivot = ids[1];
  app::delete_download(a, ids[1], false);
  EXPECT_EQ(a.queues[0].items, std::vector<std::uint64_t>{ids[0]});
  EXPECT_TRUE(a.queues[1].items.empty());
  EXPECT_TRUE(a.slots->progress_windows.empty());
  EXPECT_EQ(a.selection, app::Selection{ids[0]});
  EXPECT_EQ(a.selection_cursor, ids[0]);
  EXPECT_EQ(a.selection_pivot, std::nullopt);
}

TEST(Removal, RemoveWithFilesSkipsRunning) {
  app::App a;
  const auto folder = fresh_folder("remove-with-files");
  const auto running = add_with_files(a, folder / "r.bin", DownloadStatus::downloading);
  app::find_entry(a, running)->job = app::JobSlot{};
  app::remove_with_files(a, running);
  EXPECT_EQ(a.items.size(), 1U);
  const auto done = add_with_files(a, folder / "d.bin", DownloadStatus::complete);
  app::remove_with_files(a, done);
  EXPECT_EQ(a.items.size(), 1U);
  EXPECT_FALSE(fs::exists(folder / "d.bin"));
  EXPECT_FALSE(fs::exists(state::state_file_path(folder / "d.bin")));
}

// Waits until the worker of the App's only move reports.
std::optional<std::string> finish_move(app::App& a) {
  EXPECT_EQ(a.moves.size(), 1U);
  auto outcome = a.moves.front().outcome;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    {
      std::lock_guard lock(outcome->lock);
      if (outcome->done) {
        a.moves.clear();
        return outcome->error;
      }
    }
    if (std::chrono::steady_clock::now() > end) {
      ADD_FAILURE() << "the move did not finish";
      return "timeout";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(Moves, CompleteFilesMoveAndNeverReplace) {
  zdtest::use_language("en");
  app::App a;
  const auto folder = fresh_folder("moves");
  fs::create_directories(folder / "to");
  const auto done = add_with_files(a, folder / "done.bin", DownloadStatus::complete);

  app::start_move(a, done, folder / "." / "done.bin");  // the path it has
  EXPECT_TRUE(a.moves.empty());

  touch(folder / "to" / "taken.bin", "someone else's");
  app::start_move(a, done, folder / "to" / "taken.bin");
  EXPECT_EQ(app::find_entry(a, done)->item.log.back().text, "Moving the file...");
  EXPECT_TRUE(finish_move(a).has_value());
  EXPECT_EQ(read_file(folder / "to" / "taken.bin"), "someone else's");
  EXPECT_TRUE(fs::exists(folder / "done.bin"));

  app::start_move(a, done, folder / "to" / "moved.bin");
  EXPECT_EQ(finish_move(a), std::nullopt);
  EXPECT_EQ(read_file(folder / "to" / "moved.bin"), "data");
  EXPECT_FALSE(fs::exists(folder / "done.bin"));
}

TEST(Moves, UnstartedTakesTheNewTargetAndHalfDoneStays) {
  app::App a;
  const auto fresh = add(a, "/srv/a/new.bin", DownloadStatus::queued);
  app::find_entry(a, fresh)->item.name_from_url = true;
  app::start_move(a, fresh, "/srv/b/renamed.bin");
  EXPECT_TRUE(a.moves.empty());
  EXPECT_EQ(app::find_entry(a, fresh)->item.dest, "/srv/b/renamed.bin");
  EXPECT_EQ(app::find_entry(a, fresh)->item.file_name, "renamed.bin");
  EXPECT_FALSE(app::find_entry(a, fresh)->item.name_from_url);

  const auto half = add(a, "/srv/a/half.bin", DownloadStatus::stopped);
  app::find_entry(a, half)->item.downloaded = 10;
  app::start_move(a, half, "/srv/b/half.bin");
  EXPECT_EQ(app::find_entry(a, half)->item.dest, "/srv/a/half.bin");
  EXPECT_TRUE(a.moves.empty());
}

TEST(Moves, SeveralDownloads) {
  zdtest::use_language("en");
  app::App a;
  const auto running = add(a, "/srv/r/run.bin", DownloadStatus::downloading);
  app::find_entry(a, running)->job = app::JobSlot{};
  const auto done = add(a, "/srv/d/done.bin", DownloadStatus::complete);
  const auto half = add(a, "/srv/h/half.bin", DownloadStatus::stopped);
  app::find_entry(a, half)->item.downloaded = 5;
  EXPECT_EQ(app::start_move_many(a, {running, done, half}), fs::path("/srv/d"));
  EXPECT_EQ(a.move_many, (std::vector<std::uint64_t>{running, done, half}));
  EXPECT_FALSE(a.slots->notice);

  a.move_many.clear();
  EXPECT_EQ(app::start_move_many(a, {half, running}), std::nullopt);
  EXPECT_TRUE(a.move_many.empty());
  ASSERT_TRUE(a.slots->notice);
  EXPECT_EQ(a.slots->notice->title, "Move/Rename");

  const auto folder = fresh_folder("moves-many");
  fs::create_directories(folder / "to");
  const auto a1 = add_with_files(a, folder / "a1.bin", DownloadStatus::complete);
  const auto a2 = add(a, folder / "a2.bin", DownloadStatus::queued);
  ASSERT_TRUE(app::start_move_many(a, {half, a1, a2}));
  app::move_many_to(a, folder / "to");
  EXPECT_EQ(app::find_entry(a, a2)->item.dest, folder / "to" / "a2.bin");
  EXPECT_EQ(finish_move(a), std::nullopt);
  EXPECT_TRUE(fs::exists(folder / "to" / "a1.bin"));
  EXPECT_EQ(app::find_entry(a, half)->item.dest, "/srv/h/half.bin");
}

// Finished files moved together go one after another on a worker; each download learns its own
// outcome, a file already at the target stops only its own move.
TEST(Moves, ManyFinishedFilesEachTakeTheirOwnOutcome) {
  zdtest::use_language("en");
  const std::unique_ptr<app::App> made = app::create_app(app::AppStart{});
  app::App& a = *made;
  const auto folder = fresh_folder("moves-many-finished");
  fs::create_directories(folder / "to");
  std::vector<std::uint64_t> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(add_with_files(a, folder / fmt::format("f{}.bin", i), DownloadStatus::complete));
  touch(folder / "to" / "f3.bin", "someone else's");
  ASSERT_TRUE(app::start_move_many(a, ids));
  app::move_many_to(a, folder / "to");
  ASSERT_EQ(a.moves.size(), ids.size());
  for (const app::MoveJob& move : a.moves) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      {
        const std::lock_guard lock(move.outcome->lock);
        if (move.outcome->done) break;
      }
      std::this_thread::yield();
    }
  }
  app::logic_step(a);
  EXPECT_TRUE(a.moves.empty());
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const store::Item& item = app::find_entry(a, ids[i])->item;
    if (i == 3) {
      EXPECT_EQ(item.dest, folder / "f3.bin");
      EXPECT_EQ(item.log.back().text, "The file could not be moved");
      EXPECT_EQ(read_file(folder / "to" / "f3.bin"), "someone else's");
    } else {
      EXPECT_EQ(item.dest, folder / "to" / fmt::format("f{}.bin", i));
      EXPECT_TRUE(fs::exists(folder / "to" / fmt::format("f{}.bin", i)));
    }
  }
  ASSERT_TRUE(a.slots->notice);
  EXPECT_EQ(a.slots->notice->title, "Move/Rename");
}

// A download removed while its file is moved (the worker has moved it, the list has not taken the
// outcome yet) leaves once the list has it: its file is deleted from where it went when asked, and
// is kept there otherwise, neither deleted half-way nor left behind by a move into a row that is gone.
TEST(Moves, ARemovalWaitsForTheMove) {
  const std::unique_ptr<app::App> made = app::create_app(app::AppStart{});
  app::App& a = *made;
  const auto folder = fresh_folder("moves-removed");
  fs::create_directories(folder / "to");
  const struct {
    const char* name;
    std::function<void(std::uint64_t)> remove;
    bool file_kept;
  } cases[] = {
      {"from the list", [&](std::uint64_t id) { app::delete_downloads(a, {id}, false); }, true},
      {"with its file", [&](std::uint64_t id) { app::delete_downloads(a, {id}, true); }, false},
      {"by the automation's delete", [&](std::uint64_t id) { app::remove_even_if_running(a, id, true); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    touch(folder / "done.bin");
    const auto id = add(a, folder / "done.bin", DownloadStatus::complete);
    app::start_move(a, id, folder / "to" / "moved.bin");
    ASSERT_EQ(a.moves.size(), 1U);
    const auto outcome = a.moves.front().outcome;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      {
        const std::lock_guard lock(outcome->lock);
        if (outcome->done) break;
      }
      ASSERT_LT(std::chrono::steady_clock::now(), end) << "the move did not end";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    c.remove(id);
    EXPECT_NE(app::find_entry(a, id), nullptr);
    app::logic_step(a);
    EXPECT_EQ(app::find_entry(a, id), nullptr);
    EXPECT_TRUE(a.moves.empty());
    EXPECT_FALSE(fs::exists(folder / "done.bin"));
    EXPECT_EQ(fs::exists(folder / "to" / "moved.bin"), c.file_kept);
    if (c.file_kept) EXPECT_EQ(read_file(folder / "to" / "moved.bin"), "data");
    fs::remove(folder / "to" / "moved.bin");
  }
}

}  // namespace removal_moves_test
