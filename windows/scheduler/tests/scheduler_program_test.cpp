// The real program on a private X server: Downloads > Scheduler opens the Scheduler window, New queue
// makes a queue named in the prompt, the list's row menu puts three downloads into it, the Files
// tab moves one up (the list file's queue order changes), and a start time a minute ahead with a
// stop time after it starts the queue's downloads from nginx and stops them again. Checked in
// nginx's access log and in the list file the program saves.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/child_process.h"
#include "testing/list_file.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/program_test.h"
#include "testing/program_window.h"
#include "testing/ui_driver.h"
#include "testing/window_test.h"
#include "ui/tests/x_window_test.h"

namespace {

using namespace fixture::program_names;

// "HH:MM:SS" of the local time `ahead` from now.
std::string local_time_in(std::chrono::seconds ahead) {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + ahead);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return fmt::format("{:02}:{:02}:{:02}", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

Json item(int id, const std::string& url, const fs::path& dest) {
  return fixture::stored_download({.id = static_cast<std::uint64_t>(id), .url = url, .dest = dest});
}

class SchedulerProgram : public fixture::ProgramTest {
 protected:
  SchedulerProgram() : ProgramTest("scheduler-program", ZD_PROGRAM) {}
  std::optional<Json> saved_queue(const std::string& name) {
    const Json list = saved_list();
    if (!list.is_object() || !list.contains("queues")) return std::nullopt;
    for (const Json& q : list["queues"])
      if (q["name"] == name) return q;
    return std::nullopt;
  }
  bool shot(UiDriver& driver, const UiWindow& w, const std::string& name) {
    return fixture::Screenshots(ZD_SCHEDULER_ARTEFACTS).take(driver, w, name);
  }
};

TEST_F(SchedulerProgram, AQueueMadeInTheWindowIsReorderedAndRunsFromItsStartToItsStopTime) {
  const fs::path access_log = dir_ / "access.log";
  // Slow enough that the downloads are still running at the stop time.
  fixture::NginxServer nginx({.server_extra = "access_log " + access_log.string() + "; limit_rate 20k;"});
  Json items = Json::array();
  const std::vector<std::string> names{"a.bin", "b.bin", "c.bin"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    fixture::write_pattern_file(nginx.root() / names[i], 4'000'000 + i);
    items.push_back(item(static_cast<int>(i + 1), nginx.url("/" + names[i]), home_ / "Downloads" / names[i]));
  }
  const Json queues = Json::array(
      {Json{{"name", "Main download queue"}, {"files_at_once", 4}, {"sync", false}, {"items", Json::array()}},
       Json{{"name", "Synchronization queue"}, {"files_at_once", 4}, {"items", Json::array()}, {"sync", true}}});
  write_list({}, items, {{"queues", queues}});
  const auto main = start();
  ASSERT_TRUE(main);
  UiDriver& driver = program_.driver();

  // Downloads > Scheduler; New queue; the name typed over the proposed one.
  ASSERT_TRUE(press(*main, NodeRole::menubar_item, "Downloads")) << log();
  const auto menu = driver.wait_for_window("zarodownload menu 0");
  ASSERT_TRUE(menu);
  ASSERT_TRUE(press(*menu, NodeRole::menu_item, "Scheduler"));
  const auto w = driver.wait_for_window("Scheduler");
  ASSERT_TRUE(w) << log();
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, "Download limits"));
  ASSERT_TRUE(press(*w, NodeRole::button, "New queue"));
  const auto prompt = driver.wait_for_window("Enter queue name");
  ASSERT_TRUE(prompt) << log();
  ASSERT_TRUE(driver.wait_for_node(*prompt, NodeRole::edit, "Queue name", [](const UiNode& n) {
    return n.value == "Queue # 3" && n.focused;
  }));
  // A default queue's name in other letter case is refused.
  const auto box = driver.find_node(*prompt, NodeRole::edit, "Queue name");
  ASSERT_TRUE(driver.set_value(*prompt, *box, "  main DOWNLOAD queue "));
  ASSERT_TRUE(driver.wait_for_node(*prompt, NodeRole::button, "OK", [](const UiNode& n) { return !n.enabled; }));
  ASSERT_TRUE(driver.wait_for_node(*prompt, NodeRole::text, "There is already a queue with this name"));
  ASSERT_TRUE(driver.set_value(*prompt, *box, "Evening"));
  ASSERT_TRUE(press(*prompt, NodeRole::button, "OK"));
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, "Evening", [](const UiNode& n) { return n.selected == true; }));
  ASSERT_TRUE(press(*w, NodeRole::button, "Apply"));
  ASSERT_TRUE(wait_until([&] { return saved_queue("Evening").has_value(); }, 30s)) << log();

  // The three downloads go into the new queue through the list's row menu.
  for (const std::string& name : names) {
    const auto row = driver.wait_for_node(*main, NodeRole::list_option, name);
    ASSERT_TRUE(row) << name;
    ASSERT_TRUE(driver.act(*main, *row, widgets::NodeAction::context_menu));
    const auto row_menu = driver.wait_for_window("zarodownload menu 0");
    ASSERT_TRUE(row_menu);
    const auto add = driver.wait_for_node(*row_menu, NodeRole::menu_item, "Add to queue");
    ASSERT_TRUE(add);
    ASSERT_TRUE(driver.act(*row_menu, *add, widgets::NodeAction::expand));
    const auto sub = driver.wait_for_window("zarodownload menu 1");
    ASSERT_TRUE(sub);
    ASSERT_TRUE(press(*sub, NodeRole::menu_item, "Evening"));
    ASSERT_TRUE(wait_until([&] {
      return std::ranges::none_of(driver.windows(), [](const UiWindow& o) { return o.title == "zarodownload menu 0"; });
    }, 20s));
  }

  // Files in the queue: the open window took the three in (they were added elsewhere); b.bin moves up.
  ASSERT_TRUE(press(*w, NodeRole::tab, "Files in the queue"));
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, "c.bin"));
  const auto move_up = driver.wait_for_node(*w, NodeRole::button, "Move up");
  ASSERT_TRUE(move_up);
  EXPECT_FALSE(move_up->enabled);
  ASSERT_TRUE(press(*w, NodeRole::list_option, "b.bin"));
  ASSERT_TRUE(press(*w, NodeRole::button, "Move up"));
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, "b.bin", [](const UiNode& n) {
    return n.selected == true && n.position == 1u;
  }));
  EXPECT_TRUE(shot(driver, *w, "scheduler-program-files.png"));
  ASSERT_TRUE(press(*w, NodeRole::button, "Apply"));
  ASSERT_TRUE(wait_until([&] {
    const auto q = saved_queue("Evening");
    return q && (*q)["items"] == Json::array({2, 1, 3});
  }, 30s)) << fixture::read_text_file(dir_ / "downloads.json");

  // Schedule: start a minute ahead, stop twenty seconds after; the times typed as values.
  ASSERT_TRUE(press(*w, NodeRole::tab, "Schedule"));
  ASSERT_TRUE(press(*w, NodeRole::check_box, "Start download at"));
  const std::string start_at = local_time_in(60s), stop_at = local_time_in(80s);
  // The two time pickers, start then stop, read as times.
  const auto picker = [&](std::size_t which) {
    std::optional<UiNode> found;
    (void)wait_until([&] {
      std::vector<UiNode> pickers;
      for (const UiNode& n : driver.nodes(*w))
        if (n.role == NodeRole::spin_box && n.value.find(':') != std::string::npos) pickers.push_back(n);
      if (pickers.size() == 2 && pickers[which].enabled) found = pickers[which];
      return found.has_value();
    }, 20s);
    return found;
  };
  const auto start_picker = picker(0);
  ASSERT_TRUE(start_picker);
  ASSERT_TRUE(driver.set_value(*w, *start_picker, start_at));
  ASSERT_TRUE(press(*w, NodeRole::check_box, "Stop download at"));
  const auto stop_picker = picker(1);
  ASSERT_TRUE(stop_picker);
  ASSERT_TRUE(driver.set_value(*w, *stop_picker, stop_at));
  ASSERT_TRUE(wait_until([&] {
    const auto now = picker(1);
    return now && now->value.find(stop_at.substr(3)) != std::string::npos;
  }, 20s)) << stop_at;
  EXPECT_TRUE(shot(driver, *w, "scheduler-program-schedule.png"));
  ASSERT_TRUE(press(*w, NodeRole::button, "Close"));
  ASSERT_TRUE(wait_until([&] {
    return std::ranges::none_of(driver.windows(), [](const UiWindow& o) { return o.title == "Scheduler"; });
  }, 20s));
  ASSERT_TRUE(wait_until([&] {
    const auto q = saved_queue("Evening");
    return q && (*q)["schedule"]["start_at"].is_array() && (*q)["schedule"]["stop_at"].is_array();
  }, 30s)) << fixture::read_text_file(dir_ / "downloads.json");
  EXPECT_EQ(fixture::read_text_file(access_log).find("GET /"), std::string::npos) << "nothing before the start time";

  // At the start time the queue's downloads are fetched, all three (files at once 4).
  ASSERT_TRUE(wait_until([&] {
    const std::string requests = fixture::read_text_file(access_log);
    return std::ranges::all_of(names, [&](const std::string& n) { return requests.find("GET /" + n) != std::string::npos; });
  }, 150s)) << log();
  ASSERT_TRUE(driver.wait_for_node(*main, NodeRole::list_option, "a.bin",
                                   [](const UiNode& n) { return n.value.find('%') != std::string::npos; }, 30s));
  // At the stop time they stop, unfinished.
  ASSERT_TRUE(wait_until([&] {
    const Json saved = saved_list();
    if (!saved.is_object()) return false;
    return std::ranges::all_of(saved["items"], [](const Json& i) {
      return i["status"] == "Stopped" && i["downloaded"].get<std::uint64_t>() > 0 && i["downloaded"].get<std::uint64_t>() < 4'000'000;
    });
  }, 120s)) << fixture::read_text_file(dir_ / "downloads.json") << log();
}

}  // namespace
