// The commands of the menus, toolbar and keys performed on a list whose downloads a local nginx
// serves: what each does to the list, the files on disk, the queues and the window it was given.
#include "app/actions/run_action.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/actions/dialog_opens.h"
#include "app/actions/download_actions.h"
#include "app/actions/sliced_commands.h"
#include "app/disk/destination.h"
#include "app/files/removal.h"
#include "app/limits/speed_limits.h"
#include "app/saving/list_saving.h"
#include "app/files/delete_answer.h"
#include "app/limits/speed_settings.h"
#include "app/queues/queue_pick.h"
#include "texts/ui_language.h"
#include "app/actions/project_pages.h"
#include "app/files/moves.h"
#include "app/list/list_ops.h"
#include "app/jobs/jobs.h"
#include "app/jobs/running_job.h"
#include "app/step/logic_step.h"
#include "app/tests/step_until.h"
#include "core/runtime.h"
#include "ipc/data_folder.h"
#include "ipc/launch_request.h"
#include "engine/download.h"
#include "engine/files/state.h"
#include "engine/transfer/connection_budget.h"
#include "store/category_model.h"
#include "store/store_file.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using app::Action;
using app::ActionKind;
using store::DownloadStatus;

std::string contents_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void place_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// What a command asked of the window.
struct RecordingWindow final : app::ActionWindow {
  std::vector<std::string> calls;
  void hide_main() override { calls.emplace_back("hide"); }
  void close_main() override { calls.emplace_back("close"); }
  void raise_window(std::string_view id) override { calls.push_back("raise " + std::string(id)); }
  void set_zoom_level(std::uint16_t percent) override { calls.push_back("zoom " + std::to_string(percent)); }
  void apply_theme() override { calls.emplace_back("theme"); }
  void select_theme(std::string_view name) override { calls.push_back("select theme " + std::string(name)); }
  void forget_renderer_marks(settings::Api api) override { calls.push_back("forget " + std::to_string(int(api))); }
  void copy_text(std::string_view text) override { calls.push_back("copy " + std::string(text)); }
  std::optional<std::string> clipboard_text() override { return std::nullopt; }
};

// An `xdg-open` first on PATH that writes each call's arguments, one line per call.
class RecordingOpener {
 public:
  RecordingOpener() {
    const fs::path fake = folder_.path() / "xdg-open";
    std::ofstream(fake) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << log_.string() << ".part'\n"
                        << "mv '" << log_.string() << ".part' '" << log_.string() << "'\n";
    ::chmod(fake.c_str(), 0700);
    ::setenv("PATH", (folder_.path().string() + ":" + path_).c_str(), 1);
  }
  ~RecordingOpener() { ::setenv("PATH", path_.c_str(), 1); }
  RecordingOpener(const RecordingOpener&) = delete;
  RecordingOpener& operator=(const RecordingOpener&) = delete;

  // The one call's "count|first argument", once it came (empty after 10 s).
  std::string next_call() {
    for (int i = 0; i < 1000; ++i) {
      if (fs::exists(log_)) {
        std::string text = contents_of(log_);
        fs::remove(log_);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
      }
      std::this_thread::sleep_for(10ms);
    }
    return {};
  }

 private:
  std::string path_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
  fixture::TempFolder folder_{"zd-opener"};
  fs::path log_ = folder_.path() / "opened";
};

class ActionsOnAList : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto list = *store::downloads_path();
    for (const auto& entry : fs::directory_iterator(list.parent_path()))
      if (entry.path().filename().string().starts_with("downloads.")) fs::remove(entry.path());
    app::AppStart start{.runtime = &runtime_};
    app_ = app::create_app(std::move(start));
    app_->headless = true;
    app_->settings.confirm_delete = false;
    fs::remove_all(app_->default_folder);
    fs::create_directories(app_->default_folder);
    fs::create_directories(nginx_.root() / "slow");
    place_file(nginx_.root() / "small.bin", small_);
    place_file(nginx_.root() / "other.bin", small_);
    place_file(nginx_.root() / "slow" / "large.bin", fixture::pattern(0, 3'000'000));
    place_file(nginx_.root() / "slow" / "second.bin", fixture::pattern(0, 3'000'000));
  }
  void TearDown() override {
    if (app_) app::drop_app(std::move(app_));
  }

  std::uint64_t add(std::string_view path) {
    const std::string name(fs::path(path).filename());
    return app::add_item(*app_, {.address = *url::Url::parse(nginx_.url(path)), .target = app_->default_folder / name});
  }
  app::ListEntry& entry(std::uint64_t id) { return *app::find_entry(*app_, id); }

  template <class Pred>
  bool step_until(Pred done, std::chrono::seconds limit = 30s) {
    return zdtest::step_until(*app_, done, limit);
  }
  // A download of the list that has finished.
  std::uint64_t finished(std::string_view path) {
    const std::uint64_t id = add(path);
    run({.kind = ActionKind::Resume}, id);
    EXPECT_TRUE(step_until([&] { return entry(id).item.status == DownloadStatus::complete; }));
    return id;
  }
  // A download that runs (and has written something).
  std::uint64_t running(std::string_view path = "/slow/large.bin") {
    const std::uint64_t id = add(path);
    run({.kind = ActionKind::Resume}, id);
    EXPECT_TRUE(step_until([&] { return entry(id).job && entry(id).item.downloaded > 0; }));
    return id;
  }
  void run(const Action& action, std::optional<std::uint64_t> row = {}) {
    app::run_action(*app_, action, row ? std::optional(app::ActionSubject{*row}) : std::nullopt, window_);
  }
  void select(std::initializer_list<std::uint64_t> ids) { app_->selection = ids; }
  // The program closed and started again on the list it saved.
  void restart() {
    app::drop_app(std::move(app_));
    store::LoadedList loaded = store::load_downloads();
    app_ = app::create_app({.runtime = &runtime_,
                            .entries = app::list_entries(std::move(loaded.items)),
                            .settings = std::move(loaded.settings),
                            .queues = std::move(loaded.queues),
                            .columns = std::move(loaded.columns),
                            .next_id = loaded.next_id});
    app_->headless = true;
  }

  fixture::NginxServer nginx_{{.server_extra = "location /slow/ { limit_rate 64k; }"}};
  const std::string small_ = fixture::pattern(0, 120'000);
  rt::Runtime runtime_;
  std::unique_ptr<app::App> app_;
  RecordingWindow window_;
};

TEST_F(ActionsOnAList, ResumeStartsWhatCanRunAndStopStopsOnlyTheRunning) {
  const std::uint64_t done = finished("/small.bin");
  const std::uint64_t fresh = add("/other.bin");
  select({done, fresh});
  run({.kind = ActionKind::Resume});
  EXPECT_FALSE(entry(done).job.has_value()) << "a finished download without a gallery is left alone";
  EXPECT_EQ(std::ranges::count(app_->slots->progress_windows, fresh, &app::ProgressWindow::id), 1)
      << "the one download that starts shows its progress window";
  EXPECT_TRUE(entry(fresh).job.has_value() || entry(fresh).item.status == DownloadStatus::complete);
  ASSERT_TRUE(step_until([&] { return entry(fresh).item.status == DownloadStatus::complete; }));
  EXPECT_EQ(contents_of(entry(fresh).item.dest), small_);
  // Several started at once have no progress window (the one above had its own until it finished).
  const std::uint64_t first = add("/other.bin");
  const std::uint64_t second = add("/other.bin");
  select({first, second});
  run({.kind = ActionKind::Resume});
  EXPECT_TRUE(app_->slots->progress_windows.empty());
  ASSERT_TRUE(step_until([&] {
    return entry(first).item.status == DownloadStatus::complete && entry(second).item.status == DownloadStatus::complete;
  }));

  const std::uint64_t busy = running();
  const std::uint64_t idle = add("/other.bin");
  select({busy, idle});
  run({.kind = ActionKind::Stop});
  EXPECT_EQ(app_->user_stopped, std::set<std::uint64_t>{busy});
  ASSERT_TRUE(step_until([&] { return entry(busy).item.status == DownloadStatus::stopped; }));
  EXPECT_EQ(entry(idle).item.status, DownloadStatus::queued);
  EXPECT_FALSE(entry(idle).job.has_value());
}

// Downloads resumed while the connection budget is taken wait in line with no engine download of
// their own: they show as started, their progress and state file stay as they were, a Stop or a
// Delete ends the wait at the next step, a restart finds them as it finds any started download, and
// each gets its engine download once a turn is given back.
TEST_F(ActionsOnAList, DownloadsWaitingForAConnectionAreNoEngineDownloadsUntilTheirTurn) {
  // One connection a download and one at once: two engine downloads live beside the line.
  const auto one_connection = [&] {
    app_->settings.max_connections = 1;
    app_->connection_budget->set_connections(1);
  };
  const auto waits = [&](std::uint64_t id) {
    const auto& job = entry(id).job;
    return job && job->job && job->job->waits_turn();
  };
  const auto engine_downloads = [&] {
    return std::ranges::count_if(app_->items, [](const app::ListEntry& e) { return e.job && !e.job->job->waits_turn(); });
  };
  one_connection();
  // A paused download with its part file and state file.
  const std::uint64_t part = running("/slow/second.bin");
  app::stop_downloads(*app_, std::vector{part});
  ASSERT_TRUE(step_until([&] { return entry(part).item.status == DownloadStatus::stopped; }));
  const std::uint64_t paused_at = entry(part).item.downloaded;
  const fs::path state = state::state_file_path(entry(part).item.dest);
  const std::string saved_state = contents_of(state);
  ASSERT_GT(paused_at, 0u);
  ASSERT_FALSE(saved_state.empty());

  const std::uint64_t busy = running();  // holds the one connection
  for (const char* name : {"w1.bin", "w2.bin", "w3.bin", "w4.bin"}) place_file(nginx_.root() / name, small_);
  const std::uint64_t first = add("/w1.bin"), second = add("/w2.bin"), stopped = add("/w3.bin"), removed = add("/w4.bin");
  app::resume_downloads(*app_, std::vector{first, part, second, stopped, removed});
  for (int steps = 0; app::sliced_work_left(*app_) && steps < 100; ++steps) app::step_sliced_commands(*app_);
  app::logic_step(*app_);
  EXPECT_TRUE(entry(busy).job && !waits(busy));
  EXPECT_FALSE(waits(first)) << "two engine downloads for one connection: the one holding it and the next";
  EXPECT_EQ(engine_downloads(), 2);
  for (const std::uint64_t id : {part, second, stopped, removed}) {
    EXPECT_TRUE(waits(id)) << id;
    EXPECT_EQ(entry(id).item.status, DownloadStatus::downloading) << "shown as started: " << id;
    EXPECT_EQ(app::queue_item_state(*app_, entry(id).item, app_->clocks.wall()).kind, store::QueueItemState::Kind::running);
  }
  EXPECT_EQ(entry(part).item.downloaded, paused_at);
  EXPECT_EQ(contents_of(state), saved_state);

  app::stop_downloads(*app_, std::vector{stopped});
  select({removed});
  run({.kind = ActionKind::Remove});
  app::logic_step(*app_);
  EXPECT_EQ(entry(stopped).item.status, DownloadStatus::stopped);
  EXPECT_FALSE(entry(stopped).job.has_value());
  EXPECT_EQ(app::find_entry(*app_, removed), nullptr);
  EXPECT_TRUE(waits(part) && waits(second));

  // Closed while they wait: started again, the program finds them paused where they were.
  restart();
  one_connection();
  EXPECT_EQ(app::find_entry(*app_, removed), nullptr);
  for (const std::uint64_t id : {part, second, stopped}) EXPECT_EQ(entry(id).item.status, DownloadStatus::stopped) << id;
  EXPECT_EQ(entry(part).item.downloaded, paused_at);
  EXPECT_EQ(contents_of(state), saved_state);
  for (const char* name : {"w3.bin", "w4.bin"}) {
    EXPECT_FALSE(fs::exists(app_->default_folder / name)) << "never started: " << name;
    EXPECT_FALSE(fs::exists(state::part_file_path(app_->default_folder / name))) << name;
  }

  // Resumed again, the paused one waits for a turn one of the two before it gives back, and goes on
  // from where it was paused.
  app::resume_downloads(*app_, std::vector{first, second, part});
  for (int steps = 0; app::sliced_work_left(*app_) && steps < 100; ++steps) app::step_sliced_commands(*app_);
  EXPECT_TRUE(waits(part));
  std::optional<std::ptrdiff_t> done_when_part_started;
  ASSERT_TRUE(step_until([&] {
    if (!done_when_part_started && entry(part).job && !waits(part))
      done_when_part_started = std::ranges::count_if(std::vector{first, second}, [&](std::uint64_t id) {
        return entry(id).item.status == DownloadStatus::complete;
      });
    return done_when_part_started && entry(part).item.downloaded > paused_at;
  }));
  EXPECT_GE(done_when_part_started, 1);
  ASSERT_TRUE(step_until([&] { return entry(second).item.status == DownloadStatus::complete; }));
  EXPECT_EQ(contents_of(entry(first).item.dest), small_);
  EXPECT_EQ(contents_of(entry(second).item.dest), small_);
}

// A step polls the downloads that have work, not every row of a long list: a row given a job some
// other way than by a start is left alone until the step's walk of the whole list, ten seconds on;
// a download that ends leaves the step with nothing to poll.
TEST_F(ActionsOnAList, AStepPollsTheRunningDownloadsAndWalksTheWholeListOnlyAtItsScan) {
  auto now = std::chrono::steady_clock::now();
  app_->clocks.steady = [&now] { return now; };
  std::vector<std::uint64_t> idle;
  for (int i = 0; i < 500; ++i) idle.push_back(add("/other.bin"));
  const std::uint64_t busy = running();
  app::ListEntry& other = entry(idle[250]);
  auto wait = std::make_shared<app::RunningJob>(app::RunningJob::WaitingTurn{});
  wait->stop();  // ended at the first poll it gets
  other.job = app::JobSlot{.job = wait};
  other.item.status = DownloadStatus::downloading;
  const std::uint64_t before = entry(busy).item.downloaded;
  ASSERT_TRUE(step_until([&] { return entry(busy).item.downloaded > before; })) << "the running download is polled";
  EXPECT_TRUE(entry(idle[250]).job.has_value()) << "a row without a started job was polled before the scan";
  EXPECT_EQ(entry(idle[250]).item.status, DownloadStatus::downloading);
  now += 10s;
  app::logic_step(*app_);
  EXPECT_FALSE(entry(idle[250]).job.has_value());
  EXPECT_EQ(entry(idle[250]).item.status, DownloadStatus::stopped);
  EXPECT_EQ(app_->running_jobs, 1u);

  run({.kind = ActionKind::Stop}, busy);
  ASSERT_TRUE(step_until([&] { return entry(busy).item.status == DownloadStatus::stopped; }));
  EXPECT_EQ(app_->running_jobs, 0u);
  EXPECT_FALSE(app_->jobs_may_run);
  for (const std::uint64_t id : idle)
    if (id != idle[250]) EXPECT_EQ(entry(id).item.status, DownloadStatus::queued) << id;
}

TEST_F(ActionsOnAList, RemoveKeepsTheFileRemoveWithFilesDeletesIt) {
  struct Case { const char* name; ActionKind kind; bool file_stays; };
  const Case kCases[] = {
      {"remove", ActionKind::Remove, true},
      {"remove with files", ActionKind::RemoveWithFiles, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t id = finished("/small.bin");
    const fs::path dest = entry(id).item.dest;
    ASSERT_EQ(contents_of(dest), small_);
    select({id});
    run({.kind = c.kind});
    EXPECT_EQ(app::find_entry(*app_, id), nullptr);
    EXPECT_EQ(fs::exists(dest), c.file_stays);
    fs::remove(dest);
  }
}

// Redownload's Yes fetches the file again under its own name: the finished file stays while the
// new download runs (here stopped on the way, and the program closed and started again) and is
// replaced by it at the end; no numbered copy is left.
TEST_F(ActionsOnAList, RedownloadReplacesTheFinishedFileWhenItCompletes) {
  place_file(nginx_.root() / "slow" / "again.bin", small_);
  const std::uint64_t id = finished("/slow/again.bin");
  const fs::path dest = entry(id).item.dest;
  ASSERT_TRUE(contents_of(dest) == small_);
  const std::string changed = fixture::pattern(7, 2'000'000);
  place_file(nginx_.root() / "slow" / "again.bin", changed);

  app::redownload(*app_, id);
  ASSERT_TRUE(entry(id).job.has_value());
  EXPECT_EQ(entry(id).item.dest, dest) << "no new name while the finished file is there";
  EXPECT_TRUE(step_until([&] { return entry(id).item.downloaded > 0; }));
  select({id});
  run({.kind = ActionKind::Stop});
  ASSERT_TRUE(step_until([&] { return !entry(id).job && entry(id).item.status == DownloadStatus::stopped; }));
  EXPECT_TRUE(contents_of(dest) == small_) << "the old file stays while the new download is unfinished";
  EXPECT_TRUE(fs::exists(dest.string() + ".vorq.part"));
  restart();
  ASSERT_NE(app::find_entry(*app_, id), nullptr);
  run({.kind = ActionKind::Resume}, id);
  ASSERT_TRUE(step_until([&] { return entry(id).item.status == DownloadStatus::complete; }));
  EXPECT_EQ(entry(id).item.dest, dest);
  EXPECT_EQ(entry(id).item.file_name, "again.bin");
  EXPECT_TRUE(contents_of(dest) == changed) << "the finished file is the new one";
  std::string names;
  int copies = 0;
  for (const auto& e : fs::directory_iterator(dest.parent_path())) {
    names += e.path().filename().string() + " ";
    if (e.path().filename().string().starts_with("again")) ++copies;
  }
  EXPECT_EQ(copies, 1) << names;
}

TEST_F(ActionsOnAList, ARowOutsideTheSelectionIsTheOnlyTarget) {
  const std::uint64_t a = finished("/small.bin");
  const std::uint64_t b = finished("/other.bin");
  const std::uint64_t c = add("/other.bin");
  select({a, b});
  run({.kind = ActionKind::Remove}, c);
  EXPECT_EQ(app_->items.size(), 2u) << "the clicked row alone";
  EXPECT_EQ(app::find_entry(*app_, c), nullptr);
  run({.kind = ActionKind::Remove}, a);
  EXPECT_TRUE(app_->items.empty()) << "a clicked row inside the selection: the whole selection";
}

TEST_F(ActionsOnAList, MoveRenameOfOneAndOfSeveral) {
  const std::uint64_t one = finished("/small.bin");
  select({one});
  run({.kind = ActionKind::MoveRename});
  ASSERT_EQ(app_->slots->picker_asks.size(), 1u);
  EXPECT_EQ(app_->slots->picker_asks[0].key, "app-move-rename");
  EXPECT_EQ(app_->slots->picker_asks[0].proposed_name, "small.bin");
  EXPECT_EQ(app_->slots->picker_asks[0].start_folder, app_->default_folder);
  app_->slots->picker_asks.clear();
  const fs::path renamed = app_->default_folder / "renamed.bin";
  app::finish_move_rename(*app_, renamed);
  ASSERT_TRUE(step_until([&] { return fs::exists(renamed) && app_->moves.empty(); }));
  EXPECT_EQ(entry(one).item.dest, renamed);
  EXPECT_EQ(contents_of(renamed), small_);

  const std::uint64_t two = finished("/other.bin");
  select({one, two});
  run({.kind = ActionKind::MoveRename});
  ASSERT_EQ(app_->slots->picker_asks.size(), 1u);
  EXPECT_EQ(app_->slots->picker_asks[0].key, "app-move-many");
  app_->slots->picker_asks.clear();
  const fs::path elsewhere = app_->default_folder / "elsewhere";
  fs::create_directories(elsewhere);
  app::move_many_to(*app_, elsewhere);
  ASSERT_TRUE(step_until([&] { return app_->moves.empty() && fs::exists(elsewhere / "other.bin"); }));
  EXPECT_EQ(contents_of(elsewhere / "renamed.bin"), small_);
  EXPECT_EQ(entry(two).item.dest, elsewhere / "other.bin");

  // A download that has begun but not finished cannot be moved.
  const std::uint64_t busy = running();
  select({busy});
  run({.kind = ActionKind::MoveRename});
  EXPECT_TRUE(app_->slots->picker_asks.empty());
  ASSERT_TRUE(app_->slots->notice.has_value());
  EXPECT_EQ(app_->slots->notice->title, "Move/Rename");
}

TEST_F(ActionsOnAList, OpenOpenFolderAndBrowseGoThroughTheSystemOpener) {
  RecordingOpener opener;
  const std::uint64_t id = finished("/small.bin");
  const fs::path dest = entry(id).item.dest;
  select({id});
  run({.kind = ActionKind::Open});
  EXPECT_EQ(opener.next_call(), "1|" + dest.string());
  // No file manager answers on the test's bus: the folder is opened.
  run({.kind = ActionKind::OpenFolder});
  EXPECT_EQ(opener.next_call(), "1|" + dest.parent_path().string());
  fs::remove(dest);
  run({.kind = ActionKind::OpenFolder});
  EXPECT_EQ(opener.next_call(), "1|" + dest.parent_path().string()) << "the file is gone: its folder";

  const fs::path music = model::category_folder_with_edits(settings::BuiltinCategory::music, app_->default_folder,
                                                           app_->settings.category_dirs);
  fs::remove_all(music);
  run({.kind = ActionKind::Browse, .category = settings::BuiltinCategory::music});
  EXPECT_TRUE(fs::is_directory(music)) << "made when missing";
  EXPECT_EQ(opener.next_call(), "1|" + fs::absolute(music).string());

  // The web pages go to the same opener.
  run({.kind = ActionKind::HelpPage, .text = "queues"});
  EXPECT_EQ(opener.next_call(), "1|" + app::help_page_address("queues", "en"));
  run({.kind = ActionKind::Support});
  EXPECT_EQ(opener.next_call(), "1|" + app::sponsor_address());

  // Without one download in view nothing is opened: the next call is the next Browse's.
  select({});
  run({.kind = ActionKind::OpenFolder});
  run({.kind = ActionKind::Open});
  run({.kind = ActionKind::Browse, .category = settings::BuiltinCategory::music});
  EXPECT_EQ(opener.next_call(), "1|" + fs::absolute(music).string());
}

// The menu commands of themes, torrents and addresses that the list's rows and the Theme menu give.
TEST_F(ActionsOnAList, ThemeTorrentAndAddressCommandsOfTheMenus) {
  RecordingOpener opener;
  // The themes folder of the data folder, made when missing.
  const fs::path themes = *ipc::data_dir() / "themes";
  fs::remove_all(themes);
  run({.kind = ActionKind::OpenThemesFolder});
  EXPECT_TRUE(fs::is_directory(themes));
  EXPECT_EQ(opener.next_call(), "1|" + fs::absolute(themes).string());
  // Adding a theme file asks the window for an open picker of theme files.
  run({.kind = ActionKind::AddThemeFile});
  ASSERT_EQ(app_->slots->picker_asks.size(), 1u);
  EXPECT_EQ(app_->slots->picker_asks[0].key, "app-theme-file");
  EXPECT_EQ(app_->slots->picker_asks[0].title, "Add a theme file");
  EXPECT_EQ(app_->slots->picker_asks[0].filters.back().first, "All files");
  app_->slots->picker_asks.clear();

  // A torrent's magnet link comes from its info hash; its order switches flip in turn.
  const std::uint64_t torrent = add("/other.bin");
  entry(torrent).item.torrent = store::TorrentSpec{.hash = "c12fe1c06bba254a9dc9f519b335aa7c1367a88a"};
  entry(torrent).item.file_name = "a b.iso";
  select({torrent});
  run({.kind = ActionKind::TorrentCopyMagnet});
  ASSERT_EQ(window_.calls.size(), 1u);
  EXPECT_TRUE(window_.calls[0].starts_with("copy magnet:?xt=urn:btih:c12fe1c06bba254a9dc9f519b335aa7c1367a88a"))
      << window_.calls[0];
  run({.kind = ActionKind::TorrentInOrder});
  EXPECT_TRUE(entry(torrent).item.torrent->in_order);
  run({.kind = ActionKind::TorrentInOrder});
  EXPECT_FALSE(entry(torrent).item.torrent->in_order);
  const bool ends_first = entry(torrent).item.torrent->ends_first;
  run({.kind = ActionKind::TorrentEndsFirst});
  EXPECT_NE(entry(torrent).item.torrent->ends_first, ends_first);
  // A download that is no torrent copies nothing.
  const std::uint64_t plain = add("/small.bin");
  select({plain});
  window_.calls.clear();
  run({.kind = ActionKind::TorrentCopyMagnet});
  EXPECT_TRUE(window_.calls.empty());

  // Refreshing an address opens the page the browser named, then the properties for the new one;
  // a page that is no web address is not opened.
  for (const char* page : {"https://shop.example/item", "file:///etc/passwd"}) {
    ipc::LaunchRequest handed;
    handed.referer = page;
    entry(plain).hand_off = std::make_shared<const ipc::LaunchRequest>(handed);
    app_->slots->properties_windows.clear();
    run({.kind = ActionKind::RefreshAddress});
    EXPECT_EQ(app_->slots->properties_windows.size(), 1u) << page;
    if (std::string_view(page).starts_with("https")) EXPECT_EQ(opener.next_call(), std::string("1|") + page);
  }
  // Nothing was opened for the file address: the next call is this Browse's.
  run({.kind = ActionKind::OpenThemesFolder});
  EXPECT_EQ(opener.next_call(), "1|" + fs::absolute(themes).string());
}

TEST_F(ActionsOnAList, TheLimiterReachesRunningDownloadsThatHaveNoLimitOfTheirOwn) {
  const std::uint64_t plain = running();
  const std::uint64_t own = running("/slow/second.bin");
  entry(own).item.own_limit = 5000;
  const auto limit_of = [&](std::uint64_t id) { return download::speed_limit(entry(id).job->job->handle()); };
  app_->settings.speed_limit_kb = 0;
  run({.kind = ActionKind::LimiterOn});
  EXPECT_TRUE(app_->settings.speed_limit_on);
  EXPECT_EQ(limit_of(plain), 1024u) << "a limit of 0 KB/s is 1 KB/s";
  EXPECT_EQ(limit_of(own), 5000u);
  run({.kind = ActionKind::LimiterOff});
  EXPECT_FALSE(app_->settings.speed_limit_on);
  EXPECT_EQ(limit_of(plain).value_or(0), 0u);
  EXPECT_EQ(limit_of(own), 5000u);
}

TEST_F(ActionsOnAList, QueuesTakeTheirDownloadsOnce) {
  app_->queues.push_back(store::Queue{.name = "Third"});
  const std::uint64_t done = finished("/small.bin");
  const std::uint64_t waiting = add("/other.bin");
  app_->queues[0].items = {waiting};
  select({done, waiting});
  run({.kind = ActionKind::AddToQueue, .position = 2});
  EXPECT_EQ(app_->queues[0].items, std::vector<std::uint64_t>{});
  EXPECT_EQ(app_->queues[2].items, std::vector<std::uint64_t>{waiting}) << "a finished one stays out";
  run({.kind = ActionKind::AddToQueue, .position = 2});
  EXPECT_EQ(app_->queues[2].items, std::vector<std::uint64_t>{waiting}) << "never twice";
  ASSERT_TRUE(app_->queues[1].sync);
  run({.kind = ActionKind::AddToQueue, .position = 1});
  EXPECT_EQ(app_->queues[1].items, (std::vector<std::uint64_t>{done, waiting})) << "the sync queue takes finished ones";
  EXPECT_TRUE(app_->queues[2].items.empty());
  run({.kind = ActionKind::RemoveFromQueue});
  EXPECT_TRUE(app_->queues[1].items.empty());

  run({.kind = ActionKind::StartQueue, .position = 9});
  run({.kind = ActionKind::StopQueue, .position = 9});
  run({.kind = ActionKind::AddToQueue, .position = 9});
  for (std::uint64_t position : {0u, 1u, 7u}) {
    run({.kind = ActionKind::DeleteQueue, .position = position});
    EXPECT_FALSE(app_->slots->confirm.has_value()) << position;
  }
  run({.kind = ActionKind::DeleteQueue, .position = 2});
  ASSERT_TRUE(app_->slots->confirm.has_value());
  EXPECT_EQ(app_->slots->confirm->message, "Delete the queue \"Third\"? Its downloads stay in the list.");
  EXPECT_EQ(app_->slots->confirm->target, 2u);
}

TEST_F(ActionsOnAList, SettingsViewsAndWindows) {
  const std::uint64_t a = add("/small.bin");
  const std::uint64_t b = add("/other.bin");
  app_->dirty = false;
  run({.kind = ActionKind::ToggleDropTarget});
  EXPECT_TRUE(app_->settings.drop_target);
  EXPECT_TRUE(app_->dirty);
  run({.kind = ActionKind::DoubleClickOpen, .flag = true});
  EXPECT_TRUE(app_->settings.double_click_open);
  app_->view = settings::View{.kind = settings::View::Kind::finished};
  run({.kind = ActionKind::ShowAll});
  EXPECT_EQ(app_->view, settings::View{});
  run({.kind = ActionKind::SelectAll});
  EXPECT_EQ(app_->selection, (app::Selection{a, b}));
  run({.kind = ActionKind::Redownload}, a);
  ASSERT_TRUE(app_->slots->confirm.has_value());
  EXPECT_EQ(app_->slots->confirm->message,
            "Download \"small.bin\" again from the start? A finished file is replaced when the new download completes.");
  run({.kind = ActionKind::Export, .flag = true});
  run({.kind = ActionKind::Import, .flag = false});
  run({.kind = ActionKind::OpenTorrentFile});
  ASSERT_EQ(app_->slots->picker_asks.size(), 3u);
  EXPECT_EQ(app_->slots->picker_asks[0].key, "app-export-vu2");
  EXPECT_EQ(app_->slots->picker_asks[0].proposed_name, "downloads.vu2");
  EXPECT_EQ(app_->slots->picker_asks[1].key, "app-import");
  EXPECT_EQ(app_->slots->picker_asks[1].filters.size(), 2u);
  EXPECT_EQ(app_->slots->picker_asks[2].key, "app-torrent-file");
  run({.kind = ActionKind::About});
  run({.kind = ActionKind::Shortcuts});
  EXPECT_TRUE(app_->slots->about_window);
  EXPECT_TRUE(app_->slots->shortcuts_window);
  run({.kind = ActionKind::InterfaceSize, .position = 125});
  run({.kind = ActionKind::Theme, .text = "dark"});
  EXPECT_EQ(app_->settings.theme, "dark");
  run({.kind = ActionKind::DrawWith, .renderer = settings::Api::direct3d});
  EXPECT_EQ(app_->settings.renderer, settings::Api::direct3d);
  app_->hidden = true;
  run({.kind = ActionKind::ShowMain});
  EXPECT_FALSE(app_->hidden);
  EXPECT_TRUE(app_->slots->main_window_raise);
  run({.kind = ActionKind::Exit});
  EXPECT_TRUE(app_->workers_stopped);
  EXPECT_EQ(window_.calls, (std::vector<std::string>{"zoom 125", "select theme dark", "forget 1", "hide", "close"}));
}

// Add URL opens its form; while Download File Info holds an address, it brings that window
// forward instead.
TEST_F(ActionsOnAList, AddUrlBringsAWaitingDownloadFileInfoForward) {
  run({.kind = ActionKind::AddUrl});
  EXPECT_TRUE(app_->slots->add_url_dialog);
  app_->slots->add_url_dialog.reset();
  app_->slots->file_info.emplace();
  run({.kind = ActionKind::AddUrl});
  EXPECT_FALSE(app_->slots->add_url_dialog);
  EXPECT_EQ(window_.calls, (std::vector<std::string>{"raise file-info"}));
}

// Find opens the window with the last search (the open window only comes forward); the window's
// Find selects the next match and becomes the last search, which Find next runs again.
TEST_F(ActionsOnAList, FindAndFindNextGoFromMatchToMatch) {
  const std::uint64_t first = add("/report-one.bin"), other = add("/other.bin"), second = add("/report-two.bin");
  (void)other;
  run({.kind = ActionKind::FindNext});
  ASSERT_TRUE(app_->slots->find_window) << "Find next before any search opens the window";
  EXPECT_EQ(app_->slots->find_window->query, find::FindRequest{});
  run({.kind = ActionKind::Find});
  EXPECT_EQ(window_.calls, (std::vector<std::string>{"raise find"}));
  app::find_from_window(*app_, find::FindRequest{.text = " REPORT "});
  EXPECT_FALSE(app_->slots->find_window);
  EXPECT_EQ(app_->selection, app::Selection{first});
  run({.kind = ActionKind::FindNext});
  EXPECT_EQ(app_->selection, app::Selection{second});
  run({.kind = ActionKind::FindNext});
  EXPECT_EQ(app_->selection, app::Selection{first}) << "round to the first";
  run({.kind = ActionKind::Find});
  ASSERT_TRUE(app_->slots->find_window);
  EXPECT_EQ(app_->slots->find_window->query.text, " REPORT ") << "opened again with the last search";
}

// The Speed Limiter settings: a copy of the settings, stored on OK, with the limit texts read.
TEST_F(ActionsOnAList, SpeedLimiterSettingsAreACopyUntilOk) {
  app_->settings.speed_limit_kb = 40;
  app_->settings.global_limit_kb = 700;
  app_->settings.global_only_active = true;
  run({.kind = ActionKind::LimiterSettings});
  ASSERT_TRUE(app_->slots->speed_settings);
  EXPECT_EQ(app_->slots->speed_settings->per_file_text, "40");
  EXPECT_EQ(app_->slots->speed_settings->global_text, "700");
  EXPECT_TRUE(app_->slots->speed_settings->only_while_active);
  app_->slots->speed_settings->per_file_text = "12345678";
  EXPECT_EQ(app_->settings.speed_limit_kb, 40u) << "nothing before OK";
  const app::SpeedSettings confirmed = *app_->slots->speed_settings;
  app_->slots->speed_settings.reset();
  app::apply_speed_settings(*app_, {.per_file_text = confirmed.per_file_text, .global_text = "", .on_startup = true,
                                    .limit_all = true, .only_while_active = false});
  EXPECT_EQ(app_->settings.speed_limit_kb, 9'999'999u);
  EXPECT_EQ(app_->settings.global_limit_kb, 1u);
  EXPECT_TRUE(app_->settings.limiter_on_startup);
  EXPECT_TRUE(app_->settings.global_limit_on);
  EXPECT_FALSE(app_->settings.global_only_active);
  EXPECT_TRUE(app_->dirty);
}

// Yes to the delete question: the files go when asked; a plain Remove remembers the choice, "Don't
// show this dialog again" turns the question off; Remove with files leaves the setting alone.
TEST_F(ActionsOnAList, TheDeleteAnswerRemovesAndRemembers) {
  const std::uint64_t kept = finished("/small.bin");
  const fs::path kept_file = entry(kept).item.dest;
  app_->settings.confirm_delete = true;
  run({.kind = ActionKind::Remove}, kept);
  ASSERT_TRUE(app_->slots->delete_confirm);
  EXPECT_FALSE(app_->slots->delete_confirm->delete_files);
  EXPECT_TRUE(app_->slots->delete_confirm->plain_remove);
  app::decline_deletion(*app_);
  EXPECT_TRUE(app::find_entry(*app_, kept)) << "No keeps it";

  run({.kind = ActionKind::Remove}, kept);
  app::confirm_deletion(*app_, true, false);
  EXPECT_FALSE(app::find_entry(*app_, kept));
  EXPECT_FALSE(fs::exists(kept_file));
  EXPECT_TRUE(app_->settings.delete_files_too) << "the plain Remove's choice is remembered";
  EXPECT_TRUE(app_->settings.confirm_delete);

  const std::uint64_t other = finished("/other.bin");
  const fs::path other_file = entry(other).item.dest;
  app_->settings.delete_files_too = true;
  run({.kind = ActionKind::RemoveWithFiles}, other);
  ASSERT_TRUE(app_->slots->delete_confirm);
  EXPECT_FALSE(app_->slots->delete_confirm->plain_remove);
  app::confirm_deletion(*app_, false, true);
  EXPECT_FALSE(app::find_entry(*app_, other));
  EXPECT_TRUE(fs::exists(other_file)) << "unticked: the file stays";
  EXPECT_TRUE(app_->settings.delete_files_too) << "Remove with files leaves the setting";
  EXPECT_FALSE(app_->settings.confirm_delete);
}

// Download later: the picker, or the first queue at once; OK adds each download once.
TEST_F(ActionsOnAList, DownloadLaterGoesThroughThePickerOrTheFirstQueue) {
  const std::uint64_t a = add("/small.bin"), b = add("/other.bin");
  app_->headless = false;
  app_->settings.queue_panel_later = true;
  app_->queues[1].items = {b};
  const std::uint64_t both[] = {a, b};
  // The picker names the starting queues in the interface's language, a user's queue as written.
  app_->queues.push_back(store::Queue{.name = "Music"});
  i18n::set_language_by_code("he");
  app::download_later(*app_, both, false);
  const std::string main_queue(i18n::tr("Main download queue")), music(i18n::tr("Music"));
  i18n::set_language_by_code("en");
  ASSERT_TRUE(app_->slots->queue_pick);
  ASSERT_EQ(app_->slots->queue_pick->names.size(), app_->queues.size());
  ASSERT_NE(main_queue, "Main download queue") << "no Hebrew catalogue";
  ASSERT_NE(music, "Music");
  EXPECT_EQ(app_->slots->queue_pick->names[0], main_queue);
  EXPECT_EQ(app_->slots->queue_pick->names[2], "Music");
  // A second batch while the picker is open goes into the first queue at once.
  const std::uint64_t c = add("/slow/large.bin");
  const std::uint64_t third[] = {c};
  app::download_later(*app_, third, true);
  EXPECT_EQ(app_->queues[0].items, std::vector<std::uint64_t>{c});
  app::answer_queue_pick(*app_, 1, false);
  EXPECT_FALSE(app_->slots->queue_pick);
  EXPECT_EQ(app_->queues[1].items, (std::vector<std::uint64_t>{b, a}));
  // A queue that is gone since, and Cancel: the first queue, where no picker would have put them.
  const std::uint64_t d = add("/d.bin"), e = add("/e.bin");
  for (const std::uint64_t id : {d, e}) {
    app::download_later(*app_, std::span<const std::uint64_t>(&id, 1), false);
    ASSERT_TRUE(app_->slots->queue_pick);
    if (id == d) app::answer_queue_pick(*app_, 9, true);
    else app::cancel_queue_pick(*app_);
    EXPECT_FALSE(app_->slots->queue_pick);
  }
  EXPECT_EQ(app_->queues[0].items, (std::vector<std::uint64_t>{c, d, e}));
  EXPECT_EQ(app_->queues[1].items, (std::vector<std::uint64_t>{b, a}));
  app_->headless = true;
}

}  // namespace

namespace {

// `count` stopped downloads, none started, numbered from 1; their ids.
std::vector<std::uint64_t> add_stopped_rows(app::App& a, std::size_t count) {
  std::vector<std::uint64_t> ids;
  for (std::size_t i = 0; i < count; ++i) {
    app::ListEntry entry;
    entry.item.id = i + 1;
    entry.item.url = *url::Url::parse("http://127.0.0.1:9/f" + std::to_string(i + 1));
    entry.item.file_name = "f" + std::to_string(i + 1) + ".bin";
    entry.item.dest = "/nowhere/f" + std::to_string(i + 1) + ".bin";
    entry.item.status = DownloadStatus::stopped;
    ids.push_back(entry.item.id);
    a.items.push_back(std::move(entry));
  }
  return ids;
}

}  // namespace

// Resume and move of many rows go on a slice per step; commands given meanwhile act as if given
// after them (a Stop takes back the rows not reached yet), no row is acted on twice, and the list
// waits for their end to be saved.
TEST(SlicedCommands, ManyRowsGoOnOverStepsAndLaterCommandsMeetThemSoundly) {
  app::App a;
  a.slice_budget = std::chrono::nanoseconds(0);  // the fewest rows a slice takes
  constexpr std::size_t kRows = 1000;
  const std::vector<std::uint64_t> ids = add_stopped_rows(a, kRows);
  const auto with_status = [&](DownloadStatus status) {
    return std::ranges::count_if(a.items, [&](const app::ListEntry& e) { return e.item.status == status; });
  };
  const auto finish = [&] {
    for (int steps = 0; app::sliced_work_left(a) && steps < 10'000; ++steps) app::step_sliced_commands(a);
  };

  // Without a runtime every start fails at once: the rows reached are in Error.
  app::resume_downloads(a, ids);
  const auto first_slice = with_status(DownloadStatus::error);
  EXPECT_GT(first_slice, 0);
  EXPECT_LT(first_slice, static_cast<std::ptrdiff_t>(kRows / 4)) << "the first slice is a slice";
  EXPECT_TRUE(a.repaint_at.has_value()) << "a frame is asked for before the next slice";
  a.dirty = true;
  a.last_save = a.clocks.steady() - std::chrono::hours(1);
  app::save_if_due(a);
  EXPECT_TRUE(a.dirty) << "no save while the command is under way";
  app::step_sliced_commands(a);
  const auto reached = with_status(DownloadStatus::error);
  EXPECT_GT(reached, first_slice);

  // A Stop now: the rows not reached stay stopped.
  app::stop_downloads(a, ids);
  finish();
  EXPECT_EQ(with_status(DownloadStatus::error), reached);
  EXPECT_EQ(with_status(DownloadStatus::stopped), static_cast<std::ptrdiff_t>(kRows) - reached);

  // A Resume of the stopped ones, a move of every row given during it, and rows removed meanwhile.
  std::vector<std::uint64_t> stopped;
  for (const auto& e : a.items)
    if (e.item.status == DownloadStatus::stopped) stopped.push_back(e.item.id);
  app::resume_downloads(a, stopped);
  a.move_many = ids;
  app::move_many_to(a, "/moved");
  EXPECT_EQ(std::ranges::count_if(a.items, [](const app::ListEntry& e) { return e.item.dest.parent_path() == "/moved"; }), 0)
      << "the move waits for the Resume given before it";
  const std::vector<std::uint64_t> removed(ids.end() - 100, ids.end());
  app::delete_downloads(a, removed, false);
  finish();
  EXPECT_FALSE(app::sliced_work_left(a));
  ASSERT_EQ(a.items.size(), kRows - removed.size());
  for (const auto& e : a.items) {
    EXPECT_EQ(e.item.status, DownloadStatus::error) << e.item.id;
    EXPECT_EQ(e.item.dest, fs::path("/moved") / e.item.file_name) << e.item.id;
  }
  a.last_save = a.clocks.steady() - std::chrono::hours(1);
  app::save_if_due(a);
  EXPECT_FALSE(a.dirty) << "saved once the commands are done";
}

// A Resume of many rows in a long list walks the list into the index of the targets its starts
// look through once, a stretch a step before its first start (a walk of 300,000 rows in one step
// held the window for 80 ms), and keeps it over its steps: a row that takes another name, comes in
// or leaves between them is seen in it, and every row ends with a target no other row holds.
TEST(SlicedCommands, AResumeWalksTheListIntoItsIndexOnceAndKeepsItOverItsSteps) {
  fixture::TempFolder folder("sliced-resume-names");
  rt::Runtime runtime;
  app::App a;
  a.runtime = &runtime;
  a.slice_budget = std::chrono::nanoseconds(0);  // the fewest rows a slice takes
  constexpr std::uint64_t kRows = 40'000;
  const std::vector<std::uint64_t> ids = add_stopped_rows(a, kRows);
  a.next_id = kRows + 1;
  // The 400 rows resumed are aimed at names eight of them share and a row not resumed holds, the
  // last four at names rows take between the steps.
  const std::vector<std::uint64_t> resumed(ids.begin(), ids.begin() + 400);
  for (app::ListEntry& e : a.items) {
    const std::uint64_t id = e.item.id;
    std::string name = "f" + std::to_string(id) + ".bin";
    if (id <= 396) name = "dup-" + std::to_string(id % 50) + ".bin";
    if (id > 396 && id <= 400) name = "late-" + std::to_string(id) + ".bin";
    if (id > kRows - 50) name = "dup-" + std::to_string(id - (kRows - 49)) + ".bin";
    app::set_destination(e.item, folder.path() / name);
  }
  const auto started = [&] {
    return std::ranges::count_if(resumed, [&](std::uint64_t id) { return app::find_entry(a, id)->item.status != DownloadStatus::stopped; });
  };

  app::resume_downloads(a, resumed);
  ASSERT_TRUE(a.held_index.has_value());
  EXPECT_FALSE(a.held_index->by_name_made) << "the whole list walked in one step";
  EXPECT_GT(a.held_index->walked, 0u);
  EXPECT_EQ(started(), 0) << "a start before the index holds every row";
  // Between the steps of the walk a row walked leaves the list (the walk begins again) and, after
  // the next, another walked takes a name a row resumed is aimed at; once the index is whole a
  // row takes another such name and a row comes in aimed at another, and one leaves.
  app::delete_download(a, 450, false);
  const auto rename = [&](std::uint64_t id, const char* name) {
    app::set_destination(a, app::find_entry(a, id)->item, folder.path() / name);
  };
  int steps = 0, walking_steps = 1;
  bool came_in = false, renamed = false;
  std::size_t walked = 0;
  for (; app::sliced_work_left(a) && steps < 10'000; ++steps) {
    app::step_sliced_commands(a);
    if (!app::sliced_work_left(a)) break;
    ASSERT_TRUE(a.held_index.has_value()) << "let go between two steps of the Resume";
    if (!a.held_index->by_name_made) {
      ++walking_steps;
      EXPECT_EQ(started(), 0) << "a start before the index holds every row";
      if (!renamed) rename(600, "late-397.bin");
      renamed = true;
      continue;
    }
    if (walked == 0) walked = a.held_index->walked;
    EXPECT_EQ(a.held_index->walked, walked) << "the list walked again";
    if (!came_in) {
      rename(500, "late-400.bin");
      (void)app::add_item(a, {.address = *url::Url::parse("http://127.0.0.1:9/late"), .target = folder.path() / "late-399.bin"});
      app::delete_download(a, 700, false);
      came_in = true;
    }
  }
  EXPECT_FALSE(app::sliced_work_left(a));
  EXPECT_GT(walking_steps, 1) << "the list walked in one step";
  EXPECT_TRUE(renamed && came_in);
  EXPECT_FALSE(a.held_index.has_value()) << "kept once the Resume is done";
  EXPECT_EQ(started(), static_cast<std::ptrdiff_t>(resumed.size())) << "every row resumed started";

  app::stop_downloads(a, resumed);
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (std::ranges::any_of(a.items, [](const app::ListEntry& e) { return e.job.has_value(); }) &&
         std::chrono::steady_clock::now() < until) {
    for (app::ListEntry& e : a.items) (void)app::poll_job(a, e);
    std::this_thread::sleep_for(5ms);
  }
  std::set<fs::path> targets;
  for (const app::ListEntry& e : a.items) EXPECT_TRUE(targets.insert(e.item.dest).second) << "held twice: " << e.item.dest;
  EXPECT_EQ(app::find_entry(a, 450), nullptr);
  EXPECT_EQ(app::find_entry(a, 700), nullptr);
}

// A download limit reached holds back a Resume of many, each once, in order; lifted, they start
// again a slice per step.
TEST(SlicedCommands, TheDownloadLimitHoldsManyBackOnceEachAndLetsThemGoInSlices) {
  app::App a;
  a.slice_budget = std::chrono::nanoseconds(0);
  a.settings.limits_on = true;
  a.limit_reached = true;
  const std::vector<std::uint64_t> ids = add_stopped_rows(a, 2'000);
  a.slice_budget = std::chrono::seconds(10);
  app::resume_downloads(a, ids);
  app::resume_downloads(a, ids);
  EXPECT_FALSE(app::sliced_work_left(a));
  EXPECT_EQ(a.held_back, ids);
  for (const auto& e : a.items) EXPECT_EQ(e.item.status, DownloadStatus::queued);

  a.slice_budget = std::chrono::nanoseconds(0);
  a.settings.limits_on = false;
  app::apply_quota(a);
  EXPECT_FALSE(a.limit_reached);
  EXPECT_TRUE(a.held_back.empty());
  EXPECT_TRUE(app::sliced_work_left(a)) << "they start again a slice per step";
  EXPECT_GT(std::ranges::count_if(a.items, [](const app::ListEntry& e) { return e.item.status == DownloadStatus::queued; }), 0);
  for (int steps = 0; app::sliced_work_left(a) && steps < 10'000; ++steps) app::step_sliced_commands(a);
  for (const auto& e : a.items) EXPECT_EQ(e.item.status, DownloadStatus::error) << "started again (failing: no runtime)";
}

// A removal of many rows goes a slice per step, the window drawn between them, and once the last is
// let go they leave the list over several steps, a stretch of it each (a pass over the whole list
// in one step held the window for 150 ms at 300,000 rows). After the first step some are gone from
// view and some not yet, and at every step the list is whole (every row in it once, each found by
// its id, the rows shown kept in their order, the queue and the selection naming only rows shown);
// after the last, the rows kept are all that is left, the row after the first removed one is
// selected, the list is saved and the rows taken out are freed over the next steps.
TEST(SlicedCommands, ManyRowsRemovedLeaveASlicePerStepWithTheListWholeAtEachStep) {
  app::App a;
  a.slice_budget = std::chrono::nanoseconds(0);
  const std::vector<std::uint64_t> ids = add_stopped_rows(a, 20'000);
  std::vector<std::uint64_t> removed, kept;
  for (const std::uint64_t id : ids) (id % 5 == 2 ? removed : kept).push_back(id);
  a.queues = {store::Queue{.name = "Main download queue", .items = ids}};
  a.selection = app::Selection(removed);
  const auto left = [&] {
    std::vector<std::uint64_t> out;
    for (const auto& e : a.items) out.push_back(e.item.id);
    return out;
  };
  const auto whole = [&] {
    auto rows = left();
    std::ranges::sort(rows);
    EXPECT_EQ(std::ranges::adjacent_find(rows), rows.end()) << "a row twice";
    EXPECT_TRUE(std::ranges::includes(rows, kept)) << "no kept row went";
    for (const auto& e : a.items) {
      ASSERT_EQ(app::find_entry(a, e.item.id), &e) << e.item.id;
      ASSERT_EQ(e.item.file_name, "f" + std::to_string(e.item.id) + ".bin");
    }
    const auto shown = app::shown_row_ids(a);
    EXPECT_TRUE(std::ranges::is_sorted(shown)) << "the rows shown keep their order";
    EXPECT_TRUE(std::ranges::includes(shown, kept));
    EXPECT_EQ(a.queues[0].items, shown);
    for (const std::uint64_t id : a.selection.ids()) ASSERT_TRUE(std::ranges::binary_search(shown, id)) << id;
  };

  app::delete_downloads(a, removed, false);
  EXPECT_LT(app::shown_row_ids(a).size(), ids.size()) << "the first slice's rows went";
  EXPECT_GT(app::shown_row_ids(a).size(), kept.size()) << "all in one step";
  EXPECT_TRUE(app::sliced_work_left(a));
  whole();
  a.last_save = a.clocks.steady() - std::chrono::hours(1);
  app::save_if_due(a);
  EXPECT_TRUE(a.dirty) << "no save while the removal is under way";
  int steps = 0, leaving_steps = 0;
  for (; app::sliced_work_left(a) && steps < 10'000; ++steps) {
    app::step_sliced_commands(a);
    whole();
    // Every removed row let go and none shown, but not all out of the list yet.
    if (app::shown_row_ids(a) == kept && a.items.size() > kept.size()) ++leaving_steps;
  }
  EXPECT_GT(steps, 1);
  EXPECT_GT(leaving_steps, 1) << "the rows left the list in one step";
  EXPECT_EQ(left(), kept);
  EXPECT_FALSE(a.rows_leaving.has_value());
  EXPECT_EQ(a.selection.ids(), std::vector<std::uint64_t>{3}) << "the row after the first removed one";
  app::save_if_due(a);
  EXPECT_FALSE(a.dirty) << "saved once the removal is done";
  while (app::free_removed_rows(a)) {
  }
  EXPECT_TRUE(a.removed_rows.empty());
}

// Rows on their way out of the list are in no save (the list written at once on closing), and a
// row removed on its own meanwhile (Delete on one row) leaves with them at once: the rows keep
// their places for find_entry, and the removal goes on.
TEST(SlicedCommands, RowsOnTheirWayOutAreNotSavedAndALaterRemovalTakesThemAlong) {
  fixture::TempFolder data("leaving-rows");
  const fixture::ScopedEnv folder("VORQ_DATA_DIR", data.path().string());
  app::App a;
  a.slice_budget = std::chrono::nanoseconds(0);
  const std::vector<std::uint64_t> ids = add_stopped_rows(a, 5'000);
  std::vector<std::uint64_t> removed, kept;
  for (const std::uint64_t id : ids) (id % 3 == 1 ? removed : kept).push_back(id);
  app::delete_downloads(a, removed, false);
  app::step_sliced_commands(a);
  ASSERT_TRUE(a.rows_leaving.has_value());
  ASSERT_TRUE(app::save_list_now(a).has_value());
  const auto saved = store::load_downloads_from(*store::downloads_path());
  std::vector<std::uint64_t> saved_ids;
  for (const auto& item : saved.items) {
    saved_ids.push_back(item.id);
    EXPECT_FALSE(a.rows_leaving->ids.contains(item.id)) << "saved on its way out: " << item.id;
  }
  EXPECT_TRUE(std::ranges::includes(saved_ids, kept));

  app::delete_download(a, kept.back(), false);
  EXPECT_FALSE(a.rows_leaving.has_value());
  kept.pop_back();
  for (; app::sliced_work_left(a);) app::step_sliced_commands(a);
  std::vector<std::uint64_t> left;
  for (const auto& e : a.items) {
    left.push_back(e.item.id);
    EXPECT_EQ(app::find_entry(a, e.item.id), &e);
  }
  EXPECT_EQ(left, kept);
}
