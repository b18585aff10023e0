// An idle main window's processor use: the window draws a little, settles, and then nothing happens
// for a few seconds; the process's processor time over that span (every thread, the renderer's
// among them) is printed as a share of one core, with the frames drawn meanwhile. Run it on an X
// display (xvfb-run -a build/ui/zd_idle_window_bench [seconds]).
#include <imgui.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"

namespace {

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class IdleApp : public window::AppFrame {
 public:
  explicit IdleApp(double seconds) : seconds_(seconds) {}
  ~IdleApp() override {
    if (timer_.joinable()) timer_.join();
  }
  void logic_step() override {}
  void ui_update() override {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("idle", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::TextUnformatted("Downloads");
    ImGui::End();
    ++frames_;
    if (frames_ < 20) {
      window::repaint_after(std::chrono::milliseconds(10));  // settling: fonts, first frames
    } else if (frames_ == 20) {
      cpu_ = cpu_seconds();
      start_ = std::chrono::steady_clock::now();
      idle_frames_from_ = frames_;
      timer_ = std::thread([this] {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds_));
        over_ = true;
        window::wake_ui();
      });
    }
    if (over_ && !reported_) {
      reported_ = true;
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
      std::printf("idle %.1f s: %.2f %% of a core, %d frames drawn (the wake-up's included)\n", wall,
                  100.0 * (cpu_seconds() - cpu_) / wall, frames_ - idle_frames_from_);
      window::request_close();
    }
  }

 private:
  double seconds_;
  int frames_ = 0, idle_frames_from_ = 0;
  double cpu_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::thread timer_;
  std::atomic<bool> over_{false};
  bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  window::MainWindowInputs in;
  in.version = "bench";
  in.on_monitor = [](window::Point) { return true; };
  const auto ran = window::run_window(window::main_window_options(in), renderer::kOpenGl, {},
                                      [&](const window::CreationContext&)
                                          -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
                                        return std::make_unique<IdleApp>(seconds);
                                      });
  if (!ran) {
    std::fprintf(stderr, "no window: %s\n", ran.error().text.c_str());
    return 1;
  }
  return 0;
}
