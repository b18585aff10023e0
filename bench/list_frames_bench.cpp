// The download list's frame time and memory with many downloads: the main window on the CPU
// renderer (SDL's software renderer) over an App with 0, 10,000 and 100,000 finished downloads,
// drawn continuously: idle (nothing changing), while the list scrolls a page a frame, then while its sort changes every
// frame (each such frame sorts the whole list again), and then with a tenth of the downloads
// running, their bytes and speeds new in every frame, while the list is sorted by speed, time left
// and progress (so that each frame sorts it again by keys that moved). For each count it prints the time the
// window's UI update took (the list's part of a frame: rows, sort, header, nodes) and the time from
// one frame to the next (the UI update, the software rendering and the present), as median, 95th
// percentile and worst, and the process's resident memory before the window opened and after the
// frames. Run it on an X display: bench/list_frames.sh, or xvfb-run -a zd_list_frames_bench [counts].
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/app.h"
#include "bench/bench_window.h"
#include "ui/window/window_shell.h"
#include "ui/fonts/font_install.h"
#include "ui/fonts/text_shaper.h"
#include "ui/text/text_painter.h"
#include "ui/theme/current_theme.h"
#include "windows/list/download_list.h"
#include "windows/main/main_frame.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSettle = 30, kScrollFrames = 200, kSortFrames = 40, kLiveFrames = 60;

// Resident memory of the process, MiB.
double resident_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

struct Spread {
  double median = 0, p95 = 0, worst = 0;
};
Spread spread(std::vector<double> ms) {
  if (ms.empty()) return {};
  std::ranges::sort(ms);
  return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], ms.back()};
}

std::unique_ptr<app::App> make_app(std::size_t count) {
  auto app = std::make_unique<app::App>();
  app->settings.language_asked = true;
  app->queues = {store::Queue{.name = "Main download queue"}, store::Queue{.name = "Synchronization queue", .sync = true}};
  app->queue_running.assign(2, false);
  app->items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    app::ListEntry entry;
    entry.item.id = i + 1;
    // Names out of order, so that sorting by name moves rows.
    entry.item.file_name = fmt::format("file-{:06}.bin", (i * 7919) % (count + 1));
    entry.item.size = 1000 + (i * 104729) % 5'000'000;
    entry.item.downloaded = *entry.item.size;
    entry.item.status = store::DownloadStatus::complete;
    entry.item.added = fmt::format("Dec {:02} {:02}:00:00 2026", 1 + i % 28, i % 24);
    entry.item.description = i % 3 == 0 ? "mirror" : "";
    if (i % 10 == 0) app->queues[0].items.push_back(entry.item.id);
    app->items.push_back(std::move(entry));
  }
  return app;
}

// Either the whole main window, or the list alone in a window of its own (its part of a frame
// without the panels and bars beside it).
class ListBench : public window::AppFrame {
 public:
  ListBench(const window::CreationContext& context, std::unique_ptr<app::App> app, std::size_t count, bool alone)
      : count_(count), alone_(alone) {
    app_ = app.get();
    if (alone) {
      own_ = std::move(app);
    } else {
      frame_ = std::make_unique<mainwin::MainFrame>(std::move(app), context.ui, nullptr);
    }
  }
  void before_frame() override {
    if (frame_) {
      frame_->before_frame();
      return;
    }
    if (!painter_) {
      const float size = theme::current_theme().sizes[theme::Size::font_ui];
      fonts::install_fonts("en", false, size, theme::current_theme().sizes[theme::Size::font_ui_bold]);
      shaper_ = std::make_unique<fonts::TextShaper>(fonts::Family::ui, std::round(size));
      painter_ = std::make_unique<text::TextPainter>(*shaper_);
    }
  }
  // The list over the whole window.
  void draw_alone() {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("main", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    list::download_list(*app_, state_, *painter_, {0, 0, io.DisplaySize.x, io.DisplaySize.y}, 1, false, chosen_);
    ImGui::End();
  }
  bool close_requested() override { return true; }
  void logic_step() override {}
  bool tick() override { return true; }
  void ui_update() override {
    const auto now = Clock::now();
    if (last_ && frames_ > kSettle) phase_lists(frames_).gap.push_back(ms(now - *last_));
    if (last_ && frames_ > 10 && frames_ <= kSettle) idle_.gap.push_back(ms(now - *last_));
    last_ = now;
    ++frames_;
    if (frames_ > kSettle && frames_ <= kSettle + kScrollFrames && count_ > 0) {
      // A page further down each frame, round to the top at the end.
      app_->scroll_to_row = (static_cast<std::size_t>(frames_ - kSettle) * 23) % count_;
    } else if (frames_ > kSettle + kScrollFrames && frames_ <= kSettle + kScrollFrames + kSortFrames) {
      static constexpr std::uint64_t kColumns[] = {0, 2, 8, 7};
      const int k = frames_ - kSettle - kScrollFrames;
      if (!app_->columns) app_->columns = store::Layout{};
      app_->columns->sort = std::pair<std::uint64_t, bool>(kColumns[k % 4], k % 2 == 0);
    } else if (frames_ > kSettle + kScrollFrames + kSortFrames) {
      const int k = frames_ - kSettle - kScrollFrames - kSortFrames;
      run_some(k);
      // Transfer rate descending, time left ascending, status (progress) descending.
      static constexpr std::pair<std::uint64_t, bool> kLive[] = {{5, false}, {4, true}, {3, false}};
      if (!app_->columns) app_->columns = store::Layout{};
      app_->columns->sort = kLive[(k - 1) * 3 / kLiveFrames];
    }
    const auto begin = Clock::now();
    if (frame_) frame_->ui_update();
    else draw_alone();
    const double took = ms(Clock::now() - begin);
    if (frames_ > kSettle) phase_lists(frames_).ui.push_back(took);
    // The settling frames after the first ten: the window idle, nothing in the list changing.
    if (frames_ > 10 && frames_ <= kSettle) idle_.ui.push_back(took);
    if (frames_ >= kSettle + kScrollFrames + kSortFrames + kLiveFrames) {
      report();
      // The stand-in jobs have no worker behind them: the App's shutdown must not wait for one.
      for (app::ListEntry& e : app_->items) e.job.reset();
      window::request_close();
    } else {
      window::repaint_after(std::chrono::milliseconds(0));
    }
  }

 private:
  static double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
  struct Times {
    std::vector<double> ui, gap;
  };
  Times& phase_lists(int frame) {
    if (frame <= kSettle + kScrollFrames) return scroll_;
    return frame <= kSettle + kScrollFrames + kSortFrames ? sort_ : live_;
  }
  // Frame `k` of the running phase: every tenth download runs (made so in the first frame), each
  // with new bytes and a new speed.
  void run_some(int k) {
    for (std::size_t i = 0; i < app_->items.size(); i += 10) {
      app::ListEntry& e = app_->items[i];
      if (k == 1) {
        e.item.status = store::DownloadStatus::downloading;
        e.item.downloaded = 0;
        e.job = app::JobSlot{};
      }
      const std::uint64_t size = *e.item.size;
      const std::uint64_t step = 1 + (i * 2654435761ULL + static_cast<std::uint64_t>(k) * 40503ULL) % 50'000;
      e.item.downloaded = std::min(size - 1, e.item.downloaded + step);
      e.job->speed = static_cast<double>(step) * 20.0;
    }
  }
  void report() {
    const auto line = [&](const char* what, const std::vector<double>& ui, const std::vector<double>& gap) {
      const Spread u = spread(ui), g = spread(gap);
      std::printf("%7zu downloads, %-11s %-9s UI update %6.2f / %6.2f / %6.2f ms   frame to frame %6.2f / %6.2f / %6.2f ms\n",
                  count_, alone_ ? "list alone" : "main window", what, u.median, u.p95, u.worst, g.median, g.p95, g.worst);
    };
    line("idle", idle_.ui, idle_.gap);
    line("scrolling", scroll_.ui, scroll_.gap);
    line("sorting", sort_.ui, sort_.gap);
    line("running", live_.ui, live_.gap);
    std::printf("%7zu downloads, resident memory %.1f MiB after the frames\n", count_, resident_mib());
    std::fflush(stdout);
  }

  std::size_t count_;
  bool alone_;
  app::App* app_ = nullptr;
  std::unique_ptr<app::App> own_;
  std::unique_ptr<mainwin::MainFrame> frame_;
  std::unique_ptr<fonts::TextShaper> shaper_;
  std::unique_ptr<text::TextPainter> painter_;
  Times idle_, scroll_, sort_, live_;
  list::ListState state_;
  app::ChosenAction chosen_;
  int frames_ = 0;
  std::optional<Clock::time_point> last_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(static_cast<std::size_t>(std::strtoull(argv[i], nullptr, 10)));
  if (counts.empty()) counts = {0, 10'000, 100'000};
  std::printf("(median / 95th percentile / worst)\n");
  for (const std::size_t count : counts) {
   for (const bool alone : {false, true}) {
    std::unique_ptr<app::App> app = make_app(count);
    std::printf("%7zu downloads, resident memory %.1f MiB with the list loaded\n", count, resident_mib());
    const int ran = bench::run_bench_window([&](const window::CreationContext& context) -> std::unique_ptr<window::AppFrame> {
      return std::make_unique<ListBench>(context, std::move(app), count, alone);
    });
    if (ran != 0) return ran;
   }
  }
  return 0;
}
