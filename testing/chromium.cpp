#include "testing/chromium.h"

#include <fmt/format.h>

#include <stdexcept>
#include <thread>

#include "testing/child_process.h"

namespace fixture {
namespace {

using namespace std::chrono_literals;

constexpr const char* kProgram = "/usr/bin/chromium";

template <class F>
bool wait_until(F done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

}  // namespace

std::string xdotool(const std::string& display, const std::vector<std::string>& args) {
  static int counter = 0;
  const auto out = std::filesystem::temp_directory_path() / fmt::format("xdotool-{}-{}.out", ::getpid(), ++counter);
  std::vector<std::string> command{"/usr/bin/env", "DISPLAY=" + display, "/usr/bin/xdotool"};
  command.insert(command.end(), args.begin(), args.end());
  run_child(command, out, "");
  std::string text = read_text_file(out);
  std::filesystem::remove(out);
  return text;
}

bool press_and_drag(const std::string& display, int from_x, int from_y, int to_x, int to_y,
                    const std::function<bool()>& started) {
  // The page learns of the pointer over the link from its motion; a press it has not seen come
  // there starts no drag, and nothing tells when it has seen it. On a loaded machine the page may
  // not have taken the press yet: the button is let go and the drag tried again (three times).
  bool began = false;
  for (int attempt = 0; attempt < 3 && !began; ++attempt) {
    if (attempt > 0) xdotool(display, {"mouseup", "1"});
    xdotool(display, {"mousemove", std::to_string(from_x - 5), std::to_string(from_y - 5)});
    xdotool(display, {"mousemove", std::to_string(from_x), std::to_string(from_y)});
    std::this_thread::sleep_for(500ms);
    xdotool(display, {"mousedown", "1"});
    // Back and forth by a few pixels, each step a motion event of its own, until the drag began.
    const auto end = std::chrono::steady_clock::now() + 8s;
    for (int i = 1; !(began = started()); ++i) {
      if (std::chrono::steady_clock::now() > end) break;
      const int step = 4 + (i % 8);
      xdotool(display, {"mousemove", std::to_string(from_x + step), std::to_string(from_y + step / 2)});
      std::this_thread::sleep_for(30ms);
    }
  }
  if (!began) return false;
  for (int i = 1; i <= 8; ++i) {
    const int x = from_x + (to_x - from_x) * i / 8;
    const int y = from_y + (to_y - from_y) * i / 8;
    xdotool(display, {"mousemove", std::to_string(x), std::to_string(y)});
    std::this_thread::sleep_for(30ms);
  }
  return true;
}

bool Chromium::available() { return std::filesystem::exists(kProgram); }

Chromium::Chromium(const std::string& display, const std::string& page, ScreenRect place)
    : folder_("chromium"), display_(display), window_(place) {
  const auto profile = folder_.path() / "profile";
  std::filesystem::create_directories(profile);
  pid_ = spawn_child({"/usr/bin/env", "DISPLAY=" + display, "HOME=" + folder_.path().string(), kProgram,
                      "--no-sandbox", "--disable-background-networking", "--no-first-run", "--no-default-browser-check",
                      "--disable-gpu", "--password-store=basic", "--disable-features=Translate,MediaRouter",
                      "--user-data-dir=" + profile.string(), "--remote-debugging-port=0",
                      fmt::format("--window-position={},{}", place.x, place.y),
                      fmt::format("--window-size={},{}", place.width, place.height), page},
                     folder_.path() / "chromium.log", "", true);
  const auto port_file = profile / "DevToolsActivePort";
  if (!wait_until([&] { return !read_text_file(port_file).empty(); }, 60s)) {
    throw std::runtime_error("chromium did not start: " + read_text_file(folder_.path() / "chromium.log"));
  }
  port_ = std::stoi(read_text_file(port_file));
  if (!wait_for_page(page, 60s)) throw std::runtime_error("chromium did not show " + page);
}

Chromium::~Chromium() { stop_child(pid_, 5s, true); }

std::vector<std::string> Chromium::page_addresses() {
  const auto out = folder_.path() / "pages.json";
  run_child({"/usr/bin/curl", "-s", "--max-time", "5", fmt::format("http://127.0.0.1:{}/json/list", port_)}, out, "");
  // The answer lists each page's "url"; no JSON reader is needed for that.
  const std::string text = read_text_file(out);
  std::vector<std::string> addresses;
  const std::string key = "\"url\": \"";
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
    at += key.size();
    const std::size_t end = text.find('"', at);
    if (end == std::string::npos) break;
    addresses.push_back(text.substr(at, end - at));
  }
  return addresses;
}

bool Chromium::wait_for_page(const std::string& address, std::chrono::milliseconds limit) {
  return wait_until(
      [&] {
        for (const auto& a : page_addresses()) {
          if (a == address) return true;
        }
        return false;
      },
      limit);
}

}  // namespace fixture
