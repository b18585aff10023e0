// The real program with its main window on a private X server: the window found through the test
// driver's socket, a second start's hand-off downloaded from nginx into the list and read back from
// the node table, a second plain start bringing the window forward, the window manager's close and
// SIGTERM each saving the list and freeing the lock, a crash leaving crash.log, the zoom scaling
// what the window draws, and screenshots of the list in nine UI languages (kept as artefacts).
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ipc/instance_lock.h"
#include "testing/framed.h"
#include "testing/child_process.h"
#include "testing/hand.h"
#include "testing/list_file.h"
#include "testing/nginx.h"
#include "testing/openbox.h"
#include "testing/pattern.h"
#include "testing/xvfb.h"
#include "testing/ui_driver.h"
#include "testing/window_test.h"
#include "ui/tests/wm_close_message.h"
#include "ui/tests/x_window_test.h"

namespace {

using namespace fixture::ui_names;
using Json = nlohmann::json;

constexpr const char* kTitle = "Zaro Download 0.5.2";

using fixture::wait_until;

// One list entry as the list file stores it.
Json stored_item(std::uint64_t id, const std::string& name, const fs::path& folder, std::int64_t size,
                 std::int64_t downloaded, const char* status) {
  return fixture::stored_download({.id = id,
                                   .url = fmt::format("http://127.0.0.1:9/{}", id),
                                   .dest = folder / name,
                                   .size = size,
                                   .downloaded = downloaded,
                                   .status = status});
}

class MainWindowProgram : public zdtest::XWindowTest<> {
 protected:
  // On the screen: a window moved off it can't be captured, and is not given the focus.
  MainWindowProgram() : XWindowTest("main-window-program", false) {}

  void SetUp() override {
    XWindowTest::SetUp();
    if (IsSkipped()) return;
    home_ = dir_ / "home";
    fs::create_directories(home_);
  }
  void TearDown() override {
    fixture::stop_child(pid_, 10s);
    XWindowTest::TearDown();
  }

  // The environment every start of the program gets, and `extra` after it.
  std::vector<std::string> command(const std::vector<std::string>& extra_env, const std::vector<std::string>& args) {
    std::vector<std::string> c{"/usr/bin/env", "HOME=" + home_.string(),
                               "XDG_CONFIG_HOME=" + (home_ / ".config").string(), "VORQ_TEST_DRIVER=1"};
    c.insert(c.end(), extra_env.begin(), extra_env.end());
    c.push_back(ZD_PROGRAM);
    c.insert(c.end(), args.begin(), args.end());
    return c;
  }

  // The first start: the window, its test driver and the App.
  UiWindow open(const std::vector<std::string>& extra_env = {}, const std::vector<std::string>& args = {}) {
    pid_ = fixture::spawn_child(command(extra_env, args), dir_ / "program.log", "");
    auto connected = UiDriver::connect(dir_ / "test-driver.sock");
    if (!connected) {
      ADD_FAILURE() << connected.error() << "\n" << log();
      return {};
    }
    driver_.emplace(std::move(*connected));
    const auto window = driver_->wait_for_window(kTitle);
    if (!window) ADD_FAILURE() << "no window titled " << kTitle << "\n" << log();
    return window.value_or(UiWindow{});
  }

  // A later start, run to its end: its exit status.
  int start_again(const std::vector<std::string>& args, const std::vector<std::string>& extra_env = {}) {
    return fixture::run_child(command(extra_env, args), dir_ / "second.log", "");
  }

  // The first start's exit status once it ended; nullopt when it still ran after `limit`.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit = 20s) {
    int status = 0;
    const bool ended = wait_until([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
    if (!ended) return std::nullopt;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string log() { return fixture::read_text_file(dir_ / "program.log"); }

  // The main window's X11 id, as the window manager knows it.
  unsigned long x11_window() {
    const std::string title = std::string("^") + kTitle + "$";
    const std::string found = run_tool({"/usr/bin/xdotool", "search", "--sync", "--name", title});
    return std::strtoul(found.c_str(), nullptr, 10);
  }

  Json saved_list() { return Json::parse(fixture::read_text_file(dir_ / "downloads.json"), nullptr, false); }

  void write_list(const Json& items, const Json& settings) {
    Json list{{"version", 3}, {"next_id", items.size() + 1}, {"items", items}, {"settings", settings}};
    fixture::write_text_file(dir_ / "downloads.json", list.dump());
  }

  // Hand-offs go straight into the list: the file-information dialog comes later.
  void write_plain_settings() {
    write_list(Json::array(), Json{{"language_asked", true}, {"show_start_dialog", false}});
  }

  std::optional<UiNode> row(const UiWindow& window, const std::string& name,
                            const std::function<bool(const UiNode&)>& holds = {}) {
    return driver_->wait_for_node(window, NodeRole::list_option, name, holds);
  }

  fs::path home_;
  pid_t pid_ = -1;
  std::optional<UiDriver> driver_;
};

TEST_F(MainWindowProgram, ASecondStartsAddressIsDownloadedIntoTheList) {
  const fs::path access_log = dir_ / "access.log";
  fixture::NginxServer nginx({.server_extra = "access_log " + access_log.string() + ";"});
  constexpr std::uint64_t kSize = 300'000;
  fixture::write_pattern_file(nginx.root() / "report.bin", kSize);
  write_plain_settings();
  const UiWindow window = open();
  ASSERT_TRUE(driver_->wait_for_node(window, NodeRole::table, "Downloads")) << log();
  EXPECT_FALSE(driver_->find_node(window, NodeRole::list_option, "report.bin"));

  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(start_again({"-d", nginx.url("/report.bin")}), 0) << fixture::read_text_file(dir_ / "second.log");
  EXPECT_LT(std::chrono::steady_clock::now() - before, 10s) << "the second start handed off and ended";

  // All bytes in shows 100.00% a step before the download is marked complete: wait for the mark.
  const auto done =
      row(window, "report.bin", [](const UiNode& n) { return n.value.find("Complete") != std::string::npos; });
  ASSERT_TRUE(done) << "the row of the download, finished\n" << log();
  EXPECT_GT(done->rect.height, 0);

  std::optional<fs::path> file;
  for (const auto& entry : fs::recursive_directory_iterator(home_ / "Downloads"))
    if (entry.path().filename() == "report.bin") file = entry.path();
  ASSERT_TRUE(file) << "report.bin under " << (home_ / "Downloads");
  EXPECT_TRUE(fixture::file_matches_pattern(*file, kSize));
  EXPECT_NE(fixture::read_text_file(access_log).find("GET /report.bin"), std::string::npos)
      << fixture::read_text_file(access_log);
}

// The first start's own address goes the way of a later start's hand-off.
TEST_F(MainWindowProgram, TheFirstStartsOwnAddressReachesItsList) {
  write_plain_settings();
  const UiWindow window = open({}, {"-d", "http://127.0.0.1:9/own.bin"});
  EXPECT_TRUE(row(window, "own.bin")) << log();
}

// A phone reaches the windowed program as it reaches the windowless one: paired with the code the
// program gives, its link lands in the window's list. The remote control answers on the port the
// settings name, with the program's own certificate.
TEST_F(MainWindowProgram, APairedPhoneAddsALinkToTheWindowsList) {
  const std::uint16_t port = fixture::free_loopback_port();
  write_list(Json::array(), Json{{"language_asked", true},
                                 {"show_start_dialog", false},
                                 {"automation_api", true},
                                 {"remote_on", true},
                                 {"remote_listen", "127.0.0.1"},
                                 {"remote_port", port}});
  const UiWindow window = open();
  ASSERT_TRUE(driver_->wait_for_node(window, NodeRole::table, "Downloads")) << log();

  ASSERT_EQ(start_again({"--cli", "--json", "pair"}), 0) << fixture::read_text_file(dir_ / "second.log");
  const Json pairing = Json::parse(fixture::read_text_file(dir_ / "second.log"), nullptr, false);
  ASSERT_TRUE(pairing.contains("code")) << pairing.dump();
  const fs::path pem = dir_ / "cert.pem";
  ASSERT_EQ(fixture::run_child({"/usr/bin/openssl", "x509", "-inform", "DER", "-in", (dir_ / "remote" / "cert.der").string(),
                                "-out", pem.string()},
                               dir_ / "openssl.log", ""),
            0)
      << fixture::read_text_file(dir_ / "openssl.log");
  const auto curl = [&](const std::string& path, const std::vector<std::string>& more) {
    std::vector<std::string> args{"/usr/bin/curl", "-s", "-S", "--max-time", "10", "--noproxy", "*", "--cacert", pem.string()};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(fmt::format("https://127.0.0.1:{}{}", port, path));
    (void)fixture::run_child(args, dir_ / "curl.log", "");
    return Json::parse(fixture::read_text_file(dir_ / "curl.log"), nullptr, false);
  };
  const Json paired = curl("/api/pair", {"-H", "Content-Type: application/json", "--data",
                                         Json{{"code", pairing["code"]}, {"name", "Phone"}}.dump()});
  ASSERT_TRUE(paired.contains("token")) << paired.dump() << "\n" << log();
  const Json added = curl("/api/add", {"-H", "Authorization: Bearer " + paired["token"].get<std::string>(), "-H",
                                       "Content-Type: application/json", "--data",
                                       Json{{"url", "http://127.0.0.1:9/from-phone.bin"}, {"start", false}}.dump()});
  EXPECT_FALSE(added.contains("error")) << added.dump();
  EXPECT_TRUE(row(window, "from-phone.bin")) << added.dump() << "\n" << log();
}

// The window opens where and as large as it was left, and a new size is kept for the next start.
TEST_F(MainWindowProgram, TheWindowKeepsItsPlaceAndSize) {
  write_list(Json::array(), Json{{"language_asked", true}, {"window", {40, 30, 700, 400}}});
  (void)open();
  const std::string id = std::to_string(x11_window());
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const auto size_is = [&](int width, int height) {
    XWindowAttributes a{};
    return XGetWindowAttributes(display, std::stoul(id), &a) && a.width == width && a.height == height;
  };
  EXPECT_TRUE(wait_until([&] { return size_is(700, 400); }, 5s));
  run_tool({"/usr/bin/xdotool", "windowsize", id, "800", "450"});
  ASSERT_TRUE(wait_until([&] { return size_is(800, 450); }, 5s));
  XCloseDisplay(display);
  // A frame notes the size and the list is saved within a second or two.
  const auto saved_width = [&] {
    const Json list = saved_list();
    if (list.is_discarded()) return Json();
    const Json window = list["settings"].value("window", Json());
    return window.is_array() && window.size() == 4 ? window[2] : Json();
  };
  EXPECT_TRUE(wait_until([&] { return saved_width() == Json(800); }, 10s)) << saved_list().dump();
  ::kill(pid_, SIGTERM);
  ASSERT_EQ(wait_for_exit(), 0) << log();
  EXPECT_EQ(saved_list()["settings"]["window"], Json({40, 30, 800, 450})) << saved_list()["settings"].dump();
}

// The window opens before the list is loaded, on the settings at the list file's end; a file whose
// items do not read is set aside and its backup loaded, and the window takes the backup's size.
TEST_F(MainWindowProgram, AListWhoseItemsDoNotReadOpensTheWindowAsItsBackupSays) {
  write_list(Json::array({Json{{"id", "one"}}}), Json{{"language_asked", true}, {"window", {40, 30, 700, 400}}});
  const Json backup{{"version", 3}, {"next_id", 1}, {"items", Json::array()},
                    {"settings", Json{{"language_asked", true}, {"window", {60, 50, 640, 360}}}}};
  fixture::write_text_file(dir_ / "downloads.json.bak", backup.dump());
  (void)open();
  const unsigned long id = x11_window();
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const auto size_is = [&](int width, int height) {
    XWindowAttributes a{};
    return XGetWindowAttributes(display, id, &a) && a.width == width && a.height == height;
  };
  EXPECT_TRUE(wait_until([&] { return size_is(640, 360); }, 5s));
  XCloseDisplay(display);
  ::kill(pid_, SIGTERM);
  ASSERT_EQ(wait_for_exit(), 0) << log();
  EXPECT_EQ(saved_list()["settings"]["window"], Json({60, 50, 640, 360})) << saved_list()["settings"].dump();
}

TEST_F(MainWindowProgram, ASecondPlainStartBringsTheWindowForward) {
  (void)open();
  const Window ours = x11_window();
  ASSERT_NE(ours, 0u) << log();
  // Another window on top of it, with the keyboard focus.
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window root = DefaultRootWindow(display);
  const Window other = XCreateSimpleWindow(display, root, 0, 0, 1200, 700, 0, 0, 0);
  XMapRaised(display, other);
  XSync(display, False);
  ASSERT_TRUE(wait_until(
      [&] {
        XWindowAttributes a{};
        return XGetWindowAttributes(display, other, &a) && a.map_state == IsViewable;
      },
      5s));
  XSetInputFocus(display, other, RevertToParent, CurrentTime);
  XSync(display, False);

  // Bottom to top: where each of the two windows is among the screen's windows.
  const auto stacked_above_other = [&] {
    Window root_out = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root_out, &parent, &children, &count)) return false;
    std::optional<unsigned> mine, theirs;
    for (unsigned i = 0; i < count; ++i) {
      if (children[i] == ours) mine = i;
      if (children[i] == other) theirs = i;
    }
    XFree(children);
    return mine && theirs && *mine > *theirs;
  };
  const auto focused = [&] {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus == ours;
  };
  EXPECT_FALSE(stacked_above_other());
  EXPECT_FALSE(focused());

  EXPECT_EQ(start_again({}), 0) << fixture::read_text_file(dir_ / "second.log");
  EXPECT_TRUE(wait_until(stacked_above_other, 10s)) << "raised above the other window";
  EXPECT_TRUE(wait_until(focused, 10s)) << "given the keyboard focus";
  XDestroyWindow(display, other);
  XCloseDisplay(display);
}

// Started with the user's session the window stays hidden; the next start shows it.
TEST_F(MainWindowProgram, AStartWithTheSessionIsHiddenUntilTheNextStart) {
  (void)open({}, {"-startup"});
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window ours = x11_window();
  ASSERT_NE(ours, 0u) << log();
  const auto viewable = [&] {
    XWindowAttributes a{};
    return XGetWindowAttributes(display, ours, &a) && a.map_state == IsViewable;
  };
  EXPECT_FALSE(viewable());
  EXPECT_NE(log().find("started with the session: hidden"), std::string::npos) << log();
  EXPECT_EQ(start_again({}), 0) << fixture::read_text_file(dir_ / "second.log");
  EXPECT_TRUE(wait_until(viewable, 10s)) << log();
  XCloseDisplay(display);
}

// With the handler setting on, a run makes this program the default of magnet links and .torrent
// files again (another program may have taken them meanwhile); with it off nothing is written.
TEST_F(MainWindowProgram, TheTorrentHandlerSettingIsAppliedOnceARun) {
  const fs::path data_home = home_ / ".local" / "share";
  const auto default_of = [&](const std::string& type) {
    const fs::path out = dir_ / "xdg-mime.txt";
    fixture::run_child({"/usr/bin/env", "HOME=" + home_.string(), "XDG_DATA_HOME=" + data_home.string(),
                        "XDG_CONFIG_HOME=" + (home_ / ".config").string(), "xdg-mime", "query", "default", type},
                       out, "");
    return fixture::read_text_file(out);
  };
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    write_list(Json::array(), Json{{"language_asked", true}, {"show_start_dialog", false}, {"torrent_associations", on}});
    const UiWindow window = open({"XDG_DATA_HOME=" + data_home.string()});
    if (on) {
      EXPECT_TRUE(wait_until([&] { return default_of("x-scheme-handler/magnet").starts_with("zarodownload.desktop"); },
                             30s))
          << default_of("x-scheme-handler/magnet") << log();
      EXPECT_TRUE(default_of("application/x-bittorrent").starts_with("zarodownload.desktop"));
    } else {
      // The window stands and its first frames ran the once-a-run step.
      ASSERT_TRUE(driver_->wait_for_node(window, NodeRole::table, "Downloads")) << log();
      EXPECT_FALSE(fs::exists(data_home / "applications" / "zarodownload.desktop"));
    }
    ::kill(pid_, SIGTERM);
    ASSERT_EQ(wait_for_exit(), 0) << log();
    driver_.reset();
  }
}

// A theme that draws its own caption: the window is borderless, the rows start below its caption,
// and its Close ends the program like the window manager's close. (Maximise and minimise need a
// window manager: the caption's own tests run one.)
TEST_F(MainWindowProgram, AThemesOwnCaptionClosesTheWindow) {
  write_list(Json::array({stored_item(1, "captioned.bin", home_, 1000, 500, "Stopped")}),
             Json{{"language_asked", true}, {"show_start_dialog", false}});
  const UiWindow window = open({"VORQ_THEME=metro"});
  const auto maximise = driver_->wait_for_node(window, NodeRole::button, "Maximize");
  ASSERT_TRUE(maximise) << log();
  const auto first_row = row(window, "captioned.bin");
  ASSERT_TRUE(first_row);
  EXPECT_GE(first_row->rect.y, 32.0f) << "the rows start below the caption";
  EXPECT_TRUE(driver_->send_key(window, "Escape"));  // its frames put the rows on the screen
  fs::create_directories(fs::path(ZD_WINDOWS_ARTEFACTS));
  EXPECT_TRUE(driver_->screenshot(window, fs::path(ZD_WINDOWS_ARTEFACTS) / "main-window-own-caption.png"));
  const auto close = driver_->find_node(window, NodeRole::button, "Close");
  ASSERT_TRUE(close);
  ASSERT_TRUE(driver_->press(window, *close));
  EXPECT_EQ(wait_for_exit(), 0) << log();
  EXPECT_TRUE(ipc::lock_instance_in(dir_)) << "the lock is free";
  EXPECT_NE(log().find("shutdown: complete"), std::string::npos) << log();
}

// A list that can't be saved: a hand-off is refused to its sender (it would be lost in a crash), the
// App's notice opens in a window of its own, a dialog of the main window's group; its OK closes it, and
// the list is saved once its file's place is free again.
TEST_F(MainWindowProgram, ANoticeOpensInItsOwnWindowOverTheMainWindowAndOkClosesIt) {
  write_plain_settings();
  const UiWindow window = open();
  ASSERT_TRUE(driver_->wait_for_node(window, NodeRole::table, "Downloads")) << log();
  // A folder in the list file's place: the next save fails.
  fs::remove(dir_ / "downloads.json");
  fs::create_directory(dir_ / "downloads.json");
  EXPECT_EQ(start_again({"-d", "http://127.0.0.1:9/unsaved.bin"}), 1);
  EXPECT_NE(fixture::read_text_file(dir_ / "second.log").find("the download list can't be saved"), std::string::npos)
      << fixture::read_text_file(dir_ / "second.log");
  const auto notice = driver_->wait_for_window("Zaro Download");
  ASSERT_TRUE(notice) << log();
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  // A dialog of the main window's group, which the window manager keeps above the main window.
  Window parent = 0;
  if (XGetTransientForHint(display, notice->x11_window, &parent)) EXPECT_NE(parent, x11_window());
  const auto group = [&](Window w) {
    XWMHints* hints = XGetWMHints(display, w);
    const XID leader = hints && (hints->flags & WindowGroupHint) ? hints->window_group : 0;
    if (hints) XFree(hints);
    return leader;
  };
  EXPECT_NE(group(notice->x11_window), 0u);
  EXPECT_EQ(group(notice->x11_window), group(x11_window())) << "not of the main window's group";
  XCloseDisplay(display);
  const auto ok = driver_->wait_for_node(*notice, NodeRole::button, "OK");
  ASSERT_TRUE(ok) << log();
  fs::remove(dir_ / "downloads.json");
  ASSERT_TRUE(driver_->press(*notice, *ok));
  // Saves tried again before the place was free may have left a newer notice of the same failure:
  // each is answered with its OK, until none is left.
  EXPECT_TRUE(wait_until(
      [&] {
        for (const UiWindow& w : driver_->windows()) {
          if (w.title != "Zaro Download") continue;
          if (const auto next = driver_->find_node(w, NodeRole::button, "OK")) (void)driver_->press(w, *next);
          return false;
        }
        return true;
      },
      30s));
  EXPECT_EQ(start_again({"-d", "http://127.0.0.1:9/saved.bin"}), 0) << fixture::read_text_file(dir_ / "second.log");
  ::kill(pid_, SIGTERM);
  ASSERT_EQ(wait_for_exit(), 0) << log();
  ASSERT_EQ(saved_list()["items"].size(), 1u) << "saved once the place was free";
  EXPECT_EQ(saved_list()["items"][0]["file_name"], "saved.bin");
}

// The window manager's close, SIGTERM and SIGHUP end the program the same way: the list saved with what
// came in meanwhile, the lock freed, exit code 0.
TEST_F(MainWindowProgram, CloseAndEndingSignalsSaveTheListAndFreeTheLock) {
  struct Case {
    const char* how;
    std::function<void()> end;
  };
  const Case cases[] = {
      {"window manager's close", [this] { EXPECT_TRUE(testwm::send_wm_close(x11_window())); }},
      {"SIGTERM", [this] { ::kill(pid_, SIGTERM); }},
      {"SIGHUP", [this] { ::kill(pid_, SIGHUP); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    fs::remove(dir_ / "downloads.json");
    write_plain_settings();
    const UiWindow window = open();
    // Nothing listens on the discard port: the download fails at once and stays in the list.
    const std::string address = fmt::format("http://127.0.0.1:9/ended-{}.bin", ++n);
    ASSERT_EQ(start_again({"-d", address}), 0);
    ASSERT_TRUE(row(window, fs::path(address).filename().string())) << log();
    {
      auto held = ipc::lock_instance_in(dir_);
      EXPECT_FALSE(held) << "the running program holds the lock";
    }

    c.end();
    EXPECT_EQ(wait_for_exit(), 0) << log();
    fixture::stop_child(pid_, 10s);
    const Json list = saved_list();
    ASSERT_FALSE(list.is_discarded());
    std::vector<std::string> urls;
    for (const auto& item : list["items"]) urls.push_back(item["url"]);
    EXPECT_NE(std::find(urls.begin(), urls.end(), address), urls.end()) << list.dump();
    EXPECT_NE(log().find("shutdown: complete"), std::string::npos) << log();
    EXPECT_TRUE(ipc::lock_instance_in(dir_)) << "a third start can take the lock";
    driver_.reset();
  }
}

// An uncaught exception and a bad memory access, each in a running window: crash.log tells what
// happened and where, beside the crash monitor's own report.
TEST_F(MainWindowProgram, ACrashWritesCrashLog) {
  struct Case {
    const char* kind;
    const char* head;
  };
  const Case cases[] = {
      {"panic", "panic at uncaught std::runtime_error: crash test: a panic on purpose\n\n"},
      {"crash", "fatal signal SIGSEGV at address 0x10\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    fs::remove(dir_ / "crash.log");
    const UiWindow window = open({"VORQ_CRASH_TEST=1"});
    ASSERT_TRUE(driver_->wait_for_node(window, NodeRole::table, "Downloads")) << log();
    // The program ends before its verdict on the hand-off: the sender, told nothing, may take the
    // free data folder for a start of its own, which is stopped once the crash is seen.
    pid_t sender = fixture::spawn_child(command({}, {"-show", std::string("crash-test:") + c.kind}),
                                        dir_ / "second.log", "");
    const auto ended = wait_for_exit(40s);
    fixture::stop_child(sender, 10s);
    ASSERT_TRUE(ended) << log();
    EXPECT_NE(*ended, 0);
    const std::string crash_log = fixture::read_text_file(dir_ / "crash.log");
    EXPECT_TRUE(crash_log.starts_with(c.head)) << crash_log;
    EXPECT_NE(crash_log.find("(main+"), std::string::npos) << "a backtrace down to the program's entry\n" << crash_log;
    // The crash monitor's handlers ran too: its dump is there.
    const auto dumps = [&] {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(dir_ / "crashes", ec))
        if (entry.path().extension() == ".dmp") return true;
      return false;
    };
    EXPECT_TRUE(wait_until(dumps, 20s)) << log();
    fs::remove_all(dir_ / "crashes");
    driver_.reset();
  }
}

TEST_F(MainWindowProgram, ZoomScalesWhatTheWindowDrawsAndTheKeysSetTheInterfaceSize) {
  write_list(Json::array({stored_item(1, "zoomed.bin", home_, 1000, 500, "Stopped")}), Json{{"language_asked", true}});
  std::vector<UiNode> seen;
  for (const char* zoom : {"VORQ_ZOOM=1", "VORQ_ZOOM=2"}) {
    SCOPED_TRACE(zoom);
    const UiWindow window = open({zoom});
    const auto node = row(window, "zoomed.bin");
    ASSERT_TRUE(node) << log();
    seen.push_back(*node);
    ::kill(pid_, SIGTERM);
    ASSERT_EQ(wait_for_exit(), 0) << log();
    driver_.reset();
  }
  EXPECT_NEAR(seen[1].rect.height, 2 * seen[0].rect.height, 1.0);
  EXPECT_NEAR(seen[1].rect.y, 2 * seen[0].rect.y, 1.0);
  EXPECT_NEAR(seen[1].rect.width, 2 * seen[0].rect.width, 2.0);
  ASSERT_EQ(saved_list()["settings"].value("interface_size", 0), 100) << "a forced zoom is not the user's size";

  // Ctrl+= one level up: 125 %, kept for the next start.
  const UiWindow window = open();
  ASSERT_TRUE(row(window, "zoomed.bin")) << log();
  ASSERT_TRUE(driver_->send_key(window, "Ctrl+="));
  const float grown = 1.25f * seen[0].rect.height;
  EXPECT_TRUE(row(window, "zoomed.bin", [&](const UiNode& n) { return std::abs(n.rect.height - grown) <= 1.0f; }))
      << log();
  ::kill(pid_, SIGTERM);
  ASSERT_EQ(wait_for_exit(), 0) << log();
  EXPECT_EQ(saved_list()["settings"].value("interface_size", 0), 125);
}

// The toolbar, the categories and the list in each built-in icon set, for a reader to look at:
// every toolbar button is there under each theme.
TEST_F(MainWindowProgram, ScreenshotsOfTheToolbarAndListInTheSixIconSets) {
  const fs::path artefacts = fs::path(ZD_WINDOWS_ARTEFACTS);
  fs::create_directories(artefacts);
  Json items = Json::array();
  items.push_back(stored_item(1, "Quarterly report.pdf", home_, 5'242'880, 2'621'440, "Stopped"));
  items.push_back(stored_item(2, "holiday-photos.zip", home_, 73'400'320, 73'400'320, "Complete"));
  items.push_back(stored_item(3, "debian-12-amd64-netinst.iso", home_, 658'505'728, 0, "Queued"));
  items.push_back(stored_item(4, "concert.mp3", home_, 9'000'000, 100'000, "Error"));
  items.push_back(stored_item(5, "lecture.mkv", home_, 700'000'000, 0, "Stopped"));
  items.push_back(stored_item(6, "setup.sh", home_, 4'000, 0, "Stopped"));
  for (const char* set : {"metro", "adwaita", "breeze", "luna", "aero", "aqua"}) {
    SCOPED_TRACE(set);
    write_list(items, Json{{"language_asked", true}, {"show_start_dialog", false}});
    const UiWindow window = open({std::string("VORQ_THEME=") + set});
    ASSERT_TRUE(row(window, "Quarterly report.pdf")) << log();
    for (const char* button : {"Add URL", "Resume", "Stop", "Delete", "Options", "Scheduler"}) {
      EXPECT_TRUE(driver_->find_node(window, NodeRole::button, button)) << button;
    }
    EXPECT_TRUE(driver_->send_key(window, "Escape"));  // its frames put the rows on the screen
    const fs::path shot = artefacts / fmt::format("main-window-icons-{}.png", set);
    EXPECT_TRUE(driver_->screenshot(window, shot));
    EXPECT_GT(fs::file_size(shot), 1000u);
    ::kill(pid_, SIGTERM);
    ASSERT_EQ(wait_for_exit(), 0) << log();
    driver_.reset();
  }
}

// The list in each language's script, for a reader to look at.
TEST_F(MainWindowProgram, ScreenshotsOfTheListInNineLanguages) {
  struct Language {
    const char* code;
    std::vector<std::string> names;
  };
  const std::vector<Language> languages = {
      {"en", {"Quarterly report.pdf", "holiday-photos.zip"}},
      {"ru", {"Отчёт за квартал.pdf", "Фотографии с отпуска.zip"}},
      {"pl", {"Sprawozdanie kwartalne — Łódź.pdf", "Zdjęcia z wakacji.zip"}},
      {"el", {"Τριμηνιαία έκθεση.pdf", "Φωτογραφίες διακοπών.zip"}},
      {"he", {"דוח רבעוני.pdf", "תמונות מהחופשה.zip"}},
      {"ar", {"التقرير الفصلي.pdf", "صور العطلة.zip"}},
      {"hi", {"त्रैमासिक रिपोर्ट.pdf", "छुट्टियों की तस्वीरें.zip"}},
      {"ja", {"四半期報告書.pdf", "休暇の写真.zip"}},
      {"zh", {"季度报告.pdf", "假期照片.zip"}},
  };
  const fs::path artefacts = fs::path(ZD_WINDOWS_ARTEFACTS);
  fs::create_directories(artefacts);
  for (const Language& language : languages) {
    SCOPED_TRACE(language.code);
    Json items = Json::array();
    items.push_back(stored_item(1, language.names[0], home_, 5'242'880, 2'621'440, "Stopped"));
    items.push_back(stored_item(2, language.names[1], home_, 73'400'320, 73'400'320, "Complete"));
    items.push_back(stored_item(3, "ubuntu-24.04-desktop-amd64.iso", home_, 6'114'656'256, 0, "Queued"));
    write_list(items, Json{{"language_asked", true}, {"language", language.code}});
    const UiWindow window = open();
    for (const auto& name : language.names) EXPECT_TRUE(row(window, name)) << name << "\n" << log();
    // The rows are recorded before their frame reaches the screen: a key's frames put it there.
    EXPECT_TRUE(driver_->send_key(window, "Escape"));
    const fs::path shot = artefacts / fmt::format("main-window-{}.png", language.code);
    EXPECT_TRUE(driver_->screenshot(window, shot));
    EXPECT_GT(fs::file_size(shot), 1000u);
    ::kill(pid_, SIGTERM);
    ASSERT_EQ(wait_for_exit(), 0) << log();
    driver_.reset();
  }
}

}  // namespace

// Commands reached through the running program: a second start asks for the about box and the
// shortcuts window, which open over the main window and close by OK and Escape, and for Remove on
// the first download, which leaves the list while its file stays on disk.
TEST_F(MainWindowProgram, AboutShortcutsAndRemoveThroughTheRunningProgram) {
  fixture::NginxServer nginx;
  constexpr std::uint64_t kSize = 200'000;
  fixture::write_pattern_file(nginx.root() / "kept.bin", kSize);
  write_list(Json::array(),
             Json{{"language_asked", true}, {"show_start_dialog", false}, {"confirm_delete", false}});
  const UiWindow window = open();
  ASSERT_TRUE(driver_->wait_for_node(window, NodeRole::table, "Downloads")) << log();

  ASSERT_EQ(start_again({"-show", "about"}), 0);
  const auto about = driver_->wait_for_window("About Zaro Download");
  ASSERT_TRUE(about) << log();
  ASSERT_TRUE(driver_->wait_for_node(*about, NodeRole::text, "Zaro Download"));
  for (const char* link : {"Home page", "Source code", "Licenses and credits", "Support Zaro on GitHub Sponsors"})
    EXPECT_TRUE(driver_->find_node(*about, NodeRole::link, link)) << link;
  const auto ok = driver_->find_node(*about, NodeRole::button, "OK");
  ASSERT_TRUE(ok);
  ASSERT_TRUE(driver_->press(*about, *ok));
  EXPECT_TRUE(wait_until([&] { return std::ranges::none_of(driver_->windows(), [](const UiWindow& w) {
                                 return w.title == "About Zaro Download"; }); }, 20s));

  ASSERT_EQ(start_again({"-show", "shortcuts"}), 0);
  const auto shortcuts = driver_->wait_for_window("Keyboard shortcuts");
  ASSERT_TRUE(shortcuts) << log();
  EXPECT_TRUE(driver_->wait_for_node(*shortcuts, NodeRole::text, "Ctrl+N"));
  EXPECT_TRUE(driver_->find_node(*shortcuts, NodeRole::text, "Select all downloads"));
  ASSERT_TRUE(driver_->send_key(*shortcuts, "Escape"));
  EXPECT_TRUE(wait_until([&] { return std::ranges::none_of(driver_->windows(), [](const UiWindow& w) {
                                 return w.title == "Keyboard shortcuts"; }); }, 20s));

  ASSERT_EQ(start_again({"-d", nginx.url("/kept.bin")}), 0);
  ASSERT_TRUE(row(window, "kept.bin", [](const UiNode& n) { return n.value.find("Complete") != std::string::npos; }))
      << log();
  ASSERT_EQ(start_again({"-show", "delete"}), 0);
  EXPECT_TRUE(wait_until([&] { return !driver_->find_node(window, NodeRole::list_option, "kept.bin"); }, 20s)) << log();
  std::optional<fs::path> file;
  for (const auto& entry : fs::recursive_directory_iterator(home_ / "Downloads"))
    if (entry.path().filename() == "kept.bin") file = entry.path();
  ASSERT_TRUE(file) << "the file stays";
  EXPECT_TRUE(fixture::file_matches_pattern(*file, kSize));
}

// Each window a screen request names opens over the running program from a second start, found by
// its title, and closes by the window manager's close; the ones naming a download use the first
// in the list, whose progress window opens on the tab the request names. "tray" hides the main
// window. The screens of the window's own state follow: the bar's menus and their submenus, the
// list's context menu with the row it selected, the drop target's menu, the theme and the zoom
// as the menus and the saved settings show them, a theme file added, minimising, and a lost
// renderer, after which the program starts again. The program runs in the off-screen test mode
// (on the screen), which the zoom, the drop target's menu and the renderer's loss need.
TEST_F(MainWindowProgram, ScreenRequestsOpenTheirWindows) {
  fs::create_directories(home_ / "Downloads");
  fixture::write_pattern_file(home_ / "Downloads" / "sample.bin", 1000);
  fixture::write_pattern_file(home_ / "Downloads" / "set.zip", 1000);
  write_list(Json::array({stored_item(1, "sample.bin", home_ / "Downloads", 1000, 1000, "Complete"),
                          stored_item(2, "set.zip", home_ / "Downloads", 1000, 1000, "Complete")}),
             Json{{"language_asked", true}, {"helpers_asked", true}, {"show_start_dialog", false}, {"drop_target", true}});
  const UiWindow window = open({"VORQ_OFFSCREEN=1", "VORQ_OFFSCREEN_AT=0,0"});
  ASSERT_TRUE(row(window, "sample.bin")) << log();

  // Waits for the window whose title holds `title`.
  const auto shown = [&](const std::string& title) -> std::optional<UiWindow> {
    std::optional<UiWindow> found;
    wait_until([&] {
      for (const UiWindow& w : driver_->windows())
        if (w.title.find(title) != std::string::npos && w.key != window.key) found = w;
      return found.has_value();
    }, 30s);
    return found;
  };
  const auto gone = [&](const UiWindow& opened) {
    return wait_until([&] { return std::ranges::none_of(driver_->windows(), [&](const UiWindow& w) {
                              return w.key == opened.key; }); }, 20s);
  };
  struct Case {
    const char* show;
    std::vector<std::string> titles;  // the windows it opens, the one to close first first
  };
  const Case cases[] = {
      {"rss:rules", {"RSS feeds"}},
      {"find", {"Find file"}},
      {"batch", {"Batch download"}},
      {"social", {"Social media downloader"}},
      {"updates", {"Check for updates"}},
      {"grabber", {"Link grabber"}},
      {"options:types", {"Zaro Download Configuration"}},
      {"options:account", {"Add an account", "Zaro Download Configuration"}},
      {"category:General", {"Category properties"}},
      {"category-remove:Music", {"Delete category"}},
      {"language", {"Language"}},
      {"checksum", {"Verify checksum"}},
      {"scheduler", {"Scheduler"}},
      {"speedlimit", {"Speed Limiter settings"}},
      {"properties", {"File Properties"}},
      {"tell-friend", {"Tell a friend"}},
      {"torrent-settings", {"Torrent settings"}},
      {"video-page", {"Download video from a page"}},
      {"video-helpers", {"Helpers", "Download video from a page"}},
      {"gallery", {"Download a gallery"}},
      {"helpers", {"Get ready for video downloads"}},
      {"progress:limit", {"set.zip"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.show);
    ASSERT_EQ(start_again({"-show", c.show}), 0) << fixture::read_text_file(dir_ / "second.log");
    std::vector<UiWindow> opened;
    for (const std::string& title : c.titles) {
      const auto found = shown(title);
      ASSERT_TRUE(found) << title << "\n" << log();
      opened.push_back(*found);
    }
    for (const UiWindow& w : opened) {
      ASSERT_TRUE(testwm::send_wm_close(w.x11_window));
      EXPECT_TRUE(gone(w)) << w.title;
    }
  }

  // "tray" hides the main window; a plain second start brings it back.
  const std::string title = std::string("^") + kTitle + "$";
  const auto visible = [&] { return !run_tool({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", title}).empty(); };
  ASSERT_TRUE(visible());
  ASSERT_EQ(start_again({"-show", "tray"}), 0);
  EXPECT_TRUE(wait_until([&] { return !visible(); }, 20s)) << log();
  ASSERT_EQ(start_again({}), 0);
  EXPECT_TRUE(wait_until(visible, 20s)) << log();

  // A setting as the saved list holds it; null while there is none.
  const auto saved_setting = [&](const char* key) {
    const Json list = saved_list();
    if (list.is_discarded() || !list.contains("settings") || !list["settings"].contains(key)) return Json();
    return list["settings"][key];
  };
  ASSERT_EQ(start_again({"-show", "theme:high-contrast"}), 0);
  EXPECT_TRUE(wait_until([&] { return saved_setting("theme") == "high-contrast"; }, 20s)) << saved_setting("theme");
  ASSERT_EQ(start_again({"-show", "zoom:1.5"}), 0);
  EXPECT_TRUE(wait_until([&] { return saved_setting("interface_size") == 150; }, 20s)) << saved_setting("interface_size");
  ASSERT_EQ(start_again({"-show", "zoom:4.5"}), 0);  // out of range: the size submenu still shows 150 %

  const auto menus_closed = [&] {
    return wait_until([&] { return std::ranges::none_of(driver_->windows(), [](const UiWindow& w) {
                              return w.title.starts_with("zarodownload menu"); }); }, 10s);
  };
  const auto selected = [](bool on) { return [on](const UiNode& n) { return n.selected == on; }; };
  const auto checked = [](const UiNode& n) { return n.checked == true; };
  const auto enabled = [](bool on) { return [on](const UiNode& n) { return n.enabled == on; }; };
  const auto expanded = [](const UiNode& n) { return n.expanded == true; };
  struct Row {
    const char* name;
    std::function<bool(const UiNode&)> holds;
  };
  struct MenuCase {
    const char* show;
    bool drop_target;  // the drop target's menu, else one of the main window's
    std::vector<Row> menu, submenu;
    std::vector<Row> list;  // the list's rows as the request leaves them
  };
  const MenuCase menu_cases[] = {
      {"menu:2", false, {{"Pause All", enabled(false)}, {"Delete All Completed", enabled(true)}}, {}, {}},
      {"menu:3:theme", false, {{"Theme", expanded}}, {{"High contrast", checked}}, {}},
      {"menu:3:size", false, {{"Interface size", expanded}}, {{"150%", checked}}, {}},
      {"menu:3:draw", false, {{"Draw with", expanded}}, {{"OpenGL", {}}}, {}},
      {"menu:downloads", false, {{"Open", enabled(true)}, {"Extract", enabled(false)}}, {},
       {{"sample.bin", selected(true)}, {"set.zip", selected(false)}}},
      {"context:all", false, {{"Remove", enabled(true)}}, {}, {{"sample.bin", selected(true)}, {"set.zip", selected(true)}}},
      {"context", false, {{"Extract", enabled(true)}}, {}, {{"sample.bin", selected(false)}, {"set.zip", selected(true)}}},
      {"drop-target-menu", true, {{"Show Zaro Download", {}}, {"Hide drop target", {}}}, {}, {}},
  };
  for (const MenuCase& c : menu_cases) {
    SCOPED_TRACE(c.show);
    ASSERT_TRUE(menus_closed());
    ASSERT_EQ(start_again({"-show", c.show}), 0) << fixture::read_text_file(dir_ / "second.log");
    const auto menu = driver_->wait_for_window("zarodownload menu 0");
    ASSERT_TRUE(menu) << log();
    for (const Row& r : c.menu) EXPECT_TRUE(driver_->wait_for_node(*menu, NodeRole::menu_item, r.name, r.holds)) << r.name;
    if (!c.submenu.empty()) {
      const auto submenu = driver_->wait_for_window("zarodownload menu 1");
      ASSERT_TRUE(submenu) << log();
      for (const Row& r : c.submenu)
        EXPECT_TRUE(driver_->wait_for_node(*submenu, NodeRole::menu_item, r.name, r.holds)) << r.name;
      // The screen, as the popups are their own windows over the main window.
      fs::create_directories(ZD_WINDOWS_ARTEFACTS);
      const std::string shot = fmt::format("screen-request-{}.png", std::string_view(c.show).substr(7));
      run_tool({"/usr/bin/import", "-window", "root", "-crop", "1000x700+0+0", (fs::path(ZD_WINDOWS_ARTEFACTS) / shot).string()});
    }
    for (const Row& r : c.list) EXPECT_TRUE(driver_->wait_for_node(window, NodeRole::list_option, r.name, r.holds)) << r.name;
    // Escape closes the submenu, then the menu; the menu's owner takes the keys.
    const auto owner = c.drop_target ? driver_->wait_for_window("Zaro Download drop target") : std::optional(window);
    ASSERT_TRUE(owner);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(driver_->send_key(*owner, "Escape"));
    EXPECT_TRUE(menus_closed());
  }

  // A theme file from a folder whose name has capitals is copied into the themes and chosen; a
  // file that is no theme is told in a notice.
  const fs::path picked = dir_ / "Picked";
  fs::create_directories(picked);
  fixture::write_text_file(picked / "Ocean.YAML", "base00: 000000\nbase01: 111111\nbase04: 888888\nbase05: ffffff\n"
                                                  "base08: ff0000\nbase0A: ffff00\nbase0B: 00ff00\nbase0D: 0000ff\n");
  ASSERT_EQ(start_again({"-show", "theme-add:" + (picked / "Ocean.YAML").string()}), 0);
  EXPECT_TRUE(wait_until([&] { return saved_setting("theme") == "ocean"; }, 20s)) << saved_setting("theme") << log();
  EXPECT_TRUE(fs::exists(dir_ / "themes" / "ocean.yaml"));
  fixture::write_text_file(picked / "notes.txt", "");
  ASSERT_EQ(start_again({"-show", "theme-add:" + (picked / "notes.txt").string()}), 0);
  const auto refused = shown("Add a theme file");
  ASSERT_TRUE(refused) << log();
  EXPECT_TRUE(driver_->wait_for_node(*refused, NodeRole::button, "OK"));
  run_tool({"/usr/bin/import", "-window", "root", "-crop", "1000x700+0+0",
            (fs::path(ZD_WINDOWS_ARTEFACTS) / "screen-request-theme-add-refused.png").string()});
  ASSERT_TRUE(testwm::send_wm_close(refused->x11_window));
  EXPECT_TRUE(gone(*refused));
  // A FIFO that nothing writes to is refused at once, and the window goes on drawing.
  ASSERT_EQ(::mkfifo((picked / "pipe.toml").c_str(), 0600), 0);
  ASSERT_EQ(start_again({"-show", "theme-add:" + (picked / "pipe.toml").string()}), 0);
  const auto piped = shown("Add a theme file");
  ASSERT_TRUE(piped) << "the window did not answer\n" << log();
  EXPECT_NE(log().find("pipe.toml: not a regular file"), std::string::npos) << log();
  ASSERT_TRUE(testwm::send_wm_close(piped->x11_window));
  EXPECT_TRUE(gone(*piped));

  // Minimising asks the window manager (none runs here) to make the window an icon: the request
  // goes to the root window, where the test listens for it.
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
  const Atom change_state = XInternAtom(x, "WM_CHANGE_STATE", False);
  XSync(x, False);
  ASSERT_EQ(start_again({"-show", "minimized"}), 0);
  const bool iconified = wait_until([&] {
    while (XPending(x) > 0) {
      XEvent e{};
      XNextEvent(x, &e);
      if (e.type == ClientMessage && e.xclient.message_type == change_state && e.xclient.window == window.x11_window &&
          e.xclient.data.l[0] == IconicState)
        return true;
    }
    return false;
  }, 20s);
  XCloseDisplay(x);
  EXPECT_TRUE(iconified) << log();

  // A lost renderer: the program saves, marks the loss and starts again, ended here by -exit.
  ASSERT_EQ(start_again({"-show", "renderer-lost"}), 0);
  EXPECT_EQ(wait_for_exit(40s), 1) << log();
  EXPECT_NE(log().find("the graphics card was lost (Destroyed"), std::string::npos) << log();
  EXPECT_TRUE(fs::exists(dir_ / "direct3d-lost"));
  driver_.reset();
  auto again = UiDriver::connect(dir_ / "test-driver.sock");
  ASSERT_TRUE(again) << again.error() << "\n" << log();
  EXPECT_TRUE(again->wait_for_window(kTitle)) << "started again\n" << log();
  ASSERT_EQ(start_again({"-exit"}), 0);
  EXPECT_TRUE(wait_until([&] { return ipc::lock_instance_in(dir_).has_value(); }, 30s)) << "the new start ended";
}

// The toolbar's Stop All stops a download that nginx serves slowly: the button is enabled while
// the download runs, and disabled again once the press stopped it; the list keeps the download.
TEST_F(MainWindowProgram, StopAllOnTheToolbarStopsARunningDownload) {
  fixture::NginxServer nginx({.server_extra = "location /slow/ { limit_rate 32k; }"});
  fs::create_directories(nginx.root() / "slow");
  fixture::write_pattern_file(nginx.root() / "slow" / "long.bin", 4'000'000);
  write_plain_settings();
  const UiWindow window = open();
  ASSERT_TRUE(driver_->wait_for_node(window, NodeRole::table, "Downloads")) << log();
  ASSERT_EQ(start_again({"-d", nginx.url("/slow/long.bin")}), 0);
  ASSERT_TRUE(row(window, "long.bin")) << log();
  const auto stop_all = driver_->wait_for_node(window, NodeRole::button, "Stop All", [](const UiNode& n) { return n.enabled; });
  ASSERT_TRUE(stop_all) << "enabled while the download runs\n" << log();
  ASSERT_TRUE(driver_->press(window, *stop_all));
  EXPECT_TRUE(driver_->wait_for_node(window, NodeRole::button, "Stop All", [](const UiNode& n) { return !n.enabled; }))
      << "nothing runs any more\n" << log();
  EXPECT_TRUE(row(window, "long.bin")) << "the list keeps it";
  EXPECT_NE(log().find("command StopAll"), std::string::npos) << log();
}

// `--data <folder>` on the window's command line: the window runs on that folder (its list, its
// channel file, its driver socket) as the service and the clients do, a second start with the
// same option hands its address to it, and the option without a folder is refused by name.
TEST_F(MainWindowProgram, TheWindowRunsOnTheDataFolderItsCommandLineNames) {
  const fs::path other = dir_ / "elsewhere";
  fs::create_directories(other);
  fixture::write_text_file(other / "downloads.json",
                           Json{{"version", 3},
                                {"next_id", 1},
                                {"items", Json::array()},
                                {"settings", Json{{"language_asked", true}, {"show_start_dialog", false}}}}
                               .dump());
  // Without VORQ_DATA_DIR, which names this test's usual folder.
  const auto with_data = [&](const std::vector<std::string>& args) {
    std::vector<std::string> c{"/usr/bin/env",
                               "-u",
                               "VORQ_DATA_DIR",
                               "HOME=" + home_.string(),
                               "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
                               "XDG_DATA_HOME=" + (home_ / ".local" / "share").string(),
                               "VORQ_TEST_DRIVER=1",
                               ZD_PROGRAM};
    c.insert(c.end(), args.begin(), args.end());
    return c;
  };
  pid_ = fixture::spawn_child(with_data({"--data", other.string()}), dir_ / "program.log", "");
  auto connected = UiDriver::connect(other / "test-driver.sock");
  ASSERT_TRUE(connected) << connected.error() << "\n" << log();
  driver_.emplace(std::move(*connected));
  const auto window = driver_->wait_for_window(kTitle);
  ASSERT_TRUE(window) << log();
  EXPECT_TRUE(fs::exists(other / "ipc.json"));
  EXPECT_FALSE(fs::exists(home_ / ".local" / "share" / "zarodownload")) << "the default folder stays untouched";

  EXPECT_EQ(fixture::run_child(with_data({"--data=" + other.string(), "-d", "http://127.0.0.1:9/there.bin"}),
                               dir_ / "second.log", ""),
            0)
      << fixture::read_text_file(dir_ / "second.log");
  EXPECT_TRUE(row(*window, "there.bin")) << log();
  ::kill(pid_, SIGTERM);
  ASSERT_EQ(wait_for_exit(), 0) << log();
  EXPECT_NE(fixture::read_text_file(other / "downloads.json").find("there.bin"), std::string::npos);

  EXPECT_EQ(fixture::run_child(with_data({"--data"}), dir_ / "bad.log", ""), 2);
  EXPECT_NE(fixture::read_text_file(dir_ / "bad.log").find("--data needs a folder"), std::string::npos)
      << fixture::read_text_file(dir_ / "bad.log");
}

namespace {

// The real program under a window manager (openbox), used through the hand.
class MainWindowUnderWm : public fixture::Framed<MainWindowProgram> {
 protected:

  // The open window whose title is exactly `title`, once it drew `frames` frames.
  std::optional<UiWindow> window_titled(const std::string& title, std::uint64_t frames = 1) {
    std::optional<UiWindow> found;
    wait_until([&] {
      for (const UiWindow& w : driver_->windows())
        if (w.title == title && w.frames >= frames) found = w;
      return found.has_value();
    }, 30s);
    return found;
  }
  bool is_open(const std::string& title) {
    return std::ranges::any_of(driver_->windows(), [&](const UiWindow& w) { return w.title == title; });
  }
  // The window as it is now (its frames, its focus).
  std::optional<UiWindow> now(const UiWindow& window) {
    for (const UiWindow& w : driver_->windows())
      if (w.key == window.key) return w;
    return std::nullopt;
  }
  // Waits until the window drew `n` more frames.
  bool frames_pass(const UiWindow& window, std::uint64_t n) {
    const std::uint64_t from = window.frames;
    return wait_until([&] {
      const auto w = now(window);
      return w && w->frames >= from + n;
    }, 30s);
  }
  std::string tool(std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/timeout", "30"});
    return run_tool(std::move(args));
  }
  // The X server's inner size of the window (width, height; -1 where it said none).
  std::pair<int, int> x_size(const UiWindow& window) {
    const std::string info = tool({"/usr/bin/xwininfo", "-id", std::to_string(window.x11_window)});
    const auto number = [&](const std::string& key) {
      const auto at = info.find(key);
      return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + key.size());
    };
    return std::pair{number("Width: "), number("Height: ")};
  }
  // The window manager holds the window maximised.
  bool maximised(const UiWindow& window) {
    return tool({"/usr/bin/xprop", "-id", std::to_string(window.x11_window), "_NET_WM_STATE"})
               .find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos;
  }

};

// The first start asks its questions one after the other: the language first; the video helpers'
// offer once the language is chosen; the browser extension's once the helpers' is answered.
TEST_F(MainWindowUnderWm, TheFirstStartOffersItsWindowsOneAtATime) {
  write_list(Json::array(), Json::object());
  // A PATH of its own: the helpers' offer comes only where no yt-dlp or ffmpeg of the computer's is
  // found as the system's.
  fs::create_directories(dir_ / "path");
  const UiWindow main = open({"VORQ_TEST_HELPERS=1", "VORQ_TEST_EXTENSION=1", "PATH=" + (dir_ / "path").string()});
  const std::string helpers_title = "Get ready for video downloads";
  const std::string extension_title = "Add Zaro Download to your browser";
  fixture::Hand hand;

  // The windows draw while something happens: the pointer crossing them. The crossing is made
  // again, at the window's place as it is then, until the frames come: a window just mapped on a
  // loaded machine may still be placed by the window manager after its place was first read.
  const auto stir = [&](const UiWindow& w) {
    const auto first = now(w);
    if (!first) return false;
    const std::uint64_t from = first->frames;
    return wait_until([&] {
      const auto at = now(w);
      if (!at) return false;
      if (at->frames >= from + 5) return true;
      for (int step = 0; step <= 10; ++step) hand.move_to(at->x + 20 + step * 8, at->y + 60 + step * 4);
      return false;
    }, 60s);
  };
  const auto language = window_titled("Choose a language");
  ASSERT_TRUE(language) << log();
  ASSERT_TRUE(stir(*language));
  EXPECT_FALSE(is_open(helpers_title)) << "over the language question";
  EXPECT_FALSE(is_open(extension_title)) << "over the language question";
  const auto ok = driver_->wait_for_node(*language, NodeRole::button, "OK");
  ASSERT_TRUE(ok);
  hand.click_node(*now(*language), *ok);

  const auto helpers = window_titled(helpers_title);
  ASSERT_TRUE(helpers) << log();
  ASSERT_TRUE(stir(*helpers));
  EXPECT_FALSE(is_open(extension_title)) << "over the helpers' offer";
  const auto not_now = driver_->wait_for_node(*helpers, NodeRole::button, "Not now");
  ASSERT_TRUE(not_now);
  hand.click_node(*now(*helpers), *not_now);

  EXPECT_TRUE(window_titled(extension_title)) << log();
  EXPECT_FALSE(is_open(helpers_title));
  (void)main;
}

// A "Download complete" window that opens while a dialog is being typed into leaves the keyboard
// with the dialog: the next keys (a Space among them, which would press the new window's Open) go
// to the dialog, and the new window waits.
TEST_F(MainWindowUnderWm, AWindowTheProgramOpensByItselfLeavesTheKeysWithTheDialogTypedIn) {
  fixture::NginxServer nginx;
  fixture::write_pattern_file(nginx.root() / "small.bin", 20'000);
  write_plain_settings();
  const UiWindow main = open();
  ASSERT_TRUE(driver_->wait_for_node(main, NodeRole::table, "Downloads")) << log();
  ASSERT_EQ(start_again({"-show", "category:Music"}), 0);
  const auto editor = window_titled("Category properties");
  ASSERT_TRUE(editor) << log();
  const auto name = driver_->wait_for_node(*editor, NodeRole::edit, "Name");
  ASSERT_TRUE(name) << log();
  fixture::Hand hand;
  hand.click_node(*now(*editor), *name);
  hand.type("ab");
  const auto focus = [&] {
    const std::string out = tool({"/usr/bin/xdotool", "getwindowfocus"});
    return std::strtoul(out.c_str(), nullptr, 10);
  };
  ASSERT_TRUE(wait_until([&] { return focus() == editor->x11_window; }, 20s)) << log();

  // Handed off without a progress window, as a browser does.
  ASSERT_EQ(start_again({"-d", nginx.url("/small.bin"), "-n"}), 0);
  const auto complete = window_titled("Download complete");
  ASSERT_TRUE(complete) << log();
  // The window manager had its moment to hand the focus on, and the new window may take it now.
  ASSERT_TRUE(wait_until([&] {
    return tool({"/usr/bin/xprop", "-id", std::to_string(complete->x11_window), "WM_HINTS"})
               .find("accepts input or input focus: True") != std::string::npos;
  }, 20s));
  // Each key is drawn before the next: the frames counted from before the key was typed (a window
  // that then has nothing to draw draws no more).
  const auto typed = [&](const char* keys) {
    const auto before = now(*editor);
    hand.type(keys);
    return before && frames_pass(*before, 1);
  };
  ASSERT_TRUE(typed(" "));
  ASSERT_TRUE(typed("c"));
  tool({"/usr/bin/import", "-window", "root", (fs::path(ZD_WINDOWS_ARTEFACTS) / "complete-over-dialog.png").string()});
  EXPECT_EQ(focus(), editor->x11_window) << tool({"/usr/bin/xdotool", "getwindowfocus", "getwindowname"});
  EXPECT_TRUE(now(*editor)->active);
  EXPECT_FALSE(now(*complete)->active);
  EXPECT_TRUE(is_open("Download complete")) << "the Space did not press its Open";
  EXPECT_EQ(log().find("opened the file"), std::string::npos) << log();
}

// The two click roads that froze the window: a button's release that went to another window (the
// row's menu, or File Properties opened under the pointer by a double click) left the main window
// holding the button, so that its next press waited for ever and the loop drew frames on a whole
// core, holding the pointer. After each road a click on a row selects it, and no frame was drawn
// for nothing.
TEST_F(MainWindowUnderWm, ClicksWhoseReleasesWentToAnotherWindowLeaveTheWindowAnswering) {
  const fs::path folder = home_ / "Downloads";
  Json items = Json::array();
  for (int i = 1; i <= 4; ++i) {
    items.push_back(stored_item(i, fmt::format("row{}.bin", i), folder, 1000, 1000, "Complete"));
  }
  write_list(items, Json{{"language_asked", true}, {"show_start_dialog", false}});
  const UiWindow main = open();
  ASSERT_TRUE(row(main, "row4.bin")) << log();
  fixture::Hand hand;
  const auto centre = [&](const std::string& name) {
    const auto r = row(main, name);
    const auto still = now(main);
    if (!r || !still) return std::pair{0, 0};
    return std::pair{still->x + int(r->rect.x + 100), still->y + int(r->rect.y + r->rect.height / 2)};
  };
  const auto closed = [&](const std::string& title) { return wait_until([&] { return !is_open(title); }, 20s); };
  const auto selected_by_click = [&](const std::string& name) {
    const auto [x, y] = centre(name);
    hand.click(x, y, 100ms);
    return row(main, name, [](const UiNode& n) { return n.selected.value_or(false); }).has_value();
  };

  // A held right click opens the row's menu; Escape closes it. A double click opens File
  // Properties under the pointer; Escape closes it. Then a press anywhere in the window.
  auto [x, y] = centre("row1.bin");
  hand.click(x, y, 120ms, 3);
  ASSERT_TRUE(window_titled("zarodownload menu 0")) << log();
  hand.key("Escape");
  ASSERT_TRUE(closed("zarodownload menu 0")) << log();
  std::tie(x, y) = centre("row2.bin");
  hand.double_click(x, y);
  ASSERT_TRUE(window_titled("File Properties", 3)) << log();
  hand.key("Escape");
  ASSERT_TRUE(closed("File Properties")) << log();
  EXPECT_TRUE(selected_by_click("row3.bin")) << "the window answers after the first road\n" << log();

  // Three held clicks 0.34 s apart: the first two open File Properties, the third lands on it; a
  // held click on its OK, then a click on a row.
  std::tie(x, y) = centre("row1.bin");
  hand.clicks(x, y, 3, 100ms, 240ms);
  const auto properties = window_titled("File Properties", 3);
  ASSERT_TRUE(properties) << log();
  const auto placed = now(*properties);
  ASSERT_TRUE(placed) << log();
  const auto ok = driver_->wait_for_node(*placed, NodeRole::button, "OK");
  ASSERT_TRUE(ok) << log();
  hand.click_node(*placed, *ok, 120ms);
  ASSERT_TRUE(closed("File Properties")) << log();
  EXPECT_TRUE(selected_by_click("row4.bin")) << "the window answers after the second road\n" << log();
  EXPECT_EQ(log().find("a frame was drawn with no input"), std::string::npos) << log();
}

// A start in the maximised state: the window manager's size is the one the program draws at (it
// took a size of its own, 19 px short, as if the frame did not fit, and drew the whole window that
// much lower than where it read the pointer: a click on the drawn "Unfinished" chose "Finished"),
// and a link handed over leaves it maximised.
TEST_F(MainWindowUnderWm, AStartInTheMaximisedStateDrawsAtTheWindowsSize) {
  write_list(Json::array(), Json{{"language_asked", true},
                                 {"show_start_dialog", true},
                                 {"window", {175, 165, 930, 470}},
                                 {"window_maximized", true}});
  const UiWindow main = open();
  const auto finished = driver_->wait_for_node(main, NodeRole::tree_row, "Finished");
  ASSERT_TRUE(finished) << log();
  const std::string id = std::to_string(main.x11_window);
  const auto x_size = [&] { return MainWindowUnderWm::x_size(main); };
  // The X server's size of the window once the window manager maximised it.
  ASSERT_TRUE(wait_until([&] { return x_size().first > 1000; }, 20s)) << tool({"/usr/bin/xwininfo", "-id", id});
  // The size the program draws at (its window's last frame) comes to the X server's.
  const auto same = [&] {
    const auto shown = now(main);
    return shown && std::pair{shown->width, shown->height} == x_size();
  };
  EXPECT_TRUE(wait_until(same, 10s)) << now(main)->width << "x" << now(main)->height << " drawn, "
                                     << tool({"/usr/bin/xwininfo", "-id", id});

  // A link handed over (as a copied link, a drop or a browser's hand-off) opens Download File Info
  // and brings the window forward: it stays maximised, at the window manager's size.
  const auto maximised = [&] { return MainWindowUnderWm::maximised(main); };
  ASSERT_TRUE(maximised());
  const auto before = x_size();
  ASSERT_EQ(start_again({"-d", "http://127.0.0.1:9/copied.bin"}), 0);
  const auto info = window_titled("Download File Info", 3);
  ASSERT_TRUE(info) << log();
  // The window manager takes the program's requests in order: once it mapped the new window, it
  // has taken what was asked of the main window before.
  const std::string info_id = std::to_string(info->x11_window);
  ASSERT_TRUE(wait_until([&] { return tool({"/usr/bin/xwininfo", "-id", info_id}).find("IsViewable") != std::string::npos; }, 20s));
  EXPECT_TRUE(maximised());
  EXPECT_EQ(x_size(), before);
  EXPECT_TRUE(wait_until(same, 10s));
}

// The zoom changed while the window is maximised: restored (a double click on the window
// manager's title bar), the window has the size it had grown to at the new zoom, as a window
// zoomed unmaximised grows, and the next start is given that size; the window manager's own
// restore size was made for the old zoom and cut the toolbar.
TEST_F(MainWindowUnderWm, AZoomWhileMaximisedGrowsTheRestoredWindowToo) {
  write_list(Json::array(), Json{{"language_asked", true},
                                 {"show_start_dialog", true},
                                 {"window", {175, 165, 800, 400}},
                                 {"window_maximized", true}});
  const UiWindow main = open();
  const auto finished = driver_->wait_for_node(main, NodeRole::tree_row, "Finished");
  ASSERT_TRUE(finished) << log();
  const std::string id = std::to_string(main.x11_window);
  const auto x_size = [&] { return MainWindowUnderWm::x_size(main); };
  const auto maximised = [&] { return MainWindowUnderWm::maximised(main); };
  ASSERT_TRUE(wait_until([&] { return maximised() && x_size().first > 1000; }, 20s)) << tool({"/usr/bin/xwininfo", "-id", id});
  fixture::Hand hand;
  hand.click_node(*now(main), *finished);
  ASSERT_TRUE(driver_->wait_for_node(main, NodeRole::tree_row, "Finished", [](const UiNode& n) { return n.selected.value_or(false); }));
  hand.key("Ctrl+equal");
  // Its rows are a quarter higher at 125 %.
  ASSERT_TRUE(driver_->wait_for_node(main, NodeRole::tree_row, "Finished", [&](const UiNode& n) {
    return std::abs(n.rect.height - 1.25f * finished->rect.height) <= 1.0f;
  })) << log();
  const auto [x, y] = hand.placed(*now(main));
  hand.double_click(x + 300, y - 10);
  ASSERT_TRUE(wait_until([&] { return !maximised(); }, 20s)) << tool({"/usr/bin/xprop", "-id", id, "_NET_WM_STATE"});
  const auto grown = [&] {
    const auto [w, h] = x_size();
    return std::abs(w - 1000) <= 1 && std::abs(h - 500) <= 1;
  };
  EXPECT_TRUE(wait_until(grown, 10s)) << tool({"/usr/bin/xwininfo", "-id", id});
  ::kill(pid_, SIGTERM);
  ASSERT_EQ(wait_for_exit(), 0) << log();
  const Json kept = saved_list()["settings"]["window"];
  EXPECT_NEAR(kept[2].get<int>(), 1000, 1) << kept.dump();
  EXPECT_NEAR(kept[3].get<int>(), 500, 1) << kept.dump();
}

// Zoomed to 200 % from the View menu's interface sizes, chosen by hand, a window too large for
// the screen at that size is made to fit it; back at 100 % it has the size it had there, not half
// the size the screen allowed at 200 % (nor the least size of 200 %, which SDL gave the window as
// the zoom set it). The same by the keys, four steps up and Ctrl+0.
TEST_F(MainWindowUnderWm, AZoomTheScreenCouldNotHoldComesBackToTheSizeItHad) {
  write_list(Json::array(), Json{{"language_asked", true}, {"window", {175, 165, 930, 470}}});
  const UiWindow main = open();
  const auto finished = driver_->wait_for_node(main, NodeRole::tree_row, "Finished");
  ASSERT_TRUE(finished) << log();
  const auto x_size = [&] { return MainWindowUnderWm::x_size(main); };
  const auto back_at_100 = [&] {
    return wait_until([&] {
      const auto [w, h] = x_size();
      return std::abs(w - 930) <= 1 && std::abs(h - 470) <= 1;
    }, 10s);
  };
  // Twice 930x470 is more than the 1280x800 screen holds; the program drew at the size it got.
  const auto fitted_at_200 = [&] {
    return wait_until([&] {
      const auto [w, h] = x_size();
      const auto shown = now(main);
      return w <= 1280 && h <= 800 && w > 930 && shown && std::pair{shown->width, shown->height} == std::pair{w, h};
    }, 10s);
  };
  ASSERT_TRUE(back_at_100()) << x_size().first << "x" << x_size().second;
  fixture::Hand hand;

  // View > Interface size > `size`: the title clicked, the pointer along the row into the submenu.
  const auto choose_size = [&](const std::string& size) {
    const auto bar = now(main);
    const auto view = driver_->wait_for_node(*bar, NodeRole::menubar_item, "View");
    if (!view) return false;
    hand.click_node(*bar, *view);
    const auto row = fixture::node_in_any_window(*driver_, NodeRole::menu_item, "Interface size");
    if (!row) return false;
    const auto [mx, my] = hand.placed(row->first);
    const int y = my + int(row->second.rect.y + row->second.rect.height / 2);
    hand.move_to(mx + 12, y);
    hand.move_to_node(row->first, row->second);
    const auto item = fixture::node_in_any_window(*driver_, NodeRole::menu_item, size);
    if (!item) return false;
    const auto [sx, sy] = hand.placed(item->first);
    hand.move_to(sx > mx ? sx + 12 : sx + item->first.width - 12, y);
    hand.click_node(item->first, item->second);
    return true;
  };
  ASSERT_TRUE(choose_size("200%")) << log();
  ASSERT_TRUE(fitted_at_200()) << x_size().first << "x" << x_size().second;
  ASSERT_TRUE(choose_size("100%")) << log();
  EXPECT_TRUE(back_at_100()) << "from the menu: " << x_size().first << "x" << x_size().second;

  // The keys: four steps up, each once the last one drew its rows larger, then Ctrl+0.
  const auto rows_at = [&](float factor) {
    return driver_->wait_for_node(main, NodeRole::tree_row, "Finished", [&](const UiNode& n) {
      return std::abs(n.rect.height - factor * finished->rect.height) <= 1.0f;
    });
  };
  ASSERT_TRUE(rows_at(1.0f)) << log();
  hand.click_node(*now(main), *rows_at(1.0f));
  ASSERT_TRUE(driver_->wait_for_node(main, NodeRole::tree_row, "Finished", [](const UiNode& n) { return n.selected.value_or(false); }));
  for (const float factor : {1.25f, 1.5f, 1.75f, 2.0f}) {
    hand.key("Ctrl+equal");
    ASSERT_TRUE(rows_at(factor)) << factor << "\n" << log();
  }
  ASSERT_TRUE(fitted_at_200()) << x_size().first << "x" << x_size().second;
  hand.key("Ctrl+0");
  ASSERT_TRUE(rows_at(1.0f)) << log();
  EXPECT_TRUE(back_at_100()) << "from the keys: " << x_size().first << "x" << x_size().second;
}

// Add URL open, then a link handed over opens Download File Info over it; Escape closes that one,
// and the keyboard goes back to Add URL, which comes to the front (the window manager gave it to
// the main window and left Add URL inactive behind it).
TEST_F(MainWindowUnderWm, ClosingADialogGivesTheKeyboardToTheDialogLeftOpen) {
  write_list(Json::array(), Json{{"language_asked", true}, {"show_start_dialog", true}});
  const UiWindow main = open();
  const auto add_button = driver_->wait_for_node(main, NodeRole::button, "Add URL");
  ASSERT_TRUE(add_button) << log();
  fixture::Hand hand;
  hand.click_node(*now(main), *add_button, 100ms);
  const auto add_url = window_titled("Enter new address to download", 3);
  ASSERT_TRUE(add_url) << log();
  const auto focus = [&] { return std::strtoul(tool({"/usr/bin/xdotool", "getwindowfocus"}).c_str(), nullptr, 10); };
  ASSERT_TRUE(wait_until([&] { return focus() == add_url->x11_window; }, 20s));
  ASSERT_EQ(start_again({"-d", "http://127.0.0.1:9/waiting.bin"}), 0);
  const auto info = window_titled("Download File Info", 3);
  ASSERT_TRUE(info) << log();
  ASSERT_TRUE(wait_until([&] { return focus() == info->x11_window; }, 20s)) << log();
  hand.key("Escape");
  ASSERT_TRUE(wait_until([&] { return !is_open("Download File Info"); }, 20s)) << log();
  EXPECT_TRUE(wait_until([&] { return focus() == add_url->x11_window; }, 10s))
      << tool({"/usr/bin/xdotool", "getwindowfocus", "getwindowname"});
  EXPECT_TRUE(wait_until([&] { return now(*add_url) && now(*add_url)->active; }, 10s));
  const std::string stacking = tool({"/usr/bin/xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
  EXPECT_GT(stacking.find(fmt::format("{:#x}", add_url->x11_window)), stacking.find(fmt::format("{:#x}", main.x11_window)))
      << stacking;
}

// Download File Info unmapped by another program (xdotool windowunmap) is shown again after a
// moment, and the log says so: the download it holds is not in the list yet.
TEST_F(MainWindowUnderWm, DownloadFileInfoHiddenByAnotherProgramIsShownAgain) {
  write_list(Json::array(), Json{{"language_asked", true}, {"show_start_dialog", true}});
  const UiWindow main = open();
  ASSERT_TRUE(driver_->wait_for_node(main, NodeRole::table, "Downloads")) << log();
  ASSERT_EQ(start_again({"-d", "http://127.0.0.1:9/hidden.bin"}), 0);
  const auto info = window_titled("Download File Info", 3);
  ASSERT_TRUE(info) << log();
  const std::string id = std::to_string(info->x11_window);
  const auto mapped = [&] { return tool({"/usr/bin/xwininfo", "-id", id}).find("IsViewable") != std::string::npos; };
  ASSERT_TRUE(wait_until(mapped, 20s));
  tool({"/usr/bin/xdotool", "windowunmap", id});
  ASSERT_TRUE(wait_until([&] { return !mapped(); }, 20s));
  EXPECT_TRUE(wait_until(mapped, 20s)) << log();
  EXPECT_NE(log().find("window \"Download File Info\" was hidden: shown again"), std::string::npos) << log();
  EXPECT_TRUE(is_open("Download File Info"));
}

// Another program destroys the About window and then the main window (as xkill or a session
// manager would) while the first start's question is open and a download runs: the About window
// just closes; the main window's loss closes the program as a close that cannot be refused, the
// list saved with the download and the bytes it had, exit 0.
TEST_F(MainWindowUnderWm, WindowsDestroyedByAnotherProgramCloseAndTheListIsSaved) {
  fixture::NginxServer nginx({.server_extra = "location /slow/ { limit_rate 64k; }"});
  fs::create_directories(nginx.root() / "slow");
  fixture::write_pattern_file(nginx.root() / "slow" / "long.bin", 4'000'000);
  write_list(Json::array(), Json{{"show_start_dialog", false}});
  const UiWindow main = open();
  ASSERT_TRUE(window_titled("Choose a language")) << log();
  ASSERT_EQ(start_again({"-d", nginx.url("/slow/long.bin")}), 0);
  ASSERT_TRUE(row(main, "long.bin")) << log();
  // Bytes on the disk.
  ASSERT_TRUE(wait_until([&] {
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(home_ / "Downloads", ec))
      if (entry.path().filename() == "long.bin.vorq.part" && entry.file_size(ec) > 100'000) return true;
    return false;
  }, 30s)) << log();

  ASSERT_EQ(start_again({"-show", "about"}), 0);
  const auto about = window_titled("About Zaro Download");
  ASSERT_TRUE(about) << log();
  tool({"/usr/bin/xdotool", "windowclose", std::to_string(about->x11_window)});
  EXPECT_TRUE(wait_until([&] { return !is_open("About Zaro Download"); }, 20s)) << log();
  ASSERT_TRUE(frames_pass(*now(main), 5)) << "the program goes on\n" << log();
  EXPECT_FALSE(is_open("About Zaro Download")) << "not opened again";

  tool({"/usr/bin/xdotool", "windowclose", std::to_string(x11_window())});
  EXPECT_EQ(wait_for_exit(), 0) << log();
  EXPECT_NE(log().find("the main window was destroyed by another program"), std::string::npos) << log();
  EXPECT_NE(log().find("shutdown: complete"), std::string::npos) << log();
  const Json list = saved_list();
  ASSERT_FALSE(list.is_discarded());
  ASSERT_EQ(list["items"].size(), 1u) << list.dump();
  const Json& item = list["items"][0];
  // Resumed at the next start from what it had.
  EXPECT_GT(item.value("downloaded", 0), 100'000) << item.dump();
  EXPECT_TRUE(fs::exists(home_ / "Downloads" / "long.bin.vorq.json")) << item.dump();
}

}  // namespace

namespace {

// A large screen of its own, with the desktop's font resolution in its X resources (as xrdb sets
// it); empty `resources` leaves them unset.
struct LargeScreen {
  explicit LargeScreen(const std::string& resources) : xvfb("3840x2160x24") {
    Display* d = XOpenDisplay(xvfb.display().c_str());
    if (!d) return;
    if (!resources.empty()) {
      XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
    }
    XSync(d, False);
    XCloseDisplay(d);
  }
  fixture::Xvfb xvfb;
};

// The desktop's scale (Xft.dpi 192: twice the 96 of a plain screen) is the program's: the main
// window opens twice as large as at 96 and draws its rows twice as high.
TEST_F(MainWindowProgram, TheDesktopsScaleSizesTheMainWindowAndWhatItDraws) {
  const auto list = [&] {
    write_list(Json::array({stored_item(1, "scaled.bin", home_, 1000, 500, "Stopped")}), Json{{"language_asked", true}});
  };
  struct Seen {
    UiWindow window;
    UiNode row;
  };
  std::vector<Seen> seen;
  for (const char* resources : {"Xft.dpi:\t96\n", "Xcursor.size:\t48\nXft.dpi:\t192\n"}) {
    SCOPED_TRACE(resources);
    LargeScreen screen(resources);
    list();  // no window place kept from the run before
    const UiWindow window = open({"DISPLAY=" + screen.xvfb.display()});
    const auto node = row(window, "scaled.bin");
    ASSERT_TRUE(node) << log();
    const auto shown = driver_->wait_for_window(kTitle);
    ASSERT_TRUE(shown);
    seen.push_back({*shown, *node});
    ::kill(pid_, SIGTERM);
    ASSERT_EQ(wait_for_exit(), 0) << log();
    driver_.reset();
  }
  EXPECT_EQ(seen[0].window.width, 930);
  EXPECT_EQ(seen[0].window.height, 470);
  EXPECT_EQ(seen[1].window.width, 1860);
  EXPECT_EQ(seen[1].window.height, 940);
  EXPECT_NEAR(seen[1].row.rect.height, 2 * seen[0].row.rect.height, 1.0);
  EXPECT_EQ(saved_list()["settings"].value("interface_size", 0), 100) << "the desktop's scale is not the user's size";
}

// The interface size moves the main window's size with it: at 200 % the window is twice as large
// and shows its whole toolbar and the categories; Ctrl+0 brings back both the scale and the size.
TEST_F(MainWindowProgram, TheInterfaceSizeGrowsTheMainWindowAndCtrl0BringsItBack) {
  LargeScreen screen("");
  write_list(Json::array(), Json{{"language_asked", true}});
  const UiWindow window = open({"DISPLAY=" + screen.xvfb.display()});
  ASSERT_TRUE(driver_->wait_for_node(window, NodeRole::tree, "Categories")) << log();
  const auto sized = [&](int width, int height) {
    return wait_until([&] {
      const auto w = driver_->wait_for_window(kTitle);
      return w && w->width == width && w->height == height;
    }, 20s);
  };
  ASSERT_TRUE(sized(930, 470));
  for (int level = 0; level < 4; ++level) ASSERT_TRUE(driver_->send_key(window, "Ctrl+="));
  EXPECT_TRUE(sized(1860, 940)) << log();
  // Drawn at its new size: the status strip at its foot.
  ASSERT_TRUE(driver_->wait_for_node(window, NodeRole::text, "0 downloads", [](const UiNode& n) {
    return n.rect.y + n.rect.height > 900 && n.rect.y + n.rect.height <= 940;
  })) << log();
  const auto at_200 = driver_->wait_for_window(kTitle);
  ASSERT_TRUE(at_200);
  fs::create_directories(ZD_WINDOWS_ARTEFACTS);
  run_tool({"/usr/bin/env", "DISPLAY=" + screen.xvfb.display(), "/usr/bin/import", "-window", "root", "-crop",
            fmt::format("{}x{}+{}+{}", at_200->width, at_200->height, at_200->x, at_200->y),
            (fs::path(ZD_WINDOWS_ARTEFACTS) / "main-window-200.png").string()});
  // Every control of the toolbar and the categories lie inside the window.
  const auto tree = driver_->wait_for_node(window, NodeRole::tree, "Categories");
  ASSERT_TRUE(tree);
  std::vector<UiNode> inside{*tree};
  for (const char* name : {"Add URL", "Add Torrent", "Options", "Scheduler", "Start Queue", "Stop Queue"}) {
    const auto button = driver_->wait_for_node(window, NodeRole::button, name);
    ASSERT_TRUE(button) << name;
    inside.push_back(*button);
  }
  for (const UiNode& n : inside) {
    SCOPED_TRACE(n.name);
    EXPECT_GE(n.rect.x, 0);
    EXPECT_GE(n.rect.y, 0);
    EXPECT_LE(n.rect.x + n.rect.width, at_200->width);
    EXPECT_LE(n.rect.y + n.rect.height, at_200->height);
  }
  ASSERT_TRUE(driver_->send_key(window, "Ctrl+0"));
  EXPECT_TRUE(sized(930, 470)) << log();
  ::kill(pid_, SIGTERM);
  ASSERT_EQ(wait_for_exit(), 0) << log();
  EXPECT_EQ(saved_list()["settings"].value("interface_size", 0), 100);
}

}  // namespace
