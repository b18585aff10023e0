// Commands on many selected rows at once: the main window on the CPU renderer over an App with
// 100,000 downloads (not started), drawn continuously while every download is selected (Ctrl+A's
// command) and paused, resumed, added to a queue, moved into another folder (Move/Rename of
// several) and removed from the list (the question answered with Yes), or the same on some rows
// spread over the list (the third argument: how many); then a torrent of 10,000
// files in the add-torrent window with every file unticked and ticked again through the tree's
// top box, and the same in the torrent files window through "Select all". For each command it
// prints how long the command took (a command on many rows goes on a slice per frame: until its
// last slice) and the longest time from one frame to the next from the frame before the command to
// the last of the frames after it, against the goals (1 s and 100 ms), and beneath, the longest a
// frame spent polling the jobs and drawing the window. The first rows run without
// a runtime, so a resume fails each start at once: they time the window and the list's own work.
// The "engine" rows give the App a runtime and the default connection budget: a resume starts a
// download for every row against an address that refuses (16 at once try and as many wait in the
// engine's line; the others wait in the App's turn line without an engine download; the jobs are
// polled and the line fed every frame, as the window's step does) and a pause stops them all; then
// the download limit reached holds every row of a resume back and, lifted, lets them go; on those
// rows, running and waiting, an add to a queue, a move into a folder and a pause; and a resume of
// them all again and their removal from the list.
// No saver: the save of the list is bench/first_frame.sh's.
// Run it on an X display: bench/select_ops.sh, or xvfb-run -a zd_select_ops_bench [downloads] [files] [selected].
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/actions/action.h"
#include "app/actions/action_window.h"
#include "app/actions/run_action.h"
#include "app/actions/sliced_commands.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/jobs/jobs.h"
#include "app/limits/speed_limits.h"
#include "app/app_runtime.h"
#include "core/runtime.h"
#include "engine/transfer/connection_budget.h"
#include "engine/transfer/limiter.h"
#include "app/files/delete_answer.h"
#include "app/files/moves.h"
#include "app/files/removal.h"
#include "app/torrent/add_torrent_form.h"
#include "app/torrent/torrent_file_tree.h"
#include "bench/bench_window.h"
#include "ui/window/window_shell.h"
#include "windows/main/main_frame.h"
#include "windows/torrent/file_choice_rules.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSettle = 20, kAfter = 15;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::unique_ptr<app::App> make_app(std::size_t count) {
  auto app = std::make_unique<app::App>();
  app->settings.language_asked = true;
  app->settings.confirm_delete = true;
  app->queues = {store::Queue{.name = "Main download queue"}, store::Queue{.name = "Synchronization queue", .sync = true},
                 store::Queue{.name = "Nightly"}};
  app->queue_running.assign(3, false);
  app->items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    app::ListEntry entry;
    entry.item.id = i + 1;
    entry.item.url = *url::Url::parse(fmt::format("http://127.0.0.1:9/f{}.bin", i + 1));
    entry.item.file_name = fmt::format("f{}.bin", i + 1);
    entry.item.dest = fmt::format("/dev/shm/zd-none/f{}.bin", i + 1);
    entry.item.size = 102400;
    entry.item.status = store::DownloadStatus::stopped;
    entry.item.added = "Dec 18 10:00:00 2026";
    if (i % 10 == 0) app->queues[0].items.push_back(entry.item.id);
    app->items.push_back(std::move(entry));
  }
  app->next_id = count + 1;  // as a loaded list's: past every row's id
  return app;
}

torrent::ListedTorrent listed_torrent(std::size_t files) {
  torrent::ListedTorrent listed{.name = "many", .info_hash = std::string(40, 'a')};
  for (std::size_t i = 0; i < files; ++i)
    listed.files.push_back({.path = fmt::format("many/part{:02}/file-{:05}.dat", i / 500, i), .length = 4096 + i});
  return listed;
}

struct Step {
  std::string name;
  std::function<void()> run;
  double took = 0, longest_gap = 0;
  double sliced = 0;  // the command's own work: its call and its slices
  double max_poll = 0, max_draw = 0;  // the longest of a frame's polling of the jobs and drawing
};

class SelectBench : public window::AppFrame {
 public:
  SelectBench(const window::CreationContext& context, std::unique_ptr<app::App> app, std::size_t files,
              std::size_t selected, rt::Runtime& runtime) {
    app_ = app.get();
    frame_ = std::make_unique<mainwin::MainFrame>(std::move(app), context.ui, nullptr);
    app::App& a = *app_;
    const auto command = [this](app::ActionKind kind, std::uint64_t position = 0) {
      app::Action action{.kind = kind};
      action.position = position;
      app::run_action(*app_, action, std::nullopt, no_window_);
    };
    // Move/Rename of several, the folder picked.
    const auto move_all_to = [=, &a](const char* folder) {
      command(app::ActionKind::MoveRename);
      a.slots->picker_asks.clear();
      app::move_many_to(a, folder);
    };
    steps_ = {
        {selected < a.items.size() ? "select some" : "select all",
         [=, &a] {
           if (selected >= a.items.size()) {
             command(app::ActionKind::SelectAll);
             return;
           }
           // Spread over the whole list, as Ctrl+clicks pick them: every row between two picked
           // ones stays where it is.
           std::vector<std::uint64_t> picked;
           const std::size_t every = a.items.size() / selected;
           for (std::size_t i = 0; i < a.items.size() && picked.size() < selected; i += every) picked.push_back(a.items[i].item.id);
           a.selection = app::Selection(picked);
         }},
        {"pause", [=] { command(app::ActionKind::Stop); }},
        {"resume", [=] { command(app::ActionKind::Resume); }},
        {"add to a queue", [=] { command(app::ActionKind::AddToQueue, 2); }},
        {"move to a folder", [=] { move_all_to("/dev/shm/zd-none/moved"); }},
        {"engine: resume (refused)",
         [=, &a, &runtime] {
           a.runtime = &runtime;
           a.engine_limiter = std::make_shared<limiter::Limiter>();
           a.connection_budget = std::make_shared<download::ConnectionBudget>(download::kConnectionsAtOnce);
           command(app::ActionKind::Resume);
         }},
        {"engine: pause", [=] { command(app::ActionKind::Stop); }},
        {"limit reached: resume",
         [=, &a] {
           a.settings.limits_on = true;
           a.limit_reached = true;
           command(app::ActionKind::Resume);
         }},
        {"limit lifted: all start",
         [&a] {
           a.settings.limits_on = false;
           app::apply_quota(a);
         }},
        {"engine: add to a queue", [=] { command(app::ActionKind::AddToQueue, 0); }},
        {"engine: move to a folder", [=] { move_all_to("/dev/shm/zd-none/again"); }},
        {"engine: pause again", [=] { command(app::ActionKind::Stop); }},
        {"engine: resume again", [=] { command(app::ActionKind::Resume); }},
        {"engine: delete (list only)",
         [=, &a] {
           command(app::ActionKind::Remove);
           app::confirm_deletion(a, false, false);
         }},
        {"add-torrent: untick all",
         [&a, files] {
           auto form = std::make_shared<torrents::AddTorrentForm>();
           form->listing = listed_torrent(files);
           form->tree = torrents::TorrentFileTree::build(*form->listing);
           form->folder = "/dev/shm/zd-none";
           a.slots->torrent_add_dialog = app::TorrentAddWindow{.source = "many.torrent", .request = nullptr, .form = form};
           form->tree.toggle_check(0);
         }},
        {"add-torrent: tick all", [&a] { a.slots->torrent_add_dialog->form->tree.toggle_check(0); }},
        {"files window: untick all",
         [&a, files] {
           a.slots->torrent_add_dialog.reset();
           torrents::TorrentFilesDialog dialog{.folder = "/dev/shm/zd-none/many", .heading = "many", .download_id = 1};
           for (std::size_t i = 0; i < files; ++i)
             dialog.entries.push_back({.path = fmt::format("part{:02}/file-{:05}.dat", i / 500, i), .length = 4096 + i, .number = i});
           a.slots->torrent_files = std::move(dialog);
           torrentfiles::select_all(a.slots->torrent_files->entries, false);
         }},
        {"files window: tick all", [&a] { torrentfiles::select_all(a.slots->torrent_files->entries, true); }},
    };
  }
  void before_frame() override { frame_->before_frame(); }
  bool close_requested() override { return true; }
  void logic_step() override {}
  bool tick() override { return true; }
  void ui_update() override {
    const auto now = Clock::now();
    if (last_ && frames_ > kSettle && step_ < steps_.size()) gap_ = std::max(gap_, ms(now - *last_));
    last_ = now;
    ++frames_;
    // The window's logic step: rows removed freed, the next slice of a command on many rows, and
    // the jobs polled.
    (void)app::free_removed_rows(*app_);
    if (app::sliced_work_left(*app_)) {
      const auto slice_begin = Clock::now();
      app::step_sliced_commands(*app_);
      if (step_ < steps_.size()) steps_[step_].sliced += ms(Clock::now() - slice_begin);
    }
    const auto poll_begin = Clock::now();
    if (app_->runtime != nullptr) {
      for (auto& entry : app_->items) (void)app::poll_job(*app_, entry);
      app::start_waiting_turns(*app_);
    }
    const double poll_ms = ms(Clock::now() - poll_begin);
    if (frames_ > kSettle && step_ < steps_.size()) {
      if (!begin_) {
        begin_ = Clock::now();
        steps_[step_].run();
        steps_[step_].sliced += ms(Clock::now() - *begin_);
        after_ = 0;
      }
      if (!app::sliced_work_left(*app_) && after_ == 0) steps_[step_].took = ms(Clock::now() - *begin_);
      if (!app::sliced_work_left(*app_) && ++after_ == kAfter) {
        steps_[step_].longest_gap = gap_;
        gap_ = 0;
        begin_.reset();
        ++step_;
      }
    }
    const auto draw_begin = Clock::now();
    frame_->ui_update();
    const double draw_ms = ms(Clock::now() - draw_begin);
    if (step_ < steps_.size()) {
      steps_[step_].max_poll = std::max(steps_[step_].max_poll, poll_ms);
      steps_[step_].max_draw = std::max(steps_[step_].max_draw, draw_ms);
    }
    if (step_ >= steps_.size()) {
      report();
      app_->slots->torrent_add_dialog.reset();
      app_->slots->torrent_files.reset();
      window::request_close();
    } else {
      window::repaint_after(std::chrono::milliseconds(0));
    }
  }

 private:
  void report() {
    std::size_t running = 0, in_line = 0, waiting = 0;
    for (const auto& entry : app_->items) running += entry.job ? 1 : 0;
    for (const auto& entry : app_->items) in_line += app::waits_turn(entry) ? 1 : 0;
    for (const auto& entry : app_->items) waiting += entry.item.status == store::DownloadStatus::queued ? 1 : 0;
    std::printf("%zu downloads left in the list (%zu running, %zu of them waiting for a connection; %zu waiting)\n",
                app_->items.size(), running, in_line, waiting);
    for (const Step& s : steps_) {
      std::printf("%-26s took %8.1f ms (goal 1000, %s; its own work %7.1f ms)   longest frame to frame %8.1f ms (goal 100, %s)\n",
                  s.name.c_str(), s.took, s.took <= 1000 ? "met" : "NOT MET", s.sliced, s.longest_gap,
                  s.longest_gap <= 100 ? "met" : "NOT MET");
      std::printf("%-26s   where a frame's time goes: the jobs polled at most %6.1f ms, the window drawn at most %6.1f ms\n",
                  "", s.max_poll, s.max_draw);
    }
    std::fflush(stdout);
  }

  app::App* app_ = nullptr;
  std::unique_ptr<mainwin::MainFrame> frame_;
  app::NoWindow no_window_;
  std::vector<Step> steps_;
  std::size_t step_ = 0;
  int frames_ = 0;
  double gap_ = 0;
  std::optional<Clock::time_point> last_, begin_;
  int after_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100'000;
  const std::size_t files = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 10'000;
  const std::size_t selected = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : count;
  std::unique_ptr<app::App> app = make_app(count);
  rt::Runtime runtime(app::app_runtime_options());
  std::printf("%zu downloads, %zu of them selected, a torrent of %zu files\n", count, std::min(selected, count), files);
  return bench::run_bench_window([&](const window::CreationContext& context) -> std::unique_ptr<window::AppFrame> {
    return std::make_unique<SelectBench>(context, std::move(app), files, selected, runtime);
  });
}
