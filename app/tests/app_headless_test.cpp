// The App driven headless through its logic step, against a local nginx (and python3's file
// server, which sends no parts of a file): hand-offs from the channel become downloads that
// finish, pause and resume, or start again when they can't; queues start the next download, retry
// a failing one after 30 s and finish; the list is saved at most once a second and survives a
// restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sys/stat.h>
#include <iterator>
#include <mutex>
#include <condition_variable>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/actions/download_actions.h"
#include "app/actions/stop_questions.h"
#include "app/actions/action_window.h"
#include "app/actions/run_action.h"
#include "app/scheduler/scheduler_state.h"
#include "extractq/extract_queue.h"
#include "app/slots/window_slots.h"
#include "app/jobs/jobs.h"
#include "app/jobs/running_job.h"
#include "app/list/list_ops.h"
#include "app/queues/queue_marks.h"
#include "app/remote/remote_service.h"
#include "app/requests/requests.h"
#include "app/step/adapter_watch.h"
#include "app/step/logic_step.h"
#include "app/tests/step_until.h"
#include "core/runtime.h"
#include "engine/files/state.h"
#include "ipc/channel_client.h"
#include "ipc/channel_listener.h"
#include "ipc/inbox.h"
#include "app/saving/list_saving.h"
#include "store/store_file.h"
#include "testing/child_process.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"
#include "tools/registry/registry.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Real clocks moved forward on demand, so back-offs pass without waiting for them.
struct SteppedClocks {
  std::shared_ptr<std::atomic<std::int64_t>> ahead_ms = std::make_shared<std::atomic<std::int64_t>>(0);
  app::Clocks clocks() const {
    auto ahead = ahead_ms;
    return app::Clocks{
        .steady = [ahead] { return std::chrono::steady_clock::now() + std::chrono::milliseconds(ahead->load()); },
        .wall = [ahead] { return std::chrono::system_clock::now() + std::chrono::milliseconds(ahead->load()); }};
  }
  void advance(std::chrono::milliseconds by) const { *ahead_ms += by.count(); }
};

std::string contents_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void place_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

ipc::LaunchRequest link(std::string address, bool later = false) {
  ipc::LaunchRequest request;
  request.url = std::move(address);
  request.later = later;
  return request;
}

ipc::LaunchRequest action(std::string name, std::vector<std::uint64_t> ids = {}) {
  ipc::LaunchRequest request;
  request.action = std::move(name);
  request.ids = std::move(ids);
  return request;
}

ipc::LaunchRequest query(std::optional<std::string> text) {
  ipc::LaunchRequest request;
  request.query = std::move(text);
  return request;
}

// python3's own file server, as a user meets it: HTTP/1.0, a Range header ignored (the whole file
// answers every request).
class PythonFileServer {
 public:
  PythonFileServer() {
    for (int tries = 0; tries < 5; ++tries) {
      port_ = fixture::free_loopback_port();
      pid_ = fixture::spawn_child({"/usr/bin/python3", "-u", "-m", "http.server", std::to_string(port_), "--bind",
                                   "127.0.0.1", "--directory", root_.path().string()},
                                  log_.path() / "server.log", "");
      if (fixture::wait_until_listening(pid_, port_, log_.path() / "server.log", "python3 -m http.server") ==
          fixture::ChildStart::kReady)
        return;
    }
    throw std::runtime_error("python3 -m http.server found no free port");
  }
  ~PythonFileServer() { fixture::stop_child(pid_, 5s); }
  PythonFileServer(const PythonFileServer&) = delete;
  PythonFileServer& operator=(const PythonFileServer&) = delete;

  [[nodiscard]] const fs::path& root() const { return root_.path(); }
  [[nodiscard]] std::string url(std::string_view path) const {
    return fmt::format("http://127.0.0.1:{}{}", port_, path);
  }

 private:
  fixture::TempFolder root_{"python-http-root"};
  fixture::TempFolder log_{"python-http-log"};
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

class HeadlessApp : public ::testing::Test {
 protected:
  void SetUp() override {
    // A clean list and download folder for every test (with its backups, which loading falls
    // back on).
    const auto list = *store::downloads_path();
    for (const auto& entry : fs::directory_iterator(list.parent_path()))
      if (entry.path().filename().string().starts_with("downloads.")) fs::remove(entry.path());
    start(store::load_downloads());
    fs::remove_all(app_->default_folder);
  }
  void TearDown() override {
    if (app_) app::drop_app(std::move(app_));
  }

  void start(store::LoadedList loaded) {
    auto [sender, receiver] = ipc::handoff_queue();
    sender_.emplace(std::move(sender));
    app::AppStart start{.runtime = &runtime_,
                        .requests = std::move(receiver),
                        .entries = app::list_entries(std::move(loaded.items)),
                        .settings = std::move(loaded.settings),
                        .queues = std::move(loaded.queues),
                        .columns = std::move(loaded.columns),
                        .next_id = loaded.next_id,
                        .clocks = clock_.clocks()};
    app_ = app::create_app(std::move(start));
    app_->headless = true;
    app_->settings.automation_api = true;
  }

  void restart() {
    app::drop_app(std::move(app_));
    start(store::load_downloads());
  }

  // Steps until `done` holds; false after `limit`.
  template <class Pred>
  bool step_until(Pred done, std::chrono::seconds limit = 20s) {
    return zdtest::step_until(*app_, done, limit);
  }

  void hand_over(ipc::LaunchRequest request) { ASSERT_TRUE(sender_->send(ipc::HandOff{std::move(request), std::nullopt})); }

  // Sends an automation request and steps until its answer comes.
  std::string ask(ipc::LaunchRequest request) {
    auto [answer_sender, answer_receiver] = ipc::answer_slot();
    EXPECT_TRUE(sender_->send(ipc::HandOff{std::move(request), std::move(answer_sender)}));
    // One that waits for the list's save comes in a later step.
    for (const auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
      app::logic_step(*app_);
      if (auto answer = answer_receiver.wait_for(5ms)) return *answer;
    }
    return "";
  }

  // `count` finished downloads at the end of the list.
  void add_finished_rows(std::size_t count) {
    app_->items.reserve(app_->items.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
      app::ListEntry entry;
      entry.item.id = app_->next_id++;
      entry.item.url = *url::Url::parse("http://127.0.0.1:9/f" + std::to_string(i) + ".bin");
      entry.item.file_name = "f" + std::to_string(i) + ".bin";
      entry.item.dest = app_->default_folder / entry.item.file_name;
      entry.item.status = store::DownloadStatus::complete;
      entry.item.size = entry.item.downloaded = 102400;
      entry.item.added = "Dec 18 10:00:00 2026";
      app_->items.push_back(std::move(entry));
    }
  }

  app::ListEntry* entry_with(std::string_view url) {
    for (auto& entry : app_->items)
      if (entry.item.url.href() == url) return &entry;
    return nullptr;
  }

  rt::Runtime runtime_;
  SteppedClocks clock_;
  std::optional<ipc::HandOffSender> sender_;
  std::unique_ptr<app::App> app_;
};

TEST_F(HeadlessApp, HandOffsBecomeDownloadsThatFinishPauseAndResume) {
  fixture::NginxServer nginx({.server_extra = "location /slow/ { limit_rate 128k; }"});
  const auto small = fixture::pattern(0, 150'000);
  const auto large = fixture::pattern(0, 3'000'000);
  fs::create_directories(nginx.root() / "slow");
  place_file(nginx.root() / "small.bin", small);
  place_file(nginx.root() / "slow" / "large.bin", large);

  hand_over(link(nginx.url("/small.bin")));
  hand_over(link(nginx.url("/slow/large.bin")));
  ASSERT_TRUE(step_until([&] {
    const auto* e = entry_with(nginx.url("/small.bin"));
    return e != nullptr && e->item.status == store::DownloadStatus::complete;
  }));
  const auto* done = entry_with(nginx.url("/small.bin"));
  EXPECT_EQ(contents_of(done->item.dest), small);
  EXPECT_EQ(done->item.size, small.size());
  EXPECT_FALSE(done->job.has_value());

  auto* large_entry = entry_with(nginx.url("/slow/large.bin"));
  ASSERT_NE(large_entry, nullptr);
  const auto id = large_entry->item.id;
  ASSERT_TRUE(step_until([&] { return app::find_entry(*app_, id)->item.downloaded > 0; }));
  const auto paused = ask(action("pause", {id, 999}));
  EXPECT_EQ(paused, R"({"done":[)" + std::to_string(id) + R"(],"skipped":[{"id":999,"why":"no such download"}]})");
  ASSERT_TRUE(step_until([&] { return app::find_entry(*app_, id)->item.status == store::DownloadStatus::stopped; }));
  EXPECT_TRUE(app_->user_stopped.contains(id));
  const auto dest = app::find_entry(*app_, id)->item.dest;
  EXPECT_TRUE(fs::exists(state::state_file_path(dest)));
  EXPECT_EQ(ask(action("pause", {id})), R"({"done":[],"skipped":[{"id":)" + std::to_string(id) + R"(,"why":"not running"}]})");

  EXPECT_EQ(ask(action("start", {id})), R"({"done":[)" + std::to_string(id) + R"(],"skipped":[]})");
  const auto& log = app::find_entry(*app_, id)->item.log;
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const store::LogEntry& l) { return l.text == "Resumed"; }));
  ASSERT_TRUE(step_until([&] { return app::find_entry(*app_, id)->item.status == store::DownloadStatus::complete; }, 40s));
  EXPECT_EQ(contents_of(dest), large);
  EXPECT_FALSE(fs::exists(state::state_file_path(dest)));

  // Removed from the list: without its file, then with it.
  const auto small_id = entry_with(nginx.url("/small.bin"))->item.id;
  const auto small_dest = entry_with(nginx.url("/small.bin"))->item.dest;
  EXPECT_EQ(ask(action("remove", {small_id})), R"({"done":[)" + std::to_string(small_id) + R"(],"skipped":[]})");
  EXPECT_EQ(ask(action("delete", {id})), R"({"done":[)" + std::to_string(id) + R"(],"skipped":[]})");
  EXPECT_TRUE(app_->items.empty());
  EXPECT_EQ(contents_of(small_dest), small);
  EXPECT_FALSE(fs::exists(dest));
}

// A download from a server that sends no parts of the file keeps nothing when it stops: after the
// question's Yes, or stopped by the exit before any step saw it end, its row shows nothing
// downloaded, says it will start again, and is kept as stopped, never as Downloading.
TEST_F(HeadlessApp, AStopThatLosesTheProgressShowsWhatIsLeft) {
  PythonFileServer server;
  constexpr std::size_t kSize = 24'000'000;
  place_file(server.root() / "whole.bin", fixture::pattern(0, kSize));  // a row of its own per case: "?n"
  enum class Stop { asked_and_confirmed, by_the_exit };
  struct Case {
    const char* name;
    Stop stop;
    std::uint32_t connections;  // with one, no connection asks for a part: the engine keeps its files
  };
  const Case cases[] = {
      {"Pause, then Yes", Stop::asked_and_confirmed, 8},
      {"Pause, then Yes, on one connection", Stop::asked_and_confirmed, 1},
      {"the exit", Stop::by_the_exit, 8},
  };
  int n = 0;
  for (const auto& [name, stop, connections] : cases) {
    SCOPED_TRACE(name);
    app_->settings.max_connections = connections;
    const auto address = server.url(fmt::format("/whole.bin?{}", n++));
    hand_over(link(address, true));
    app::logic_step(*app_);
    ASSERT_NE(entry_with(address), nullptr);
    const auto id = entry_with(address)->item.id;
    entry_with(address)->item.own_limit = 400'000;  // slow enough to be stopped half-way
    app::start_download(*app_, id, false);
    ASSERT_TRUE(step_until([&] {
      const auto& item = app::find_entry(*app_, id)->item;
      return item.downloaded > 0 && item.resumable == false;
    }));
    const auto dest = app::find_entry(*app_, id)->item.dest;

    if (stop == Stop::asked_and_confirmed) {
      app::pause_downloads(*app_, std::vector<std::uint64_t>{id});
      ASSERT_TRUE(app_->slots->confirm.has_value()) << "the question comes first";
      const auto targets = app_->slots->confirm->targets;
      app_->slots->confirm.reset();
      app::stop_downloads(*app_, targets);  // what its Yes does
      ASSERT_TRUE(step_until([&] { return !app::find_entry(*app_, id)->job.has_value(); }));
      ASSERT_TRUE(app::save_list_at_once(*app_));
    } else {
      // The stop's end comes before the exit and no step sees it (the exit's own stop waits for
      // the same end, at most 300 ms): the exit keeps the row.
      auto& job = *app::find_entry(*app_, id)->job->job;
      job.stop();
      const auto until = std::chrono::steady_clock::now() + 20s;
      while (!download::is_final(job.snapshot().stage) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
      ASSERT_TRUE(download::is_final(job.snapshot().stage));
      app::drop_app(std::move(app_));
    }

    if (app_) {
      const auto& item = app::find_entry(*app_, id)->item;
      EXPECT_EQ(item.downloaded, 0U);
      EXPECT_EQ(item.status, store::DownloadStatus::stopped);
    }
    EXPECT_FALSE(fs::exists(state::part_file_path(dest)));
    EXPECT_FALSE(fs::exists(state::state_file_path(dest)));
    const auto stored = nlohmann::json::parse(contents_of(*store::downloads_path()));
    const auto row = std::ranges::find_if(stored["items"], [&](const auto& r) { return r["id"] == id; });
    ASSERT_NE(row, stored["items"].end());
    EXPECT_EQ((*row)["status"], "Stopped");
    EXPECT_EQ((*row)["downloaded"], 0);

    restart();
    const auto* again = app::find_entry(*app_, id);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->item.downloaded, 0U);
    EXPECT_EQ(again->item.status, store::DownloadStatus::stopped);
    ASSERT_FALSE(again->item.log.empty());
    EXPECT_EQ(again->item.log.back().text,
              "Stopped: the server can't send parts of the file, so the download will start again from the beginning");
  }
}

// A hand-off's name is chosen against the files on disk when it is taken in, and its download
// starts under that name in the same step; a later hand-off of the same address in another step
// is named apart from the file the first one left, which stays as it was.
TEST_F(HeadlessApp, AHandOffStartsUnderTheNameFoundFreeWhenItWasTakenIn) {
  fixture::NginxServer nginx;
  const auto body = fixture::pattern(0, 20'000);
  place_file(nginx.root() / "same.bin", body);
  const auto address = nginx.url("/same.bin");
  const auto finished = [&](std::size_t count) {
    return step_until([&] {
      return app_->items.size() == count &&
             std::all_of(app_->items.begin(), app_->items.end(),
                         [](const app::ListEntry& e) { return e.item.status == store::DownloadStatus::complete; });
    });
  };
  hand_over(link(address));
  ASSERT_TRUE(finished(1));
  const auto first = app_->items[0].item.dest;
  EXPECT_EQ(first.filename(), "same.bin");
  place_file(first, "kept");

  hand_over(link(address));
  ASSERT_TRUE(finished(2));
  const auto second = app_->items[1].item.dest;
  EXPECT_EQ(second, first.parent_path() / "same (1).bin");
  EXPECT_EQ(contents_of(second), body);
  EXPECT_EQ(contents_of(first), "kept");
}

TEST_F(HeadlessApp, DownloadsWaitForAMissingAdapterAndGoOnWhenItIsBack) {
  fixture::NginxServer nginx({.server_extra = "location /slow/ { limit_rate 64k; }"});
  fs::create_directories(nginx.root() / "slow");
  place_file(nginx.root() / "slow" / "a.bin", fixture::pattern(0, 2'000'000));
  place_file(nginx.root() / "slow" / "b.bin", fixture::pattern(0, 2'000'000));
  hand_over(link(nginx.url("/slow/a.bin")));
  hand_over(link(nginx.url("/slow/b.bin")));
  app::logic_step(*app_);
  const auto a = entry_with(nginx.url("/slow/a.bin"))->item.id;
  const auto b = entry_with(nginx.url("/slow/b.bin"))->item.id;
  ASSERT_TRUE(app::find_entry(*app_, a)->job && app::find_entry(*app_, b)->job);

  app_->settings.net_adapter = "wlan9";  // no such adapter here: the step keeps seeing it missing
  app::apply_adapter_state(*app_, {.kind = app::AdapterState::Kind::missing, .name = "wlan9"});
  EXPECT_EQ(app_->adapter_paused, (std::vector<std::uint64_t>{a, b}));
  EXPECT_EQ(app::find_entry(*app_, a)->item.log.back().text, "Stopped: wlan9 is not connected; it goes on when it is back");
  ASSERT_TRUE(step_until([&] { return !app::find_entry(*app_, a)->job && !app::find_entry(*app_, b)->job; }));
  EXPECT_EQ(app::find_entry(*app_, a)->item.status, store::DownloadStatus::stopped);

  std::erase_if(app_->items, [b](const app::ListEntry& e) { return e.item.id == b; });
  app_->settings.net_adapter.clear();
  app::apply_adapter_state(*app_, {});
  EXPECT_TRUE(app::find_entry(*app_, a)->job.has_value());
  EXPECT_TRUE(app_->adapter_paused.empty());
  EXPECT_EQ(app::find_entry(*app_, b), nullptr);
}

TEST_F(HeadlessApp, AFinishedArchiveIsExtractedWhenAsked) {
  fixture::NginxServer nginx;
  place_file(nginx.root() / "a.txt", "inside");
  const std::vector<std::string> zip{"/bin/sh", "-c", "cd \"$0\" && exec zip -q pack.zip a.txt", nginx.root().string()};
  ASSERT_EQ(fixture::run_child(zip, nginx.root() / "zip.log", ""), 0);
  app_->settings.extract_auto = true;
  hand_over(link(nginx.url("/pack.zip")));
  ASSERT_TRUE(step_until([&] {
    const auto* e = entry_with(nginx.url("/pack.zip"));
    return e != nullptr && e->item.status == store::DownloadStatus::complete;
  }));
  const auto folder = entry_with(nginx.url("/pack.zip"))->item.dest.parent_path();
  ASSERT_TRUE(step_until([&] { return fs::exists(folder / "pack" / "a.txt") || fs::exists(folder / "a.txt"); }));
}

// A damaged archive says why it was not extracted: the line goes into its download's log, and the
// user's own Extract also gets it as a notice, where the command was given. One extracted as it
// finished (the settings asked) tells only its log.
TEST_F(HeadlessApp, ADamagedArchiveSaysWhyItWasNotExtracted) {
  fixture::NginxServer nginx;
  place_file(nginx.root() / "a.txt", fixture::pattern(0, 300'000));
  const std::vector<std::string> make{
      "/bin/sh", "-c",
      "cd \"$0\" && zip -q pack.zip a.txt && tar czf pack.tar.gz a.txt && head -c 20000 pack.zip > cut.zip && "
      "cp pack.zip flipped.zip && printf 'XXXXXXXXXXXXXXXX' | dd of=flipped.zip bs=1 seek=5000 conv=notrunc 2>/dev/null && "
      "head -c 20000 pack.tar.gz > cut.tar.gz && cp cut.tar.gz auto.tar.gz",
      nginx.root().string()};
  ASSERT_EQ(fixture::run_child(make, nginx.root() / "make.log", ""), 0) << contents_of(nginx.root() / "make.log");
  constexpr std::string_view kDamaged = "it is damaged, or not the archive its name says";
  struct Case {
    const char* name;
    bool asked;  // the Extract command, or the extraction when the download completes
  };
  const Case cases[] = {{"cut.zip", true}, {"flipped.zip", true}, {"cut.tar.gz", true}, {"auto.tar.gz", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app_->slots->notice.reset();
    app_->settings.extract_auto = !c.asked;
    const std::string url = nginx.url(std::string("/") + c.name);
    hand_over(link(url));
    ASSERT_TRUE(step_until([&] {
      const auto* e = entry_with(url);
      return e != nullptr && e->item.status == store::DownloadStatus::complete;
    }));
    const auto id = entry_with(url)->item.id;
    if (c.asked) app::extract_downloads(*app_, std::vector<std::uint64_t>{id});
    const auto failure_line = [&]() -> std::optional<std::string> {
      for (const auto& line : app::find_entry(*app_, id)->item.log)
        if (line.text.starts_with("Couldn't extract ")) return line.text;
      return std::nullopt;
    };
    ASSERT_TRUE(step_until([&] { return failure_line().has_value(); }));
    const std::string line = *failure_line();
    EXPECT_NE(line.find(c.name), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(kDamaged)) << line;
    EXPECT_FALSE(fs::exists(entry_with(url)->item.dest.parent_path() / "a.txt"));
    if (c.asked) {
      ASSERT_TRUE(app_->slots->notice.has_value());
      EXPECT_EQ(app_->slots->notice->title, "Extract");
      EXPECT_EQ(app_->slots->notice->text, line);
    } else {
      EXPECT_FALSE(app_->slots->notice.has_value()) << app_->slots->notice->text;
    }
  }
}

TEST_F(HeadlessApp, QueueStartsTheNextRetriesAFailureAfter30sAndFinishes) {
  fixture::NginxServer nginx;
  place_file(nginx.root() / "one.bin", fixture::pattern(0, 40'000));
  place_file(nginx.root() / "two.bin", fixture::pattern(0, 50'000));
  hand_over(link(nginx.url("/missing.bin"), true));
  hand_over(link(nginx.url("/one.bin"), true));
  hand_over(link(nginx.url("/two.bin"), true));
  app::logic_step(*app_);
  ASSERT_EQ(app_->queues[0].items.size(), 3U);
  const auto missing = entry_with(nginx.url("/missing.bin"))->item.id;
  app_->queues[0].files_at_once = 1;
  app_->queues[0].schedule.retries = 2;

  app::start_queue(*app_, 0);
  EXPECT_TRUE(app::find_entry(*app_, missing)->job.has_value());  // started in the same tick
  // The failure goes to the end of the queue; the next download starts; both others finish.
  ASSERT_TRUE(step_until([&] {
    return app_->queues[0].items == std::vector<std::uint64_t>{missing} &&
           app::find_entry(*app_, missing)->item.status == store::DownloadStatus::error;
  }));
  EXPECT_EQ(app_->retry_marks.at(missing).count, 1U);
  EXPECT_TRUE(app::queue_running(*app_, 0));
  EXPECT_EQ(entry_with(nginx.url("/one.bin"))->item.status, store::DownloadStatus::complete);
  EXPECT_EQ(entry_with(nginx.url("/two.bin"))->item.status, store::DownloadStatus::complete);

  // Not again before 30 s have passed.
  for (int i = 0; i < 20; ++i) app::logic_step(*app_);
  EXPECT_FALSE(app::find_entry(*app_, missing)->job.has_value());
  EXPECT_EQ(app_->retry_marks.at(missing).count, 1U);

  clock_.advance(31s);
  app::logic_step(*app_);
  EXPECT_TRUE(app::find_entry(*app_, missing)->job.has_value());
  ASSERT_TRUE(step_until([&] { return !app::queue_running(*app_, 0); }));
  EXPECT_EQ(app_->retry_marks.at(missing).count, 2U);
  EXPECT_EQ(app::find_entry(*app_, missing)->item.status, store::DownloadStatus::error);
}

// Start Queue by the user starts the queue's failed downloads at once, through each way it is
// asked for: the pause after a failure holds only the queue's own retries (it held every row
// "Error" for 30 s after a full disk), and a queue that gave up at its retry limit tries again.
TEST_F(HeadlessApp, StartQueueByTheUserStartsItsFailedDownloadsAtOnce) {
  fixture::NginxServer nginx;
  enum class Way { toolbar, automation, scheduler };
  enum class Before { running, stopped, at_retry_limit };
  struct Case {
    const char* name;
    Way way;
    Before before;
  };
  const Case cases[] = {
      {"the toolbar, the queue still running", Way::toolbar, Before::running},
      {"the automation, the queue stopped", Way::automation, Before::stopped},
      {"the Scheduler, the queue given up at its retry limit", Way::scheduler, Before::at_retry_limit},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = fmt::format("late{}.bin", n++);
    hand_over(link(nginx.url("/" + name), true));
    app::logic_step(*app_);
    auto* row = entry_with(nginx.url("/" + name));
    ASSERT_NE(row, nullptr);
    const auto id = row->item.id;
    app_->queues[0].items = {id};
    app_->queues[0].schedule.retries =
        c.before == Before::at_retry_limit ? std::optional<std::uint32_t>(1) : std::nullopt;

    // Not on the server yet: the download fails, and its retry waits 30 s.
    app::start_queue(*app_, 0);
    ASSERT_TRUE(step_until([&] {
      const auto* e = app::find_entry(*app_, id);
      return !e->job && e->item.status == store::DownloadStatus::error;
    }));
    ASSERT_EQ(app_->retry_marks.at(id).count, 1U);
    if (c.before == Before::stopped) app::stop_queue(*app_, 0);
    EXPECT_EQ(app::queue_running(*app_, 0), c.before == Before::running);
    place_file(nginx.root() / name, fixture::pattern(0, 30'000));
    app::logic_step(*app_);
    ASSERT_FALSE(app::find_entry(*app_, id)->job.has_value()) << "the retry mark holds";

    switch (c.way) {
      case Way::toolbar: {
        app::NoWindow window;
        app::run_action(*app_, app::Action{.kind = app::ActionKind::StartQueue, .position = 0}, std::nullopt, window);
        break;
      }
      case Way::automation: {
        auto request = action("start_queue");
        request.queue = app_->queues[0].name;
        EXPECT_EQ(app::handle_request(*app_, std::move(request), true), R"({"done":[],"skipped":[]})");
        break;
      }
      case Way::scheduler:
        app::carry_out(*app_, {app::StartQueueNamed{app_->queues[0].name}});
        break;
    }
    EXPECT_TRUE(app::find_entry(*app_, id)->job.has_value()) << "started by the start itself";
    EXPECT_TRUE(app::queue_running(*app_, 0));
    ASSERT_TRUE(step_until([&] { return app::find_entry(*app_, id)->item.status == store::DownloadStatus::complete; }));
    ASSERT_TRUE(step_until([&] { return !app::queue_running(*app_, 0); }));
  }
}

// A running queue starts its next file as soon as one ends: the download's end wakes the logic
// step, which a window or the service otherwise runs only at its next tick (a queue of small files
// went no faster than its files at once a tick).
TEST_F(HeadlessApp, AQueueStartsItsNextFileWhenOneEnds) {
  fixture::NginxServer nginx;
  std::vector<std::string> addresses;
  for (int i = 0; i < 4; ++i) {
    place_file(nginx.root() / fmt::format("q{}.bin", i), fixture::pattern(0, 30'000 + i));
    addresses.push_back(nginx.url(fmt::format("/q{}.bin", i)));
    hand_over(link(addresses.back(), true));
  }
  app::logic_step(*app_);
  ASSERT_EQ(app_->queues[0].items.size(), 4U);
  app_->queues[0].files_at_once = 1;
  struct Wakes {
    std::mutex mutex;
    std::condition_variable woken;
    int count = 0;
  };
  // Shared with the downloads, which may call it after a failed assertion has left the test.
  const auto wakes = std::make_shared<Wakes>();
  app_->wake = [wakes] {
    const std::lock_guard lock(wakes->mutex);
    ++wakes->count;
    wakes->woken.notify_all();
  };

  // Each step runs only when something woke it, as the window's and the service's do between ticks.
  app::start_queue(*app_, 0);
  while (app::queue_running(*app_, 0)) {
    std::unique_lock lock(wakes->mutex);
    ASSERT_TRUE(wakes->woken.wait_for(lock, 20s, [&] { return wakes->count > 0; })) << "a download ended without a wake";
    wakes->count = 0;
    lock.unlock();
    app::logic_step(*app_);
  }
  for (const std::string& address : addresses)
    EXPECT_EQ(entry_with(address)->item.status, store::DownloadStatus::complete) << address;
}

TEST_F(HeadlessApp, AQueuedStartThatFailsAtOnceWaitsLikeAFailedJob) {
  // No yt-dlp is found: PATH holds only an empty folder of the test's, and the computer's yt-dlp
  // that an earlier test of the process found there is no longer on record as the system's (the
  // next look-up that finds it records it again).
  const fixture::TempFolder no_programs{"empty-path"};
  const fixture::ScopedEnv path("PATH", no_programs.path().string());
  fs::remove(tools::tools_folder().value() / "system.json");
  store::Item video;
  video.id = app_->next_id++;
  video.url = *url::Url::parse("https://video.example/watch");
  video.video = store::VideoSpec{};
  app_->items.push_back(app::ListEntry{.item = video});
  app_->queues[0].items.push_back(video.id);
  app_->queues[0].items.push_back(4242);  // names no download
  app::start_queue(*app_, 0);
  EXPECT_EQ(app_->queues[0].items, (std::vector<std::uint64_t>{4242, video.id})) << "moved to the end like a failed job";
  EXPECT_EQ(app::find_entry(*app_, video.id)->item.status, store::DownloadStatus::error);
  EXPECT_EQ(app_->retry_marks.at(video.id).count, 1U);
  for (int i = 0; i < 5; ++i) app::logic_step(*app_);
  EXPECT_EQ(app_->retry_marks.at(video.id).count, 1U);
  clock_.advance(31s);
  app::logic_step(*app_);
  EXPECT_EQ(app_->retry_marks.at(video.id).count, 2U);
}

TEST_F(HeadlessApp, SavesAtMostOnceASecondAndSurvivesARestart) {
  const auto path = *store::downloads_path();
  app_->last_save = app_->clocks.steady();
  hand_over(link("http://127.0.0.1:9/first.bin", true));
  app::logic_step(*app_);  // within a second of the last save: nothing is written yet
  store::wait_saver_idle(*app_->saver);
  EXPECT_FALSE(fs::exists(path));

  clock_.advance(1100ms);
  app::logic_step(*app_);
  store::wait_saver_idle(*app_->saver);
  EXPECT_NE(contents_of(path).find("first.bin"), std::string::npos);

  hand_over(link("http://127.0.0.1:9/second.bin", true));
  app::logic_step(*app_);
  store::wait_saver_idle(*app_->saver);
  EXPECT_EQ(contents_of(path).find("second.bin"), std::string::npos);
  EXPECT_TRUE(app_->dirty);
  clock_.advance(1100ms);
  app::logic_step(*app_);
  store::wait_saver_idle(*app_->saver);
  EXPECT_NE(contents_of(path).find("second.bin"), std::string::npos);

  // Changes of the last moment and a hand-off nobody stepped for are kept by the drop.
  app_->queues[1].name = "Renamed";
  hand_over(link("http://127.0.0.1:9/late.bin"));
  std::vector<store::Item> before;
  for (const auto& entry : app_->items) before.push_back(entry.item);
  restart();

  ASSERT_EQ(app_->items.size(), before.size() + 1);
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(app_->items[i].item.url, before[i].url);
    EXPECT_EQ(app_->items[i].item.dest, before[i].dest);
  }
  const auto& late = app_->items.back().item;
  EXPECT_EQ(late.url.href(), "http://127.0.0.1:9/late.bin");
  EXPECT_EQ(late.status, store::DownloadStatus::queued);
  EXPECT_EQ(app_->queues[0].items.back(), late.id);
  EXPECT_EQ(app_->queues[1].name, "Renamed");
  EXPECT_EQ(app_->next_id, late.id + 1);
}

// Remove and delete of a running download stop it and take it off the list once its job has
// ended, also right after a pause whose job has not ended yet (as the phone page asks); remove
// keeps what it wrote, delete takes it with it.
TEST_F(HeadlessApp, RemovingARunningDownloadStopsItAndTakesItOff) {
  fixture::NginxServer nginx({.server_extra = "location /slow/ { limit_rate 64k; }"});
  fs::create_directories(nginx.root() / "slow");
  place_file(nginx.root() / "slow" / "large.bin", fixture::pattern(0, 3'000'000));
  struct Case {
    const char* name;
    bool pause_first;
    const char* action;
    bool files_stay;
  };
  const Case cases[] = {
      {"remove after a pause", true, "remove", true},
      {"remove", false, "remove", true},
      {"delete", false, "delete", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hand_over(link(nginx.url("/slow/large.bin")));
    ASSERT_TRUE(step_until([&] {
      const auto* e = entry_with(nginx.url("/slow/large.bin"));
      return e != nullptr && e->job && e->item.downloaded > 0;
    }));
    const auto id = entry_with(nginx.url("/slow/large.bin"))->item.id;
    const auto dest = app::find_entry(*app_, id)->item.dest;
    const auto done = R"({"done":[)" + std::to_string(id) + R"(],"skipped":[]})";
    if (c.pause_first) {
      EXPECT_EQ(ask(action("pause", {id})), done);
    }
    EXPECT_EQ(ask(action(c.action, {id})), done);
    ASSERT_TRUE(step_until([&] { return app_->items.empty(); }));
    // Stepping on starts nothing again.
    app::logic_step(*app_);
    EXPECT_TRUE(app_->items.empty());
    EXPECT_EQ(fs::exists(state::state_file_path(dest)), c.files_stay);
    fs::remove_all(app_->default_folder);
  }
}

// Where the list file is and what it is: a write replaces it with another file.
struct FileMark {
  ino_t inode = 0;
  std::int64_t modified_ns = 0;
  bool operator==(const FileMark&) const = default;
};
FileMark mark_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {st.st_ino, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// A start on the list as this program saved it writes nothing, also once the first update check
// of the run (5 s after the start; its time is kept for the next save) has begun.
TEST_F(HeadlessApp, AStartOnAnUnchangedListWritesNothing) {
  for (std::uint64_t i = 1; i <= 50; ++i)
    app::add_item(*app_, {.address = url::Url::parse("http://127.0.0.1:9/file-" + std::to_string(i) + ".bin").value(),
                          .target = app_->default_folder / ("file-" + std::to_string(i) + ".bin")});
  ASSERT_TRUE(app::save_list_at_once(*app_).has_value());
  restart();
  const auto path = *store::downloads_path();
  const FileMark saved = mark_of(path);
  // As in the window, with a feed on this machine that answers nothing.
  const fixture::ScopedEnv feed("VORQ_UPDATE_FEED", "http://127.0.0.1:9/feed.json");
  app_->headless = false;
  app_->settings.update_check = true;
  app_->created_at = app_->clocks.steady() - 6s;
  for (int i = 0; i < 3; ++i) {
    app::logic_step(*app_);
    clock_.advance(1500ms);
  }
  EXPECT_TRUE(app_->slots->updates.checked_at.has_value()) << "the update check began";
  app::logic_step(*app_);
  store::wait_saver_idle(*app_->saver);
  EXPECT_EQ(mark_of(path), saved) << "the list file was written again";
  app_->headless = true;
}

// A settings change from the automation channel (the API switch) is answered once it is on disk,
// but the requests after it are answered in the same step, before the list is written; when it
// cannot be written, the switch is back as it was and the answer says why.
TEST_F(HeadlessApp, TheApiSwitchIsAnsweredOnceSavedWithoutHoldingTheRequestsAfterIt) {
  const auto path = *store::downloads_path();
  ASSERT_TRUE(app::save_list_at_once(*app_).has_value());
  const FileMark before = mark_of(path);
  app_->settings.automation_api = false;
  ipc::LaunchRequest on;
  on.api = true;
  auto [on_sender, on_answer] = ipc::answer_slot();
  auto [list_sender, list_answer] = ipc::answer_slot();
  ASSERT_TRUE(sender_->send(ipc::HandOff{on, std::move(on_sender)}));
  ASSERT_TRUE(sender_->send(ipc::HandOff{query("list"), std::move(list_sender)}));
  app::handle_requests(*app_);
  EXPECT_TRUE(list_answer.wait_for(0ms).value_or("").starts_with("{")) << "the next request waited";
  EXPECT_FALSE(on_answer.wait_for(0ms).has_value()) << "answered before the list was written";
  EXPECT_EQ(mark_of(path), before) << "written while the requests were handled";
  std::optional<std::string> answer;
  ASSERT_TRUE(step_until([&] { return (answer = on_answer.wait_for(1ms)).has_value(); }, 5s));
  EXPECT_EQ(*answer, R"({"api":true})");
  EXPECT_TRUE(store::read_saved_settings_from(path).value().automation_api);

  // A folder in the list file's place: the switch is undone.
  const fs::path data = path.parent_path().parent_path() / "unsaveable-api";
  fs::remove_all(data);
  fs::create_directories(data / "downloads.json");
  const fixture::ScopedEnv moved("VORQ_DATA_DIR", data.string());
  ipc::LaunchRequest off;
  off.api = false;
  auto [off_sender, off_answer] = ipc::answer_slot();
  ASSERT_TRUE(sender_->send(ipc::HandOff{off, std::move(off_sender)}));
  ASSERT_TRUE(step_until([&] { return (answer = off_answer.wait_for(1ms)).has_value(); }, 5s));
  EXPECT_TRUE(answer->starts_with(R"({"error":"the setting can't be saved: )")) << *answer;
  EXPECT_TRUE(app_->settings.automation_api);
}

TEST_F(HeadlessApp, AutomationRefusalsAndQueues) {
  app_->settings.automation_api = false;
  EXPECT_EQ(ask(query("list")), R"j({"error":"the automation API is off (zarodownload-cli api on)","code":"api-off"})j");
  EXPECT_EQ(ask([] { ipc::LaunchRequest r; r.api = true; return r; }()), R"({"api":true})");
  EXPECT_TRUE(app_->settings.automation_api);
  auto queue_action = [](std::string name) {
    auto request = action("start_queue");
    request.queue = std::move(name);
    return request;
  };
  ipc::LaunchRequest pair;
  pair.pair = true;
  const std::pair<ipc::LaunchRequest, const char*> cases[] = {
      // Without a query it is a plain hand-off, which asks to show the window.
      {query(std::nullopt), "refused: there is no window to show"},
      {query("x\"y"), R"j({"error":"unknown query Some(\"x\\\"y\")"})j"},
      {queue_action("main download queue"), R"j({"error":"no such queue","code":"unknown-queue"})j"},
      {queue_action("Main download queue"), R"j({"done":[],"skipped":[]})j"},
      {action("jump"), R"j({"error":"unknown action jump"})j"},
      {action("Pause"), R"j({"error":"unknown action Pause"})j"},
      {pair, R"j({"error":"the remote control isn't listening (Options → Remote)","code":"remote-off"})j"},
  };
  for (const auto& [request, answer] : cases) EXPECT_EQ(ask(request), answer);
  const auto list = ask(query("list"));
  EXPECT_NE(list.find(R"("queues":[{"name":"Main download queue","running":false,"ids":[]})"), std::string::npos) << list;
}

TEST_F(HeadlessApp, ListHidesLoginsNamesGeneralFirstAndAStaleDownloadingStarts) {
  // A download that an earlier run left in the Downloading state, with a login in its address.
  app::ListEntry stale;
  stale.item.id = app_->next_id++;
  stale.item.url = *url::Url::parse("http://user:secret@127.0.0.1:9/f.bin");
  stale.item.file_name = "f.bin";
  stale.item.dest = app_->default_folder / "f.bin";
  stale.item.status = store::DownloadStatus::downloading;
  app_->items.push_back(std::move(stale));
  const auto id = app_->items.back().item.id;

  const auto list = ask(query("list"));
  EXPECT_EQ(list.find("secret"), std::string::npos) << list;
  EXPECT_EQ(list.find("user:"), std::string::npos) << list;
  EXPECT_NE(list.find(R"("url":"http://127.0.0.1:9/f.bin")"), std::string::npos) << list;
  EXPECT_NE(list.find(R"("categories":[{"key":"General","name":"General"},)"), std::string::npos) << list;

  EXPECT_EQ(ask(action("start", {id})), R"({"done":[)" + std::to_string(id) + R"(],"skipped":[]})");
  EXPECT_TRUE(app::find_entry(*app_, id)->job.has_value());
}

// The channel's wait for a sign of work in the two tests below: shorter than the slowed work by
// some seconds, and long enough that a loaded machine, which may leave a thread or a file's flush
// waiting for a few hundred milliseconds, never makes a silence of it.
constexpr auto kShortIdle = 1000ms;

// A long list's answer takes the service longer to make than the channel waits for a sign that
// the work goes on (that wait made short, the answer made slow: a pause every few thousand rows):
// the caller still gets it whole, read as `zarodownload-cli status` reads it, with every row.
TEST_F(HeadlessApp, ALongListIsAnsweredWholeThoughMakingItOutlastsTheWaitForASign) {
  constexpr std::size_t kRows = 150'000;
  const fixture::ScopedEnv slow("VORQ_TEST_SLOW_LIST", "150");
  add_finished_rows(kRows);
  auto listener = ipc::ChannelListener::start(ipc::AppInbox{.queue = *sender_, .wake = [] {}, .answer_idle = kShortIdle});
  ASSERT_TRUE(listener) << listener.error().message;
  std::atomic<bool> done = false;
  std::string answer, failure;
  std::thread client([&] {
    auto stream = ipc::open_answer_stream(query("list"));
    if (!stream) {
      failure = stream.error();
    } else {
      for (;;) {
        auto piece = stream->next();
        if (!piece) failure = piece.error();
        if (!piece || piece->empty()) break;
        answer += *piece;
      }
    }
    done = true;
  });
  const bool answered = step_until([&] { return done.load(); }, 60s);
  client.join();
  ASSERT_TRUE(answered);
  EXPECT_EQ(failure, "");
  ASSERT_TRUE(answer.starts_with(R"({"downloads":[{"id":)")) << answer.substr(0, 200);
  const auto parsed = nlohmann::json::parse(answer, nullptr, false);
  ASSERT_FALSE(parsed.is_discarded());
  EXPECT_EQ(parsed["downloads"].size(), kRows);
  EXPECT_EQ(parsed["downloads"].back()["file"], "f" + std::to_string(kRows - 1) + ".bin");
}

// The API switch is answered once the list is on disk; a long list's write, after its copy was
// handed over, takes longer than the channel waits for a sign that the work goes on (that wait made
// short, the write made slow: a pause every few thousand rows): the caller still hears the answer,
// and the list on disk holds every row and the switch.
TEST_F(HeadlessApp, TheApiSwitchIsAnsweredThoughTheSaveOutlastsTheWaitForASign) {
  constexpr std::size_t kRows = 100'000;
  const fixture::ScopedEnv slow("VORQ_TEST_SLOW_SAVE", "150");
  add_finished_rows(kRows);
  app_->settings.automation_api = false;
  auto listener = ipc::ChannelListener::start(ipc::AppInbox{.queue = *sender_, .wake = [] {}, .answer_idle = kShortIdle});
  ASSERT_TRUE(listener) << listener.error().message;
  std::atomic<bool> done = false;
  std::expected<std::string, ipc::IpcError> answer = std::unexpected(ipc::IpcError{});
  std::thread client([&] {
    ipc::LaunchRequest on;
    on.api = true;
    answer = ipc::send_envelope(on);
    done = true;
  });
  const bool answered = step_until([&] { return done.load(); }, 60s);
  client.join();
  ASSERT_TRUE(answered);
  ASSERT_TRUE(answer.has_value()) << answer.error().worded();
  EXPECT_EQ(*answer, R"({"api":true})");
  const auto saved = store::load_downloads_from(*store::downloads_path());
  EXPECT_TRUE(saved.settings.automation_api);
  ASSERT_EQ(saved.items.size(), kRows);
  EXPECT_EQ(saved.items.back().file_name, "f" + std::to_string(kRows - 1) + ".bin");
}

TEST_F(HeadlessApp, ListRowsNameTheFolderAndAnErrorOnlyInTheErrorState) {
  auto add = [&](std::string name, store::DownloadStatus status) {
    app::ListEntry entry;
    entry.item.id = app_->next_id++;
    entry.item.url = *url::Url::parse("http://127.0.0.1:9/" + name);
    entry.item.file_name = name;
    entry.item.dest = app_->default_folder / "sub" / name;
    entry.item.status = status;
    entry.item.error = "connection refused";
    app_->items.push_back(std::move(entry));
    return app_->items.back().item.id;
  };
  const auto failed = add("failed.bin", store::DownloadStatus::error);
  const auto stopped = add("stopped.bin", store::DownloadStatus::stopped);
  const auto folder = (app_->default_folder / "sub").string();

  const auto list = ask(query("list"));
  auto row_of = [&](std::uint64_t id) {
    const auto at = list.find(R"({"id":)" + std::to_string(id) + ",");
    EXPECT_NE(at, std::string::npos) << list;
    return at == std::string::npos ? std::string() : list.substr(at, list.find('}', at) + 1 - at);
  };
  struct Case {
    std::uint64_t id;
    const char* file;
    const char* status;
    const char* tail;
  };
  const Case cases[] = {
      {failed, "failed.bin", "Error", R"("category":"General","error":"connection refused"})"},
      {stopped, "stopped.bin", "Stopped", R"("category":"General"})"},
  };
  for (const auto& c : cases) {
    const auto row = row_of(c.id);
    EXPECT_NE(row.find(std::string(R"("file":")") + c.file + R"(","url":"http://127.0.0.1:9/)" + c.file +
                       R"(","path":")" + folder + R"(","status":")" + c.status + R"(")"),
              std::string::npos)
        << row;
    EXPECT_TRUE(row.ends_with(c.tail)) << row;
  }

  // A paired device is not told where files lie.
  app_->settings.remote_on = true;
  const auto remote = app::remote_answer(*app_, query("list"));
  EXPECT_NE(remote.find(R"("path":"","status":"Error")"), std::string::npos) << remote;
  EXPECT_EQ(remote.find(folder), std::string::npos) << remote;
}

}  // namespace
