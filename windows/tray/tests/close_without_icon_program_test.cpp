// "Keep running when closing the window" where no notification area can show the icon (a desktop
// without a panel): the close minimises the window under the window manager and the download goes
// on; an exit asked for afterwards still ends the program.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/program_test.h"
#include "testing/program_window.h"
#include "testing/window_test.h"
#include "ui/tests/wm_close_message.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class CloseWithoutIcon : public fixture::FramedProgramTest {
 protected:
  CloseWithoutIcon() : FramedProgramTest("close-without-icon", ZD_PROGRAM) {}

  // The ICCCM state the window manager gave the window: 1 normal, 3 iconic (minimised).
  static std::optional<long> wm_state(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return std::nullopt;
    const Atom state = XInternAtom(display, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<long> found;
    if (XGetWindowProperty(display, window, state, 0, 2, False, state, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && count >= 1 && format == 32)
      found = reinterpret_cast<long*>(data)[0];
    if (data != nullptr) XFree(data);
    XCloseDisplay(display);
    return found;
  }
};

TEST_F(CloseWithoutIcon, KeepRunningMinimisesAndTheDownloadGoesOn) {
  constexpr std::uint64_t kSize = 1'500'000;
  fixture::NginxServer nginx({.server_extra = "location /slow/ { limit_rate 50k; }"});
  fs::create_directories(nginx.root() / "slow");
  fixture::write_pattern_file(nginx.root() / "slow" / "kept.bin", kSize);
  write_list({{"close_to_tray", true}, {"show_start_dialog", false}, {"helpers_asked", true},
              {"extension_never_ask", true}, {"clipboard_autostart", false}});
  // No VORQ_TEST_TRAY: the icon is never made, as where no notification area answers.
  const auto main = start();
  ASSERT_TRUE(main) << log();
  ASSERT_EQ(run_second({"-d", nginx.url("/slow/kept.bin")}), 0) << second_log();
  const fs::path file = home_ / "Downloads" / "kept.bin";
  const fs::path part = file.string() + ".vorq.part";
  ASSERT_TRUE(wait_until([&] { return fs::exists(part); }, 30s)) << log();

  ASSERT_TRUE(testwm::send_wm_close(main->x11_window));
  EXPECT_TRUE(wait_until([&] { return wm_state(main->x11_window) == 3L; }, 20s)) << "not minimised\n" << log();
  EXPECT_NE(log().find("close: no tray icon; minimizing to the taskbar"), std::string::npos) << log();
  EXPECT_EQ(log().find("close: quitting"), std::string::npos) << log();
  EXPECT_TRUE(wait_until([&] { return fs::exists(file) && !fs::exists(part); }, 60s)) << "the download stopped\n" << log();
  EXPECT_TRUE(fixture::file_matches_pattern(file, kSize));

  // An exit asked for is no close to keep running through.
  EXPECT_EQ(run_second({"-exit"}), 0) << second_log();
  EXPECT_EQ(program_.wait_for_exit(30s), 0) << log();
}

}  // namespace
