// The windows around a download's life in the real program on a private X server, driven through
// the test driver: a download from nginx ends in the "Download complete" window whose Open and Open
// folder reach a recording stand-in for the desktop's opener; the delete question removes a
// download with its file or keeps the file; the find window selects the next match and F3 the one
// after it; the Speed Limiter settings change the stored limits; a finished queue's power-off
// counts down, Cancel drops it, Enter cancels it even with the focus on "Turn off now" (under a
// window manager, with real keys) and "Turn off now" reaches a stand-in logind on a private bus; an
// archive protected by a password (made by 7-Zip in the test) is extracted with the password typed
// into its window. Screenshots in English, Arabic and Japanese, light and dark, go to the artefacts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/child_process.h"
#include "testing/hand.h"
#include "testing/openbox.h"
#include "testing/list_file.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/program_test.h"
#include "testing/window_test.h"
#include "texts/ui_language.h"

namespace {

using namespace fixture::program_names;

using fixture::wait_until;

Json stored_item(std::uint64_t id, const std::string& name, const fs::path& folder, std::int64_t size,
                 const char* status, const std::string& description = "") {
  Json item = fixture::stored_download({.id = id,
                                        .url = fmt::format("http://127.0.0.1:9/{}", name),
                                        .dest = folder / name,
                                        .size = size,
                                        .downloaded = std::string(status) == "Complete" ? size : 0,
                                        .status = status});
  item["description"] = description;
  return item;
}

// A stand-in for logind on a private bus: answers CanPowerOff with "yes" and counts PowerOff calls.
class FakeLogind {
 public:
  explicit FakeLogind(const fs::path& folder) : socket_(folder / "system-bus") {
    const fs::path config = folder / "bus.conf";
    fixture::write_text_file(config, fmt::format(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>system</type><listen>unix:path={}</listen>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>)", socket_.string()));
    daemon_ = fixture::spawn_child({"/usr/bin/dbus-daemon", "--nofork", "--config-file=" + config.string()},
                                   folder / "bus.log", "");
    if (!wait_until([&] { return fs::exists(socket_); }, 20s)) return;
    serving_ = std::thread([this] { serve(); });
    ready_ = wait_until([&] { return owned_.load(); }, 20s);
  }
  ~FakeLogind() {
    stop_ = true;
    if (serving_.joinable()) serving_.join();
    fixture::stop_child(daemon_, 10s);
  }
  [[nodiscard]] bool ready() const { return ready_; }
  [[nodiscard]] std::string address() const { return "unix:path=" + socket_.string(); }
  [[nodiscard]] int power_offs() const { return power_offs_.load(); }

 private:
  static int can_power_off(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, "s", "yes"); }
  static int power_off(sd_bus_message* m, void* self, sd_bus_error*) {
    static_cast<FakeLogind*>(self)->power_offs_++;
    return sd_bus_reply_method_return(m, "");
  }
  // The daemon's socket file appears when it binds, a moment before it listens: a connection
  // refused in between is tried again until the daemon takes it (or the test gives up).
  sd_bus* connect() {
    while (!stop_) {
      sd_bus* bus = nullptr;
      if (sd_bus_new(&bus) < 0) return nullptr;
      sd_bus_set_address(bus, address().c_str());
      sd_bus_set_bus_client(bus, 1);
      if (sd_bus_start(bus) >= 0) return bus;
      sd_bus_unref(bus);
      std::this_thread::sleep_for(10ms);
    }
    return nullptr;
  }
  void serve() {
    sd_bus* bus = connect();
    if (!bus) return;
    static const sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("CanPowerOff", "", "s", can_power_off, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("PowerOff", "b", "", power_off, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};
    sd_bus_slot* slot = nullptr;
    if (sd_bus_add_object_vtable(bus, &slot, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", vtable, this) >= 0 &&
        sd_bus_request_name(bus, "org.freedesktop.login1", 0) >= 0) {
      owned_ = true;
      while (!stop_) {
        const int r = sd_bus_process(bus, nullptr);
        if (r < 0) break;
        if (r == 0) sd_bus_wait(bus, 100'000);
      }
    }
    sd_bus_slot_unref(slot);
    sd_bus_flush_close_unref(bus);
  }

  fs::path socket_;
  pid_t daemon_ = -1;
  std::thread serving_;
  std::atomic<bool> stop_{false}, owned_{false};
  std::atomic<int> power_offs_{0};
  bool ready_ = false;
};

class DownloadWindows : public fixture::ProgramTest {
 protected:
  DownloadWindows() : ProgramTest("download-windows", ZD_PROGRAM) {}

  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    // The desktop's opener, recording what it was asked to open, one line each.
    stubs_ = dir_ / "stubs";
    fs::create_directories(stubs_);
    const fs::path opener = stubs_ / "xdg-open";
    fixture::write_text_file(opener, fmt::format("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{}'\n", opened_file().string()));
    fs::permissions(opener, fs::perms::owner_all);
  }

  fs::path opened_file() const { return dir_ / "opened.txt"; }
  std::string opened() const { return fs::exists(opened_file()) ? fixture::read_text_file(opened_file()) : ""; }

  std::vector<std::string> env() const {
    return {"PATH=" + stubs_.string() + ":/usr/bin:/bin",
            // No file manager answers: Open folder opens the folder with the opener.
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir_ / "no-session-bus").string(),
            "DBUS_SYSTEM_BUS_ADDRESS=" + system_bus_};
  }

  UiWindow open() {
    main_ = start(env()).value_or(UiWindow{});
    EXPECT_TRUE(driver().wait_for_node(main_, NodeRole::table, tr("Downloads"))) << log();
    return main_;
  }
  int start_again(const std::vector<std::string>& args) { return run_second(args, env()); }
  void stop() { ProgramTest::stop(20s); }
  Json saved_settings() {
    const Json settings = ProgramTest::saved_settings();
    return settings.is_null() ? Json::object() : settings;
  }
  bool listed(const std::string& name) {
    const Json list = saved_list();
    if (!list.is_object()) return true;
    return std::ranges::any_of(list["items"], [&](const Json& i) { return i["file_name"] == name; });
  }

  void write_list(const Json& items, const Json& settings, const Json& queues = nullptr) {
    Json list = fixture::list_file(settings, items);
    if (!queues.is_null()) list["queues"] = queues;
    fixture::write_text_file(dir_ / "downloads.json", list.dump());
  }

  // An English text as the program shows it in the list's language (`language_`), from the
  // catalogue it ships.
  std::string tr(std::string_view english) const {
    return fixture::shipped_translation(language_, english);
  }
  // A menu text of `context` ("menubar", "menu") as the menu shows it: without its mnemonic's "&".
  std::string menu_text(std::string_view context, std::string_view english) const {
    std::string text = fixture::shipped_translation(language_, english, context);
    std::erase(text, '&');
    return text;
  }
  // The window, button or item of that English title or name, found by its shown text.
  std::optional<UiWindow> dialog(const std::string& title) { return driver().wait_for_window(tr(title)); }
  bool dialog_gone(const std::string& title) {
    return wait_until([&] {
      return std::ranges::none_of(driver().windows(), [&](const UiWindow& w) { return w.title == tr(title); });
    });
  }
  bool press(const UiWindow& w, NodeRole role, const std::string& name) {
    const auto node = driver().wait_for_node(w, role, tr(name), [](const UiNode& n) { return n.enabled; });
    return node && driver().press(w, *node);
  }
  bool set_value(const UiWindow& w, NodeRole role, const std::string& name, const std::string& value) {
    const auto node = driver().wait_for_node(w, role, name);
    return node && driver().act(w, *node, widgets::NodeAction::set_value, value);
  }
  std::optional<std::string> selected_row() {
    for (const UiNode& n : driver().nodes(main_))
      if (n.role == NodeRole::list_option && n.selected == true) return n.name;
    return std::nullopt;
  }
  bool row_selected(const std::string& name) {
    return wait_until([&] { return selected_row() == name; });
  }
  // The Downloads menu's Speed Limiter submenu, once open.
  std::optional<UiWindow> open_speed_limiter_menu() {
    // A press that comes while the menu bar still leaves the menu closed by Escape just before (a
    // loaded machine takes the two in one frame) opens nothing: the title is pressed again then.
    std::optional<UiWindow> menu;
    for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
      const auto title = driver().wait_for_node(main_, NodeRole::menubar_item, menu_text("menubar", "&Downloads"));
      if (!title) return std::nullopt;
      // An open menu is waited for, not pressed shut.
      if (title->expanded != true && !driver().press(main_, *title)) return std::nullopt;
      menu = driver().wait_for_window("zarodownload menu 0", std::chrono::seconds(5));
    }
    if (!menu) return std::nullopt;
    const auto limiter = driver().wait_for_node(*menu, NodeRole::menu_item, menu_text("menu", "Speed &Limiter"));
    if (!limiter || !driver().act(*menu, *limiter, widgets::NodeAction::expand)) return std::nullopt;
    return driver().wait_for_window("zarodownload menu 1");
  }
  // The Downloads menu's Speed Limiter, its Settings... row.
  bool open_speed_settings() {
    const auto sub = open_speed_limiter_menu();
    if (!sub) return false;
    const auto settings = driver().wait_for_node(*sub, NodeRole::menu_item, menu_text("menu", "S&ettings..."));
    return settings && driver().press(*sub, *settings);
  }
  Json power_queues() {
    return Json::array({Json{{"name", "Main download queue"},
                             {"files_at_once", 4},
                             {"sync", false},
                             {"items", Json::array()},
                             {"schedule", {{"start_on_startup", true}, {"turn_off", "ShutDown"}}}},
                        Json{{"name", "Synchronization queue"}, {"files_at_once", 4}, {"items", Json::array()}, {"sync", true}}});
  }

  fs::path stubs_;
  std::string system_bus_ = "unix:path=/nonexistent-system-bus";
  std::string language_ = "en";  // the language the written list sets
  UiWindow main_{};
};

TEST_F(DownloadWindows, ADownloadFromNginxEndsInTheCompleteWindowWhoseOpenAndFolderReachTheOpener) {
  fixture::NginxServer nginx;
  fixture::write_pattern_file(nginx.root() / "first.bin", 120'000);
  fixture::write_pattern_file(nginx.root() / "second.bin", 80'000);
  write_list(Json::array(), Json::object());
  open();

  ASSERT_EQ(start_again({"-d", nginx.url("/first.bin")}), 0);
  auto complete = dialog("Download complete");
  ASSERT_TRUE(complete) << log();
  ASSERT_TRUE(driver().wait_for_node(*complete, NodeRole::text, "Download complete"));
  const std::vector<UiNode> texts = driver().nodes(*complete);
  EXPECT_TRUE(std::ranges::any_of(texts, [](const UiNode& n) {
    return n.role == NodeRole::text && n.name.starts_with("Downloaded ") && n.name.ends_with(" Bytes)");
  })) << "the size line";
  const auto saved = driver().wait_for_node(*complete, NodeRole::text, "~/Downloads/first.bin");
  EXPECT_TRUE(saved) << "the saved path below the home folder";
  ASSERT_TRUE(press(*complete, NodeRole::button, "Open"));
  ASSERT_TRUE(dialog_gone("Download complete"));
  ASSERT_TRUE(wait_until([&] { return opened().find("first.bin") != std::string::npos; })) << opened();
  const fs::path first = fs::path(opened().substr(0, opened().find('\n')));
  EXPECT_TRUE(first.is_absolute()) << first;
  EXPECT_TRUE(fixture::file_matches_pattern(first, 120'000));

  // "Don't show this dialog again", then Open folder: the folder opens and the setting is off.
  ASSERT_EQ(start_again({"-d", nginx.url("/second.bin")}), 0);
  complete = dialog("Download complete");
  ASSERT_TRUE(complete) << log();
  ASSERT_TRUE(press(*complete, NodeRole::check_box, "Don't show this dialog again"));
  ASSERT_TRUE(driver().wait_for_node(*complete, NodeRole::check_box, "Don't show this dialog again",
                                     [](const UiNode& n) { return n.checked == true; }));
  ASSERT_TRUE(press(*complete, NodeRole::button, "Open folder"));
  ASSERT_TRUE(dialog_gone("Download complete"));
  ASSERT_TRUE(wait_until([&] {
    const std::string lines = opened();
    return lines.find('\n') != lines.rfind('\n');
  })) << opened();
  const std::string second_line = opened().substr(opened().find('\n') + 1);
  EXPECT_EQ(fs::path(second_line.substr(0, second_line.find('\n'))), first.parent_path()) << opened();
  EXPECT_TRUE(wait_until([&] { return saved_settings().value("show_complete", true) == false; })) << saved_settings();
  // The windows' record logs the completion windows as they opened and closed.
  EXPECT_TRUE(wait_until([&] { return log().find("window closed: complete-") != std::string::npos; })) << log();
  EXPECT_NE(log().find("window opened: complete-"), std::string::npos);
}

TEST_F(DownloadWindows, TheDeleteQuestionRemovesWithTheFileOrKeepsIt) {
  const fs::path folder = home_ / "Downloads";
  fixture::write_pattern_file(folder / "old-report.pdf", 5'000);
  fixture::write_pattern_file(folder / "kept-photos.zip", 7'000);
  write_list(Json::array({stored_item(1, "old-report.pdf", folder, 5'000, "Complete"),
                          stored_item(2, "kept-photos.zip", folder, 7'000, "Complete")}),
             Json::object());
  open();

  struct Case {
    const char* name;
    bool with_file;
  };
  for (const Case& c : {Case{"old-report.pdf", true}, Case{"kept-photos.zip", false}}) {
    SCOPED_TRACE(c.name);
    // Remove on the first download of the list.
    ASSERT_EQ(start_again({"-show", "delete"}), 0);
    const auto asked = dialog("Confirm deletion of downloads");
    ASSERT_TRUE(asked) << log();
    EXPECT_TRUE(driver().wait_for_node(
        *asked, NodeRole::text,
        fmt::format("Are you sure you want to delete \"{}\" from Zaro Download list of downloads?", c.name)))
        << "the question names the download: " << [&] {
             std::string t;
             for (const UiNode& n : driver().nodes(*asked)) t += fmt::format("[{}] ", n.name);
             return t;
           }();
    // The box starts as the last plain Remove left the delete_files_too setting (off at first).
    const auto box = driver().wait_for_node(*asked, NodeRole::check_box, "Also delete the file from disk");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->checked, c.name != std::string("old-report.pdf"));
    if (box->checked != c.with_file) ASSERT_TRUE(press(*asked, NodeRole::check_box, "Also delete the file from disk"));
    ASSERT_TRUE(driver().wait_for_node(*asked, NodeRole::check_box, "Also delete the file from disk",
                                       [&](const UiNode& n) { return n.checked == c.with_file; }));
    ASSERT_TRUE(press(*asked, NodeRole::button, "Yes"));
    ASSERT_TRUE(dialog_gone("Confirm deletion of downloads"));
    EXPECT_TRUE(wait_until([&] { return !driver().find_node(main_, NodeRole::list_option, c.name); })) << log();
    EXPECT_TRUE(wait_until([&] { return !listed(c.name); })) << "gone from the list file";
    EXPECT_EQ(fs::exists(folder / c.name), !c.with_file);
  }
  // No leaves the download and its file alone.
  fixture::write_pattern_file(folder / "third.bin", 100);
  stop();
  write_list(Json::array({stored_item(1, "third.bin", folder, 100, "Complete")}), Json::object());
  open();
  ASSERT_EQ(start_again({"-show", "delete"}), 0);
  const auto asked = dialog("Confirm deletion of downloads");
  ASSERT_TRUE(asked);
  ASSERT_TRUE(press(*asked, NodeRole::button, "No"));
  ASSERT_TRUE(dialog_gone("Confirm deletion of downloads"));
  EXPECT_TRUE(driver().find_node(main_, NodeRole::list_option, "third.bin"));
  EXPECT_TRUE(fs::exists(folder / "third.bin"));
}

TEST_F(DownloadWindows, FindSelectsTheNextMatchAndFindNextGoesRound) {
  const fs::path folder = home_ / "Downloads";
  write_list(Json::array({stored_item(1, "alpha-one.bin", folder, 10, "Stopped"),
                          stored_item(2, "beta.bin", folder, 10, "Stopped", "holds Alpha in its description"),
                          stored_item(3, "Alpha-two.bin", folder, 10, "Stopped")}),
             Json::object());
  open();
  // F3 before any search opens the window.
  ASSERT_TRUE(driver().send_key(main_, "F3"));
  auto find = dialog("Find file");
  ASSERT_TRUE(find) << log() << "\n" << [&] { std::string t; for (const auto& w : driver().windows()) t += w.title + ";"; return t; }();
  // Nothing typed: Find is disabled.
  EXPECT_TRUE(driver().wait_for_node(*find, NodeRole::button, "Find", [](const UiNode& n) { return !n.enabled; }));
  // The box has the focus: typing goes into it.
  ASSERT_TRUE(driver().wait_for_node(*find, NodeRole::edit, "Find", [](const UiNode& n) { return n.focused; }));
  ASSERT_TRUE(driver().type_text(*find, "ALPHA"));
  ASSERT_TRUE(driver().wait_for_node(*find, NodeRole::edit, "Find", [](const UiNode& n) { return n.value == "ALPHA"; }));
  ASSERT_TRUE(press(*find, NodeRole::button, "Find"));
  ASSERT_TRUE(dialog_gone("Find file"));
  EXPECT_TRUE(row_selected("alpha-one.bin")) << selected_row().value_or("none");
  ASSERT_TRUE(driver().send_key(main_, "F3"));
  EXPECT_TRUE(row_selected("Alpha-two.bin")) << selected_row().value_or("none");
  ASSERT_TRUE(driver().send_key(main_, "F3"));
  EXPECT_TRUE(row_selected("alpha-one.bin")) << "round to the first";

  // Opened again: the last search; with the description ticked and match case, only beta holds "Alpha".
  ASSERT_TRUE(driver().send_key(main_, "Ctrl+F"));
  find = dialog("Find file");
  ASSERT_TRUE(find);
  EXPECT_TRUE(driver().wait_for_node(*find, NodeRole::edit, "Find", [](const UiNode& n) { return n.value == "ALPHA"; }));
  ASSERT_TRUE(set_value(*find, NodeRole::edit, "Find", "Alpha in"));
  ASSERT_TRUE(press(*find, NodeRole::check_box, "Description or part of the description"));
  ASSERT_TRUE(press(*find, NodeRole::check_box, "Match case"));
  ASSERT_TRUE(driver().wait_for_node(*find, NodeRole::check_box, "Match case", [](const UiNode& n) { return n.checked == true; }));
  ASSERT_TRUE(press(*find, NodeRole::button, "Find"));
  ASSERT_TRUE(dialog_gone("Find file"));
  EXPECT_TRUE(row_selected("beta.bin")) << selected_row().value_or("none");
}

TEST_F(DownloadWindows, TheSpeedLimiterSettingsChangeTheStoredLimits) {
  // Left on at the last exit, without "Always turn on Speed Limiter on Zaro Download startup".
  write_list(Json::array(), Json{{"speed_limit_kb", 10}, {"global_limit_kb", 500}, {"speed_limit_on", true},
                                 {"limiter_on_startup", false}});
  open();
  {
    const auto sub = open_speed_limiter_menu();
    ASSERT_TRUE(sub) << log();
    const auto on = driver().wait_for_node(*sub, NodeRole::menu_item, menu_text("menu", "Turn o&n"));
    const auto off = driver().wait_for_node(*sub, NodeRole::menu_item, menu_text("menu", "Turn of&f"));
    ASSERT_TRUE(on && off);
    EXPECT_FALSE(on->checked.value_or(false)) << "the limiter starts off";
    EXPECT_TRUE(off->checked.value_or(false));
    ASSERT_TRUE(driver().send_key(*sub, "Escape"));
    ASSERT_TRUE(driver().send_key(main_, "Escape"));
    ASSERT_TRUE(wait_until([&] {
      return std::ranges::none_of(driver().windows(), [](const UiWindow& w) { return w.title.starts_with("zarodownload menu"); });
    }));
  }
  struct Case {
    const char* per_file;
    const char* global;
    bool ok;
    std::uint64_t stored_per_file, stored_global;
  };
  for (const Case& c : {Case{"250", "900", false, 10, 500}, Case{"250", "900", true, 250, 900},
                        Case{"0", "1200", true, 1, 1200}}) {
    SCOPED_TRACE(fmt::format("{} {} {}", c.per_file, c.global, c.ok ? "OK" : "Cancel"));
    ASSERT_TRUE(open_speed_settings()) << log();
    const auto settings = dialog("Speed Limiter settings");
    ASSERT_TRUE(settings) << log();
    // The global box is disabled until "Limit all downloads together to" is ticked.
    const bool limit_all = driver().wait_for_node(*settings, NodeRole::check_box, "Limit all downloads together to")
                               ->checked.value_or(false);
    if (!limit_all) ASSERT_TRUE(press(*settings, NodeRole::check_box, "Limit all downloads together to"));
    ASSERT_TRUE(set_value(*settings, NodeRole::spin_box, "Maximum download speed for one file", c.per_file));
    for (const UiNode& n : driver().nodes(*settings))
      if (n.role == NodeRole::spin_box && n.rect.x > 100 && n.rect.y > 80)
        ASSERT_TRUE(driver().act(*settings, n, widgets::NodeAction::set_value, c.global));
    ASSERT_TRUE(press(*settings, NodeRole::button, c.ok ? "OK" : "Cancel"));
    ASSERT_TRUE(dialog_gone("Speed Limiter settings"));
    EXPECT_TRUE(wait_until([&] {
      const Json s = saved_settings();
      return s.value("speed_limit_kb", 0) == c.stored_per_file && s.value("global_limit_kb", 0) == c.stored_global;
    })) << saved_settings().dump();
    if (c.ok) EXPECT_TRUE(wait_until([&] { return saved_settings().value("global_limit_on", false); }));
  }
}

TEST_F(DownloadWindows, APowerOffCountsDownCancelDropsItAndTurnOffNowReachesLogind) {
  FakeLogind logind(dir_);
  ASSERT_TRUE(logind.ready()) << fixture::read_text_file(dir_ / "bus.log");
  system_bus_ = logind.address();
  // The main queue starts with the program, holds nothing and so ends at once: its power-off arms.
  write_list(Json::array(), Json::object(), power_queues());
  open();
  auto countdown = dialog("Zaro Download");
  ASSERT_TRUE(countdown) << log();
  ASSERT_TRUE(driver().wait_for_node(*countdown, NodeRole::text, "The download queue is done."));
  const auto seconds = [&]() -> int {
    for (const UiNode& n : driver().nodes(*countdown))
      if (n.role == NodeRole::text && n.name.starts_with("The computer will shut down in "))
        return std::stoi(n.name.substr(std::string_view("The computer will shut down in ").size()));
    return -1;
  };
  const int first = seconds();
  EXPECT_GE(first, 25);
  EXPECT_LE(first, 30);
  EXPECT_TRUE(wait_until([&] { const int s = seconds(); return s >= 0 && s < first; }, 10s)) << "it counts down";
  ASSERT_TRUE(press(*countdown, NodeRole::button, "Cancel"));
  ASSERT_TRUE(dialog_gone("Zaro Download"));
  // Past the deadline nothing was asked of logind.
  std::this_thread::sleep_for(std::chrono::seconds(first + 1));
  EXPECT_EQ(logind.power_offs(), 0);
  stop();

  open();
  countdown = dialog("Zaro Download");
  ASSERT_TRUE(countdown) << log();
  ASSERT_TRUE(press(*countdown, NodeRole::button, "Turn off now"));
  ASSERT_TRUE(dialog_gone("Zaro Download"));
  EXPECT_TRUE(wait_until([&] { return logind.power_offs() == 1; })) << log();
  EXPECT_TRUE(wait_until([&] { return log().find("power: logind took PowerOff") != std::string::npos; })) << log();
}

// Under a window manager, with a person's keys: Enter with the focus moved onto "Turn off now"
// still means the default button, Cancel. The countdown closes and nothing is asked of logind; the
// computer is turned off only by a press of its own button.
TEST_F(DownloadWindows, EnterWithTheFocusOnTurnOffNowCancelsTheCountdown) {
  if (!fixture::Openbox::available()) GTEST_SKIP() << "openbox is missing";
  fixture::Openbox openbox;
  FakeLogind logind(dir_);
  ASSERT_TRUE(logind.ready()) << fixture::read_text_file(dir_ / "bus.log");
  system_bus_ = logind.address();
  write_list(Json::array(), Json::object(), power_queues());
  open();
  const auto countdown = dialog("Zaro Download");
  ASSERT_TRUE(countdown) << log();
  const auto text = driver().wait_for_node(*countdown, NodeRole::text, "The download queue is done.");
  ASSERT_TRUE(text);
  // A click on its text gives the window the keyboard (it opened by itself and took none).
  fixture::Hand hand;
  hand.click_node(*countdown, *text);
  ASSERT_TRUE(wait_until([&] {
    for (const UiWindow& w : driver().windows())
      if (w.title == countdown->title && w.active) return true;
    return false;
  })) << "the countdown never had the keyboard";
  // It opens with the focus on Cancel, its default button; Shift+Tab moves it onto "Turn off now".
  ASSERT_TRUE(driver().wait_for_node(*countdown, NodeRole::button, "Cancel", [](const UiNode& n) { return n.focused; }))
      << names(*countdown);
  hand.key("Shift+Tab");
  ASSERT_TRUE(driver().wait_for_node(*countdown, NodeRole::button, "Turn off now",
                                     [](const UiNode& n) { return n.focused; }))
      << names(*countdown);
  hand.key("Return");
  ASSERT_TRUE(dialog_gone("Zaro Download"));
  // The answer is acted on in the frame that closes the window: a power-off would have been asked.
  EXPECT_EQ(logind.power_offs(), 0);
  EXPECT_EQ(log().find("power: logind took PowerOff"), std::string::npos) << log();
}

TEST_F(DownloadWindows, TheArchivePasswordTypedInItsWindowExtractsTheArchive) {
  fixture::NginxServer nginx;
  const fs::path source = dir_ / "inside";
  fs::create_directories(source);
  fixture::write_text_file(source / "secret-notes.txt", "the contents behind the password\n");
  fixture::run_child({"/usr/bin/7z", "a", "-psesame", "-mhe=on", (nginx.root() / "locked.7z").string(),
                      (source / "secret-notes.txt").string()},
                     dir_ / "7z.log", "");
  ASSERT_TRUE(fs::exists(nginx.root() / "locked.7z")) << fixture::read_text_file(dir_ / "7z.log");
  write_list(Json::array(), Json{{"extract_auto", true}, {"show_complete", false}});
  open();
  ASSERT_EQ(start_again({"-d", nginx.url("/locked.7z")}), 0);
  auto prompt = dialog("Archive password");
  ASSERT_TRUE(prompt) << log();
  // A wrong password first: the prompt asks again.
  ASSERT_TRUE(driver().wait_for_node(*prompt, NodeRole::button, "Extract", [](const UiNode& n) { return !n.enabled; }));
  // The box is found by its id and named by the prompt above it; what is typed is never published.
  const auto secret = [&](const UiWindow& w) -> std::optional<UiNode> {
    for (const UiNode& n : driver().nodes(w))
      if (n.author_id == "archive-password") return n;
    return std::nullopt;
  };
  const auto box = secret(*prompt);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->role, NodeRole::edit);
  EXPECT_EQ(box->name, "locked.7z is protected by a password:");
  ASSERT_TRUE(driver().set_value(*prompt, *box, "wrong"));
  EXPECT_TRUE(wait_until([&] { return driver().find_node(*prompt, NodeRole::button, "Extract").value_or(UiNode{}).enabled; }));
  EXPECT_EQ(secret(*prompt).value_or(UiNode{}).value, "") << "the typed password in the node table";
  ASSERT_TRUE(press(*prompt, NodeRole::button, "Extract"));
  ASSERT_TRUE(wait_until([&] {
    prompt = driver().wait_for_window("Archive password", 1s);
    return prompt && driver().find_node(*prompt, NodeRole::text,
                                        "Wrong password for locked.7z. Type it again:")
                         .has_value();
  })) << log() << [&] {
    std::string t;
    if (prompt)
      for (const UiNode& n : driver().nodes(*prompt)) t += fmt::format("[{}] ", n.name);
    return t;
  }();
  const auto again = secret(*prompt);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->name, "Wrong password for locked.7z. Type it again:");
  ASSERT_TRUE(driver().set_value(*prompt, *again, "sesame"));
  ASSERT_TRUE(press(*prompt, NodeRole::button, "Extract"));
  // Until the extraction wrote the whole file: it is there, empty, while it is being written.
  std::optional<fs::path> extracted;
  EXPECT_TRUE(wait_until([&] {
    for (const auto& e : fs::recursive_directory_iterator(home_ / "Downloads"))
      if (e.path().filename() == "secret-notes.txt") extracted = e.path();
    return extracted && fixture::read_text_file(*extracted) == "the contents behind the password\n";
  })) << log();
  if (extracted) EXPECT_EQ(fixture::read_text_file(*extracted), "the contents behind the password\n");
}

// The windows for a reader to look at: English, Arabic and Japanese, light and dark.
class DownloadWindowsLooks : public DownloadWindows, public testing::WithParamInterface<fixture::WindowLook> {};

TEST_P(DownloadWindowsLooks, Screenshots) {
  const fixture::WindowLook& look = GetParam();
  const fs::path artefacts = fs::path(ZD_DIALOG_ARTEFACTS);
  fs::create_directories(artefacts);
  fixture::NginxServer nginx;
  fixture::write_pattern_file(nginx.root() / "report.bin", 70'000);
  const std::map<std::string, std::string> file_names{
      {"en", "Quarterly report.pdf"}, {"ar", "التقرير الفصلي.pdf"}, {"ja", "四半期報告書.pdf"}};
  const std::string& name = file_names.at(look.language);
  const fs::path folder = home_ / "Downloads";
  fixture::write_pattern_file(folder / name, 100);
  language_ = look.language;
  write_list(Json::array({stored_item(1, name, folder, 100, "Complete")}),
             fixture::look_settings(look), power_queues());
  open();
  const auto shoot = [&](const char* title, const char* button, const char* what) {
    ASSERT_TRUE(wait_until([&] {
      return std::ranges::none_of(driver().windows(), [](const UiWindow& w) { return w.title.starts_with("zarodownload menu"); });
    })) << "the menus closed";
    const auto w = dialog(title);
    ASSERT_TRUE(w) << title << "\n" << log();
    ASSERT_TRUE(driver().wait_for_node(*w, NodeRole::button, tr(button)));
    // A key nothing takes: the window draws frames with its contents on the screen.
    ASSERT_TRUE(driver().send_key(*w, "F12"));
    EXPECT_TRUE(driver().screenshot(*w, artefacts / look.file_name(what)));
  };
  shoot("Zaro Download", "Cancel", "turn-off");
  ASSERT_TRUE(press(*dialog("Zaro Download"), NodeRole::button, "Cancel"));
  ASSERT_TRUE(dialog_gone("Zaro Download"));
  ASSERT_EQ(start_again({"-show", "delete"}), 0);
  shoot("Confirm deletion of downloads", "No", "delete");
  ASSERT_TRUE(press(*dialog("Confirm deletion of downloads"), NodeRole::button, "No"));
  ASSERT_TRUE(dialog_gone("Confirm deletion of downloads"));
  ASSERT_TRUE(driver().send_key(main_, "Ctrl+F"));
  shoot("Find file", "Cancel", "find");
  ASSERT_TRUE(press(*dialog("Find file"), NodeRole::button, "Cancel"));
  ASSERT_TRUE(dialog_gone("Find file"));
  ASSERT_TRUE(open_speed_settings());
  shoot("Speed Limiter settings", "Cancel", "speed-settings");
  ASSERT_TRUE(press(*dialog("Speed Limiter settings"), NodeRole::button, "Cancel"));
  ASSERT_TRUE(dialog_gone("Speed Limiter settings"));
  ASSERT_EQ(start_again({"-d", nginx.url("/report.bin")}), 0);
  shoot("Download complete", "Close", "complete");
  ASSERT_TRUE(press(*dialog("Download complete"), NodeRole::button, "Close"));
  ASSERT_TRUE(dialog_gone("Download complete"));
}
INSTANTIATE_TEST_SUITE_P(Looks, DownloadWindowsLooks, testing::ValuesIn(fixture::looks({"en", "ar", "ja"})),
                         fixture::look_name);

}  // namespace
