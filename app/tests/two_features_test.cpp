// Two features at work on one name, headless, against the real engine and real peers (nginx,
// Debian's yt-dlp and ffmpeg on a page nginx serves, a loopback torrent seeder): a finished
// download, then a second feature on its name; the list and the folder read afterwards show the
// first download's file as it finished and where its row says, and the second's result.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/actions/download_actions.h"
#include "app/adding/add_road.h"
#include "app/adding/early_start.h"
#include "app/adding/file_info_ops.h"
#include "app/app.h"
#include "app/feeds/feed_results.h"
#include "app/files/removal.h"
#include "app/files/moves.h"
#include "app/intake/intake_links.h"
#include "app/jobs/jobs.h"
#include "app/list/list_ops.h"
#include "app/progress/progress_commands.h"
#include "app/slots/window_slots.h"
#include "app/tests/lab_torrents.h"
#include "app/tests/step_until.h"
#include "app/tests/system_video_tools.h"
#include "app/tests/test_env.h"
#include "app/torrent/torrent_actions.h"
#include "app/video/add_video.h"
#include "core/runtime.h"
#include "engine/files/state.h"
#include "testing/child_process.h"
#include "testing/media_files.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/poll_pause.h"
#include "testing/temp_folder.h"
#include "tools/tests/tool_fixtures.h"

namespace two_features_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using store::DownloadStatus;

// A row of the list as the test reads it: its file's path inside the case's folder, its status,
// and whether it is the first download's own row.
struct Listed {
  std::string dest;
  DownloadStatus status = DownloadStatus::complete;
  bool first = false;
  bool operator==(const Listed&) const = default;
};

void PrintTo(const Listed& row, std::ostream* out) {
  constexpr const char* kStatus[] = {"queued", "downloading", "stopped", "complete", "error"};
  *out << "{" << row.dest << ", " << kStatus[static_cast<int>(row.status)] << (row.first ? ", the first's" : "") << "}";
}

// A file the case's folder holds at the end, by its path inside the folder, and what it holds:
// what the file at `noted_at` held once the first download had finished, the bytes `sha256` names,
// or (neither given) anything, as a part file does.
struct OnDisk {
  std::string path;
  std::string noted_at{};
  std::string sha256{};
};
OnDisk as_noted(std::string path, std::string noted_at = {}) {
  if (noted_at.empty()) noted_at = path;
  return {std::move(path), std::move(noted_at)};
}
OnDisk holding(std::string path, const std::string& bytes) { return {std::move(path), {}, tools_fixture::sha256_hex(bytes)}; }
OnDisk some(std::string path) { return {std::move(path)}; }

// The sha256 of every file under `root`, hidden ones too, by its path inside it.
std::map<std::string, std::string> disk_of(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), root).string()] = tools_fixture::sha256_hex(fixture::read_text_file(entry.path()));
  return files;
}

std::string listing(const std::map<std::string, std::string>& files) {
  std::string text;
  for (const auto& [path, sha] : files) text += fmt::format("\n  {} {}", sha.substr(0, 12), path);
  return text;
}

ipc::LaunchRequest link(std::string address) {
  ipc::LaunchRequest request;
  request.url = std::move(address);
  return request;
}

class TwoFeaturesOnOneName : public ::testing::Test {
 protected:
  void SetUp() override {
    // The App's saves reach the Secret Service: this process's unlocked keyring answers them.
    (void)zdtest::start_session_keyring();
    ASSERT_TRUE(tools_.emplace().registered());
    fixture::make_clip(nginx_.root() / "clip.mp4", 2);
    fixture::write_text_file(nginx_.root() / "page.html",
                             "<html><head><title>Clip page</title></head><body>\n<video src=\"clip.mp4\"></video>\n"
                             "</body></html>\n");
  }
  void TearDown() override {
    end_app();
    tools_.reset();
  }

  // A fresh App whose downloads go into `downloads` (for every category).
  void start_app(const fs::path& downloads) {
    fs::remove_all(*torrents::torrents_folder());
    app_ = app::create_app({.runtime = &runtime_});
    app_->headless = true;
    // Feeds held in memory only, as the torrent tests hold them.
    app::open_feeds_at(*app_, std::nullopt);
    fs::create_directories(downloads);
    app_->default_folder = downloads;
    app_->settings.category_dirs.clear();
  }
  void end_app() {
    if (!app_) return;
    if (app_->torrents) app_->torrents->stop_session(true);
    app::drop_app(std::move(app_));
  }

  template <class Pred>
  bool step_until(Pred done, std::chrono::seconds limit = 90s) {
    return zdtest::step_until(*app_, done, limit, 10ms);
  }
  // Steps until download `id` has ended, whether it completed.
  bool completes(std::uint64_t id) {
    const auto ended = [&] {
      const auto* entry = app::find_entry(*app_, id);
      return entry == nullptr || (!entry->job && entry->item.status != DownloadStatus::downloading &&
                                  entry->item.status != DownloadStatus::queued);
    };
    if (!step_until(ended)) return false;
    const auto* entry = app::find_entry(*app_, id);
    EXPECT_NE(entry, nullptr) << "download " << id << " left the list";
    if (entry == nullptr) return false;
    EXPECT_EQ(entry->item.status, DownloadStatus::complete) << entry->item.error.value_or("");
    return entry->item.status == DownloadStatus::complete;
  }
  // Steps (each followed by `frame`) until no job runs and no early start waits to be moved or
  // removed.
  bool settled(const std::function<void()>& frame = [] {}) {
    return step_until([&] {
      frame();
      return app_->retargets.empty() &&
             std::ranges::none_of(app_->items, [](const app::ListEntry& entry) { return entry.job.has_value(); });
    });
  }
  std::uint64_t only_other_than(std::uint64_t id) {
    for (const auto& entry : app_->items)
      if (entry.item.id != id) return entry.item.id;
    return 0;
  }

  // The finished download of /report.bin handed over with no window, into the downloads folder;
  // the server has other bytes under that address from then on.
  void finished_report() {
    fixture::write_text_file(nginx_.root() / "report.bin", first_body_);
    app_->settings.show_start_dialog = false;
    (void)app::intake_links(*app_, link(nginx_.url("/report.bin")));
    ASSERT_EQ(app_->items.size(), 1u);
    first_ = app_->items[0].item.id;
    ASSERT_TRUE(completes(first_));
    ASSERT_EQ(app_->items[0].item.dest, downloads_ / "report.bin");
    fixture::write_text_file(nginx_.root() / "report.bin", second_body_);
  }

  // The address handed over again, the duplicate question answered "Add the duplicate and
  // overwrite the existing file", and the file-information window opened on it, driven as its
  // frames drive it until its probe has answered and its early start has fetched the file; then
  // closed with `choice` (none: Cancel).
  void overwrite_duplicate(std::optional<app::FileInfoChoice> choice) {
    // The window program's road: a windowless one asks nobody.
    app_->headless = false;
    app_->settings.show_start_dialog = true;
    app_->settings.start_immediately = true;
    app_->settings.duplicate_action = 0;
    (void)app::intake_links(*app_, link(nginx_.url("/report.bin")));
    ASSERT_TRUE(app_->slots->duplicate_prompt);
    const app::DuplicatePrompt prompt = *app_->slots->duplicate_prompt;
    app_->slots->duplicate_prompt.reset();
    EXPECT_EQ(prompt.existing_id, first_);
    app::answer_duplicate(*app_, prompt, 2);
    ASSERT_TRUE(app_->slots->file_info);
    app::FileInfoWindow* window = &*app_->slots->file_info;
    app::prepare_file_info(*app_, *window);
    ASSERT_TRUE(step_until([&] {
      app::take_probe_outcome(*app_, *window);
      app::start_early(*app_, *window);
      if (!window->started_id) return false;
      const auto* early = app::find_entry(*app_, *window->started_id);
      return early != nullptr && !early->job && early->item.status == DownloadStatus::complete;
    })) << "the early start did not fetch the file";
    // Asked, not answered: the finished download and its file are as they were.
    EXPECT_EQ(fixture::read_text_file(downloads_ / "report.bin"), first_body_);
    ASSERT_NE(app::find_entry(*app_, first_), nullptr);
    app::FileInfoWindow closed = std::move(*app_->slots->file_info);
    app_->slots->file_info.reset();
    app::finish_file_info(*app_, std::move(closed), choice);
    // The window program's frame carries out what the window left to be moved or removed.
    ASSERT_TRUE(settled([&] { app::run_retargets(*app_); }));
  }

  // The finished download asked to be fetched again and the question's Yes given; `cancelled`, it
  // is held to a pace at which its progress window's Cancel lands before it completes.
  void redownload(bool cancelled) {
    app::ask_redownload(*app_, first_);
    ASSERT_TRUE(app_->slots->confirm);
    ASSERT_EQ(app_->slots->confirm->step, app::ConfirmRequest::Step::redownload);
    const auto target = app_->slots->confirm->target;
    app_->slots->confirm.reset();
    if (cancelled) app::find_entry(*app_, first_)->item.own_limit = 32 * 1024;
    app::redownload(*app_, target);
    if (!cancelled) {
      ASSERT_TRUE(completes(first_));
      return;
    }
    ASSERT_TRUE(step_until([&] {
      const auto& entry = *app::find_entry(*app_, first_);
      return entry.job && entry.item.downloaded > 0;
    }));
    app::carry_out_progress_command(*app_, first_, {.kind = app::ProgressCommand::Kind::stop_and_close});
    ASSERT_TRUE(settled());
  }

  // A finished torrent of the folder "set" (one.bin, sub/two.bin) from a loopback seeder.
  void finished_torrent() {
    seed_data_.emplace("two-features-seed");
    seed_home_.emplace("two-features-seeder");
    const auto set = zdtest::write_set(seed_data_->path());
    auto created = torrent::create_torrent(set);
    ASSERT_TRUE(created);
    set_ = std::move(*created);
    seeder_ = zdtest::seeding(*app_, seed_home_->path(), *set_, set);
    ASSERT_TRUE(seeder_);
    zdtest::open_lab_torrents(*app_, {zdtest::peer_of(*seeder_)});
    ASSERT_EQ(torrents::add_accepted_torrent(*app_, zdtest::request_for(*set_, "set", downloads_, 250000)),
              torrents::AddTorrentOutcome::Added);
    first_ = app_->items[0].item.id;
    ASSERT_TRUE(completes(first_));
    // The session has let the finished torrent go (it does not share on).
    ASSERT_TRUE(step_until([&] {
      const auto session = app_->torrents->running();
      return session && !session->has_torrent(set_->info_hash);
    }));
  }

  // The torrent download `id` rechecked, to the end of its check (said in the log of the first row
  // that carries the torrent).
  void rechecked(std::uint64_t id) {
    const auto checked = [&] {
      std::ptrdiff_t lines = 0;
      for (const auto& entry : app_->items)
        lines += std::ranges::count_if(entry.item.log, [](const store::LogEntry& line) { return line.text.starts_with("Checked: "); });
      return lines;
    };
    const auto before = checked();
    ASSERT_TRUE(torrents::run_torrent_action(*app_, id, {.kind = torrents::TorrentAction::Kind::Recheck}));
    ASSERT_TRUE(step_until([&] { return checked() > before; }));
    ASSERT_TRUE(settled());
  }

  // Moved and renamed into the folder "moved" beside the downloads, then rechecked.
  void moved_and_rechecked() {
    fs::create_directories(root_ / "moved");
    app::start_move(*app_, first_, root_ / "moved" / "Renamed set");
    ASSERT_TRUE(step_until([&] { return app_->moves.empty(); }));
    ASSERT_FALSE(app_->slots->notice) << app_->slots->notice->text;
    ASSERT_NO_FATAL_FAILURE(rechecked(first_));
  }

  // A second row of the finished torrent, as a list can hold it: the same torrent, target and folder.
  std::uint64_t twin_row() {
    const store::Item first = app::find_entry(*app_, first_)->item;
    const auto id = app::add_item(*app_, {.address = first.url, .target = first.dest});
    store::Item& twin = app::find_entry(*app_, id)->item;
    twin.torrent = first.torrent;
    twin.status = first.status;
    twin.size = first.size;
    twin.downloaded = first.downloaded;
    return id;
  }

  // Asked to move while another row carries the same torrent: refused, saying which row, and a
  // recheck finds all the files of both where they were. (One recheck: the torrent's upkeep follows
  // checks by torrent, and a second row's recheck right after the first's can meet the session
  // letting the finished torrent go.)
  void moved_beside_its_twin() {
    const auto twin = twin_row();
    fs::create_directories(root_ / "moved");
    app::start_move(*app_, first_, root_ / "moved" / "Renamed set");
    ASSERT_TRUE(step_until([&] { return app_->moves.empty(); }));
    ASSERT_TRUE(app_->slots->notice);
    EXPECT_EQ(app_->slots->notice->text,
              "The files of this torrent are also those of \"set\" in the list: they can't be moved for one of the two "
              "downloads alone.");
    app_->slots->notice.reset();
    ASSERT_NO_FATAL_FAILURE(rechecked(first_));
    for (const auto row : {first_, twin}) EXPECT_EQ(app::find_entry(*app_, row)->item.downloaded, 250000u);
  }

  // Removed while its move runs (its files moved on disk, the list not told yet): it leaves once the
  // list has the move's outcome, with its files from where they went.
  void removed_while_moved(bool with_files) {
    fs::create_directories(root_ / "moved");
    app::start_move(*app_, first_, root_ / "moved" / "Renamed set");
    ASSERT_EQ(app_->moves.size(), 1u);
    const auto outcome = app_->moves.front().outcome;
    const auto since = std::chrono::steady_clock::now();
    for (;;) {
      {
        const std::lock_guard lock(outcome->lock);
        if (outcome->done) break;
      }
      ASSERT_LT(std::chrono::steady_clock::now() - since, 90s) << "the move did not end";
      fixture::pause_before_next_look(since);
    }
    app::delete_downloads(*app_, {first_}, with_files);
    ASSERT_TRUE(step_until([&] { return app_->items.empty() && app_->moves.empty(); }));
    // The session deletes the files on its worker.
    if (with_files) ASSERT_TRUE(step_until([&] { return disk_of(root_).empty(); }, 30s)) << listing(disk_of(root_));
  }

  // The line of the log that says where download `id` completed, last.
  std::string completed_line(std::uint64_t id) {
    const auto& log = app::find_entry(*app_, id)->item.log;
    const auto line = std::ranges::find_if(log.rbegin(), log.rend(), [](const store::LogEntry& l) { return l.text.starts_with("Complete: "); });
    return line == log.rend() ? std::string() : line->text;
  }
  void completed_as_report(std::uint64_t id) {
    EXPECT_EQ(completed_line(id), "Complete: " + (downloads_ / "report.bin").string());
  }

  struct Case {
    const char* name;
    std::function<void()> first;   // makes the finished download, `first_`
    std::function<void()> second;  // the second feature, on its name
    std::vector<Listed> list;      // the list afterwards, in its order
    std::vector<OnDisk> disk;      // every file of the case's folder afterwards
    std::function<void()> also{};  // what else the second's result is
  };
  // The case in a folder and an App of its own, left with them.
  void run(const Case& c) {
    const fixture::TempFolder folder("two-features");
    root_ = folder.path();
    downloads_ = root_ / "downloads";
    start_app(downloads_);
    struct Leave {
      TwoFeaturesOnOneName& test;
      ~Leave() {
        test.end_app();
        test.seeder_.reset();
        test.set_.reset();
        test.seed_home_.reset();
        test.seed_data_.reset();
        test.first_ = 0;
      }
    } leave{*this};
    ASSERT_NO_FATAL_FAILURE(c.first());
    const auto noted = disk_of(root_);
    ASSERT_NO_FATAL_FAILURE(c.second());

    std::vector<Listed> list;
    for (const auto& entry : app_->items)
      list.push_back({fs::relative(entry.item.dest, root_).string(), entry.item.status, entry.item.id == first_});
    EXPECT_EQ(list, c.list);
    const auto now = disk_of(root_);
    std::map<std::string, std::string> wanted;
    for (const OnDisk& file : c.disk) {
      const auto then = noted.find(file.noted_at);
      if (!file.noted_at.empty() && then == noted.end()) ADD_FAILURE() << file.noted_at << " was not there before";
      wanted[file.path] = !file.sha256.empty() ? file.sha256 : then != noted.end() ? then->second : "";
    }
    bool same = now.size() == wanted.size();
    for (const auto& [path, sha] : wanted) {
      const auto there = now.find(path);
      same = same && there != now.end() && (sha.empty() || there->second == sha);
    }
    EXPECT_TRUE(same) << "before:" << listing(noted) << "\nafter:" << listing(now) << "\nwanted:" << listing(wanted);
    if (c.also) c.also();
  }

  const std::string first_body_ = fixture::pattern(0, 300'000);
  const std::string second_body_ = fixture::pattern(1, 300'000);
  std::optional<zdtest::SystemVideoTools> tools_;
  fixture::NginxServer nginx_;
  rt::Runtime runtime_;
  std::unique_ptr<app::App> app_;
  fs::path root_, downloads_;
  std::uint64_t first_ = 0;
  std::optional<fixture::TempFolder> seed_data_, seed_home_;
  std::optional<torrent::CreatedTorrent> set_;
  std::unique_ptr<torrent::TorrentSession> seeder_;
};

// Each case: a finished download (its files noted), a second feature on its name, then the whole
// list and every file of the case's folder.
TEST_F(TwoFeaturesOnOneName, NoDownloadsFileIsTouchedByAnothersWork) {
  const auto video = [&](const char* name, const char* selector) {
    return app::add_video(*app_, {.page = nginx_.url("/page.html"), .folder = downloads_, .file_name = name,
                                  .selector = selector})
        .value();
  };
  const std::string part = state::part_file_path("downloads/report.bin").string();
  const std::string state = state::state_file_path("downloads/report.bin").string();
  const Case cases[] = {
      {"a video, then its sound from the same page into the same folder",
       [&] {
         first_ = video("clip.mp4", "b");
         ASSERT_TRUE(completes(first_));
         EXPECT_EQ(fixture::read_text_file(downloads_ / "clip.mp4"), fixture::read_text_file(nginx_.root() / "clip.mp4"));
       },
       [&] { ASSERT_TRUE(completes(video("clip.mp3", "mp3:0"))); },
       {{"downloads/clip.mp4", DownloadStatus::complete, true}, {"downloads/clip.mp3", DownloadStatus::complete, false}},
       {as_noted("downloads/clip.mp4"), some("downloads/clip.mp3")},
       [&] { EXPECT_EQ(fixture::stream_codecs(downloads_ / "clip.mp3"), (std::vector<std::string>{"mp3"})); }},
      {"a duplicate to overwrite it, its file-information window cancelled",
       [&] { finished_report(); },
       [&] { overwrite_duplicate(std::nullopt); },
       {{"downloads/report.bin", DownloadStatus::complete, true}},
       {as_noted("downloads/report.bin")}},
      {"a duplicate to overwrite it, started from its file-information window",
       [&] { finished_report(); },
       [&] { overwrite_duplicate(app::FileInfoChoice::start); },
       {{"downloads/report.bin", DownloadStatus::complete, false}},
       {holding("downloads/report.bin", second_body_)},
       [&] { completed_as_report(app_->items.front().item.id); }},
      // Its early start gives the file it fetched back, for the queue to fetch later: until then the
      // finished file stays.
      {"a duplicate to overwrite it, left for later from its file-information window",
       [&] { finished_report(); },
       [&] { overwrite_duplicate(app::FileInfoChoice::later); },
       {{"downloads/report (1).bin", DownloadStatus::stopped, false}},
       {as_noted("downloads/report.bin")},
       [&] {
         const auto later = only_other_than(first_);
         EXPECT_EQ(app::find_entry(*app_, later)->item.replaces, std::optional(downloads_ / "report.bin"));
         // Started, as its queue starts it, it takes the finished file's place when it completes.
         app::start_download(*app_, later, false);
         ASSERT_TRUE(completes(later));
         EXPECT_EQ(app::find_entry(*app_, later)->item.dest, downloads_ / "report.bin");
         completed_as_report(later);
         EXPECT_EQ(disk_of(downloads_),
                   (std::map<std::string, std::string>{{"report.bin", tools_fixture::sha256_hex(second_body_)}}));
       }},
      {"a finished torrent moved and renamed, then rechecked",
       [&] { finished_torrent(); },
       [&] { moved_and_rechecked(); },
       {{"moved/Renamed set", DownloadStatus::complete, true}},
       {as_noted("moved/Renamed set/one.bin", "downloads/set/one.bin"),
        as_noted("moved/Renamed set/sub/two.bin", "downloads/set/sub/two.bin")},
       [&] { EXPECT_EQ(app::find_entry(*app_, first_)->item.downloaded, 250000u); }},
      {"a finished torrent another row carries too, moved",
       [&] { finished_torrent(); },
       [&] { moved_beside_its_twin(); },
       {{"downloads/set", DownloadStatus::complete, true}, {"downloads/set", DownloadStatus::complete, false}},
       {as_noted("downloads/set/one.bin"), as_noted("downloads/set/sub/two.bin")}},
      {"a finished torrent removed from the list while it is moved",
       [&] { finished_torrent(); },
       [&] { removed_while_moved(false); },
       {},
       {as_noted("moved/Renamed set/one.bin", "downloads/set/one.bin"),
        as_noted("moved/Renamed set/sub/two.bin", "downloads/set/sub/two.bin")}},
      {"a finished torrent removed with its files while it is moved",
       [&] { finished_torrent(); },
       [&] { removed_while_moved(true); },
       {},
       {}},
      {"a redownload cancelled in its progress window before it completes",
       [&] { finished_report(); },
       [&] { redownload(true); },
       {{"downloads/report.bin", DownloadStatus::stopped, true}},
       {as_noted("downloads/report.bin"), some(part), some(state)}},
      {"a redownload to its end",
       [&] { finished_report(); },
       [&] { redownload(false); },
       {{"downloads/report.bin", DownloadStatus::complete, true}},
       {holding("downloads/report.bin", second_body_)},
       [&] { completed_as_report(first_); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(c);
  }
}

}  // namespace two_features_test
