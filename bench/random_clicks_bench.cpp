// Random input over the real program, as a hand gives it: held clicks, double clicks, right
// clicks, Escapes and keys over the main window and the windows they open (dialogs, menus), in
// seeded sequences, each on a fresh program with a list of finished and stopped downloads, on a
// private Xvfb with openbox. After each sequence: the program still runs, still answers (its main
// window draws again for a move of the pointer), and sleeps (its share of a core over the 5 s that
// follow 5 s without input, goal under 1 %); and whether it logged a frame drawn for nothing.
//
//   bench/random_clicks.sh [seed, default 1] [sequences, default 10] [steps, default 200] [first, default 1]
//
// `first` runs the sequences from that one on (one sequence of a seed again: seed 1 1 200 3);
// ZD_BENCH_SHOTS names a folder for a screenshot and the program's log of a sequence that failed.
// The menu bar is left out (its Exit would end the run); the program's exit otherwise is a failure.
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "testing/child_process.h"
#include "testing/hand.h"
#include "testing/list_file.h"
#include "testing/openbox.h"
#include "testing/program_window.h"
#include "testing/temp_folder.h"
#include "testing/ui_driver.h"
#include "testing/window_test.h"
#include "testing/xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::json;
using fixture::UiWindow;
using widgets::NodeRole;

// The processor time (user and system, in clock ticks) a process used so far; -1 when it is gone.
long long ticks_of(pid_t pid) {
  std::ifstream in(fmt::format("/proc/{}/stat", pid));
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::vector<std::string> fields;
  std::string field;
  for (char c : text.substr(close + 2)) {
    if (c == ' ') {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  // After the name: state is field 3 of the file, utime 14 and stime 15.
  if (fields.size() < 13) return -1;
  return std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str());
}

Json list_items(const fs::path& home) {
  Json items = Json::array();
  for (int i = 1; i <= 8; ++i) {
    items.push_back(fixture::stored_download({.id = std::uint64_t(i),
                                              .url = fmt::format("http://127.0.0.1:9/{}", i),
                                              .dest = home / "Downloads" / fmt::format("file{}.bin", i),
                                              .size = 1000,
                                              .downloaded = i % 2 ? 1000 : 0,
                                              .status = i % 2 ? "Complete" : "Stopped"}));
  }
  return items;
}

struct Outcome {
  bool running = false, answering = false, idle_logged = false;
  double idle_share = -1;  // of a core
  int windows_seen = 0;
};

Outcome run_sequence(const std::string& program, unsigned seed, int steps) {
  fixture::TempFolder folder("random-clicks");
  const fs::path data = folder.path() / "data", home = folder.path() / "home";
  fs::create_directories(data);
  fs::create_directories(home / "Downloads");
  fixture::write_list_file(data, list_items(home));
  fixture::ProgramWindow p;
  Outcome out;
  if (const auto failed = p.start({.program = program, .data = data, .home = home, .env = {"VORQ_DATA_DIR=" + data.string()}})) {
    std::fprintf(stderr, "the program did not start: %s\n", failed->c_str());
    return out;
  }
  const auto main = p.wait_for_window(fixture::kMainTitle);
  if (!main) return out;
  fixture::UiDriver& driver = p.driver();
  (void)driver.wait_for_node(*main, NodeRole::list_option, "file8.bin");
  fixture::Hand hand;
  std::mt19937 rng(seed);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  std::vector<std::uint64_t> seen;
  for (int step = 0; step < steps && p.running(); ++step) {
    const std::vector<UiWindow> all = driver.windows();
    std::vector<UiWindow> others;
    UiWindow target = *main;
    for (const UiWindow& w : all) {
      if (w.key == main->key) target = w;
      else if (w.width > 0 && w.height > 0) others.push_back(w);
      if (std::find(seen.begin(), seen.end(), w.key) == seen.end()) seen.push_back(w.key);
    }
    // Mostly the newest window the input opened, else the main window below the menu bar.
    int top = 0;
    if (!others.empty() && pick(10) < 6) {
      target = others.back();
    } else {
      for (const auto& n : driver.nodes(target))
        if (n.role == NodeRole::menubar_item) top = std::max(top, int(n.rect.y + n.rect.height));
    }
    const int x = target.x + 4 + pick(std::max(1, target.width - 8));
    const int y = target.y + top + 4 + pick(std::max(1, target.height - top - 8));
    const int what = pick(100);
    if (what < 35) {
      hand.click(x, y, std::chrono::milliseconds(60 + pick(91)));
    } else if (what < 55) {
      hand.double_click(x, y);
    } else if (what < 70) {
      hand.click(x, y, std::chrono::milliseconds(60 + pick(91)), 3);
    } else if (what < 85) {
      hand.key("Escape");
    } else {
      static const char* const kKeys[] = {"Tab", "Shift+Tab", "Return", "Down", "Up", "space", "Right", "Left"};
      hand.key(kKeys[pick(8)]);
    }
  }
  out.windows_seen = static_cast<int>(seen.size());
  out.running = p.running() && ticks_of(p.pid()) >= 0;
  if (!out.running) return out;
  // Answers: a window of the program draws again for a move of the pointer over it (the main
  // window may lie under a dialog).
  const auto frames_of = [&](std::uint64_t key) -> std::uint64_t {
    for (const UiWindow& w : driver.windows())
      if (w.key == key) return w.frames;
    return 0;
  };
  // Another program's window over them (the file picker of Add Torrent) takes the moves: Escape
  // closes it, and the check is made again.
  for (int attempt = 0; attempt < 3 && !out.answering; ++attempt) {
    if (attempt > 0) hand.key("Escape");
    for (const UiWindow& w : driver.windows()) {
      if (out.answering || w.width <= 0 || w.height <= 0) continue;
      const std::uint64_t before = frames_of(w.key);
      hand.move_to(w.x + w.width / 2, w.y + w.height / 2);
      hand.move_to(w.x + w.width / 2 + 30, w.y + w.height / 2 + 15);
      out.answering = fixture::wait_until([&] { return frames_of(w.key) > before; }, 5s);
    }
  }
  if (!out.answering) {
    for (const UiWindow& w : driver.windows()) {
      std::fprintf(stderr, "  window \"%s\" kind %d at %d,%d %dx%d, %llu frames, %s\n", w.title.c_str(), int(w.kind), w.x,
                   w.y, w.width, w.height, static_cast<unsigned long long>(w.frames), w.active ? "active" : "inactive");
    }
    if (const char* shots = std::getenv("ZD_BENCH_SHOTS")) {
      const fs::path png = fs::path(shots) / fmt::format("random-clicks-{}.png", seed);
      (void)fixture::run_child({"/usr/bin/import", "-window", "root", png.string()}, folder.path() / "import.log", "");
      fs::copy_file(data / "program.log", fs::path(shots) / fmt::format("random-clicks-{}.log", seed),
                    fs::copy_options::overwrite_existing);
    }
  }
  // Idle: 5 s after the last input, over the next 5 s.
  std::this_thread::sleep_for(5s);
  const long long from = ticks_of(p.pid());
  std::this_thread::sleep_for(5s);
  const long long to = ticks_of(p.pid());
  if (from >= 0 && to >= 0) out.idle_share = double(to - from) / double(sysconf(_SC_CLK_TCK)) / 5.0;
  out.idle_logged = p.log().find("a frame was drawn with no input") != std::string::npos;
  p.stop();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned seed = argc > 1 ? unsigned(std::strtoul(argv[1], nullptr, 10)) : 1;
  const int sequences = argc > 2 ? std::atoi(argv[2]) : 10;
  const int steps = argc > 3 ? std::atoi(argv[3]) : 200;
  // The first sequence's number, to run one sequence of a seed again.
  const int first = argc > 4 ? std::atoi(argv[4]) : 1;
  const char* program = std::getenv("ZD_PROGRAM");
  if (program == nullptr) {
    std::fprintf(stderr, "ZD_PROGRAM names the program to run\n");
    return 2;
  }
  fixture::Xvfb xvfb("1280x800x24");
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  fixture::Openbox openbox;
  int failed = 0;
  std::printf("seed %u, %d sequences of %d inputs\n", seed, sequences, steps);
  for (int i = first - 1; i < first - 1 + sequences; ++i) {
    const auto began = std::chrono::steady_clock::now();
    const Outcome o = run_sequence(program, seed * 1000 + unsigned(i), steps);
    const bool ok = o.running && o.answering && o.idle_share >= 0 && o.idle_share < 0.01 && !o.idle_logged;
    failed += ok ? 0 : 1;
    std::printf("sequence %2d: %s  running %s, answering %s, idle %.2f %% of a core, %d windows, frame for nothing %s, %.0f s\n",
                i + 1, ok ? "ok  " : "FAIL", o.running ? "yes" : "no", o.answering ? "yes" : "no", o.idle_share * 100,
                o.windows_seen, o.idle_logged ? "logged" : "never",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    std::fflush(stdout);
  }
  std::printf("%d of %d sequences failed\n", failed, sequences);
  return failed == 0 ? 0 : 1;
}
