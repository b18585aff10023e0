// The real program on a private X server, its clock moved by the test: Downloads > Scheduler opens
// the Scheduler window, New queue makes a queue named in the prompt, the list's row menu puts three
// downloads into it, the Files tab moves one up (the list file's queue order changes), and a daily
// start time with a stop time after it starts the queue's downloads from nginx and stops them
// again, on that day and on the next. A download put off with Download Later while the file
// information window had started it is fetched at a start once today set in the window. Checked
// in nginx's access log, the list's rows and the list file the program saves. Stop All stops a
// running queue with its downloads.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <map>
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

// The program's clock, moved by the seconds in a file it reads (VORQ_TEST_CLOCK).
class MovedClock {
 public:
  explicit MovedClock(fs::path file) : file_(std::move(file)) { set(0); }
  const fs::path& file() const { return file_; }
  // The program's clock reads `hour`:`minute`:`second` local time, `days` after today, from now on.
  void move_to(int days, int hour, int minute, int second) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    tm.tm_mday += days;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    set(static_cast<long long>(std::mktime(&tm) - now));
  }

 private:
  // Written beside and renamed over, so the program never reads half a number.
  void set(long long seconds) {
    const fs::path beside = file_.string() + ".new";
    fixture::write_text_file(beside, std::to_string(seconds));
    fs::rename(beside, file_);
  }
  fs::path file_;
};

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
};

// The picker of the Schedule tab, start (0) or stop (1), once it reads as a time and is enabled.
std::optional<UiNode> time_picker(UiDriver& driver, const UiWindow& w, std::size_t which) {
  std::optional<UiNode> found;
  (void)fixture::wait_until([&] {
    std::vector<UiNode> pickers;
    for (const UiNode& n : driver.nodes(w))
      if (n.role == NodeRole::spin_box && n.value.find(':') != std::string::npos) pickers.push_back(n);
    if (pickers.size() == 2 && pickers[which].enabled) found = pickers[which];
    return found.has_value();
  }, 20s);
  return found;
}

TEST_F(SchedulerProgram, QueuesStartAndStopAtTheirTimesOnTheProgramsClock) {
  // Slow enough that the downloads are still running at the stop time.
  fixture::NginxServer nginx({.server_extra = "limit_rate 10k;"});
  Json items = Json::array();
  const std::vector<std::string> names{"a.bin", "b.bin", "c.bin"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    fixture::write_pattern_file(nginx.root() / names[i], 4'000'000 + i);
    items.push_back(item(static_cast<int>(i + 1), nginx.url("/" + names[i]), home_ / "Downloads" / names[i]));
  }
  fixture::write_pattern_file(nginx.root() / "later.bin", 4'000'000);
  const Json queues = Json::array(
      {Json{{"name", "Main download queue"}, {"files_at_once", 4}, {"sync", false}, {"items", Json::array()}},
       Json{{"name", "Synchronization queue"}, {"files_at_once", 4}, {"items", Json::array()}, {"sync", true}}});
  write_list({{"queue_panel_later", false}}, items, {{"queues", queues}});
  MovedClock clock(dir_ / "clock");
  clock.move_to(0, 9, 0, 0);  // an hour before the first start: the set-up may take its time
  const auto main = start({"VORQ_TEST_CLOCK=" + clock.file().string()});
  ASSERT_TRUE(main);
  UiDriver& driver = program_.driver();
  const auto open_scheduler = [&] {
    EXPECT_TRUE(fixture::choose_menu(driver, *main, {"Downloads", "Scheduler"})) << log();
    const auto w = driver.wait_for_window("Scheduler");
    EXPECT_TRUE(w && driver.wait_for_node(*w, NodeRole::list_option, "Download limits")) << log();
    return w;
  };
  const auto close_scheduler = [&](const UiWindow& w) {
    EXPECT_TRUE(press(w, NodeRole::button, "Close"));
    EXPECT_TRUE(wait_until([&] {
      return std::ranges::none_of(driver.windows(), [](const UiWindow& o) { return o.title == "Scheduler"; });
    }, 20s));
  };
  const auto set_time = [&](const UiWindow& w, std::size_t which, const std::string& at) {
    const auto picker = time_picker(driver, w, which);
    ASSERT_TRUE(picker);
    ASSERT_TRUE(driver.set_value(w, *picker, at));
    ASSERT_TRUE(wait_until([&] {
      const auto now = time_picker(driver, w, which);
      return now && now->value.find(at.substr(3)) != std::string::npos;
    }, 20s)) << at;
  };
  // The saved rows of `files`, once each holds `holds` (nothing when not in time).
  const auto rows_when = [&](const std::vector<std::string>& files, const std::function<bool(const Json&)>& holds) {
    std::map<std::string, Json> rows;
    const bool met = wait_until([&] {
      const Json saved = saved_list();
      if (!saved.is_object() || !saved.contains("items")) return false;
      rows.clear();
      for (const Json& i : saved["items"])
        if (std::ranges::find(files, i["file_name"].get<std::string>()) != files.end()) rows[i["file_name"]] = i;
      return rows.size() == files.size() && std::ranges::all_of(rows, [&](const auto& r) { return holds(r.second); });
    }, 30s);
    return met ? std::optional(rows) : std::nullopt;
  };
  const auto downloading = [](const Json& i) { return i["status"] == "Downloading"; };
  const auto stopped_unfinished = [](const Json& i) {
    const auto done = i["downloaded"].get<std::uint64_t>();
    return i["status"] == "Stopped" && done > 0 && done < 4'000'000;
  };
  // More bytes in each row than in the same row of `before`.
  const auto more_than = [](const std::map<std::string, Json>& now, const std::map<std::string, Json>& before) {
    return std::ranges::all_of(now, [&](const auto& r) {
      return r.second["downloaded"].template get<std::uint64_t>() >
             before.at(r.first)["downloaded"].template get<std::uint64_t>();
    });
  };

  // Downloads > Scheduler; New queue; the name typed over the proposed one.
  auto w = open_scheduler();
  ASSERT_TRUE(w);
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
  ASSERT_TRUE(press(*w, NodeRole::button, "Apply"));
  ASSERT_TRUE(wait_until([&] {
    const auto q = saved_queue("Evening");
    return q && (*q)["items"] == Json::array({2, 1, 3});
  }, 30s)) << fixture::read_text_file(dir_ / "downloads.json");

  // Schedule: daily (as a new queue is) from 10:01:00 to 10:01:30; the times typed as values.
  ASSERT_TRUE(press(*w, NodeRole::tab, "Schedule"));
  ASSERT_TRUE(press(*w, NodeRole::check_box, "Start download at"));
  set_time(*w, 0, "10:01:00");
  ASSERT_TRUE(press(*w, NodeRole::check_box, "Stop download at"));
  set_time(*w, 1, "10:01:30");
  close_scheduler(*w);
  ASSERT_TRUE(wait_until([&] {
    const auto q = saved_queue("Evening");
    return q && (*q)["schedule"]["start_at"] == Json::array({10, 1, 0}) &&
           (*q)["schedule"]["stop_at"] == Json::array({10, 1, 30}) && (*q)["schedule"]["once"].is_null();
  }, 30s)) << fixture::read_text_file(dir_ / "downloads.json");

  // At the start time the queue's downloads are fetched, all three (files at once 4); at the stop
  // time they stop, unfinished.
  ASSERT_TRUE(rows_when(names, [](const Json& i) { return i["status"] == "Stopped" && i["downloaded"] == 0; }));
  clock.move_to(0, 10, 0, 58);
  ASSERT_TRUE(rows_when(names, downloading)) << log();
  clock.move_to(0, 10, 1, 28);
  const auto first_day = rows_when(names, stopped_unfinished);
  ASSERT_TRUE(first_day) << fixture::read_text_file(dir_ / "downloads.json") << log();

  // The next day at the same time they start again, and stop again further on.
  clock.move_to(1, 10, 0, 58);
  ASSERT_TRUE(rows_when(names, downloading)) << "the daily start came again\n" << log();
  clock.move_to(1, 10, 1, 28);
  const auto second_day = rows_when(names, stopped_unfinished);
  ASSERT_TRUE(second_day) << fixture::read_text_file(dir_ / "downloads.json") << log();
  EXPECT_TRUE(more_than(*second_day, *first_day));

  // A download put off with Download Later while it ran (the file information window starts it
  // at once) goes into the main queue; a start once today, set in the window, fetches it.
  program_.start_again({"-show", "addurl"});
  const auto add = driver.wait_for_window("Enter new address to download");
  ASSERT_TRUE(add) << log();
  const auto address = driver.wait_for_node(*add, NodeRole::edit, "Address");
  ASSERT_TRUE(address);
  ASSERT_TRUE(driver.set_value(*add, *address, nginx.url("/later.bin")));
  ASSERT_TRUE(press(*add, NodeRole::button, "OK"));
  const auto info = driver.wait_for_window("Download File Info");
  ASSERT_TRUE(info) << log();
  ASSERT_TRUE(wait_until([&] { return fs::exists(home_ / "Downloads" / "later.bin.vorq.part"); }, 30s))
      << "the early start\n" << log();
  ASSERT_TRUE(press(*info, NodeRole::button, "Download Later"));
  ASSERT_TRUE(wait_until([&] {
    const auto q = saved_queue("Main download queue");
    return q && q->contains("items") && (*q)["items"].size() == 1;
  }, 30s)) << fixture::read_text_file(dir_ / "downloads.json");
  w = open_scheduler();
  ASSERT_TRUE(w);
  ASSERT_TRUE(press(*w, NodeRole::list_option, "Main download queue"));
  ASSERT_TRUE(press(*w, NodeRole::check_box, "Start download at"));
  set_time(*w, 0, "12:00:00");
  ASSERT_TRUE(press(*w, NodeRole::radio_button, "Once at"));
  ASSERT_TRUE(press(*w, NodeRole::button, "Apply"));
  close_scheduler(*w);
  ASSERT_TRUE(wait_until([&] {
    const auto q = saved_queue("Main download queue");
    return q && (*q)["schedule"]["start_at"] == Json::array({12, 0, 0}) && (*q)["schedule"]["once"].is_array();
  }, 30s)) << fixture::read_text_file(dir_ / "downloads.json");
  const auto put_off = rows_when({"later.bin"}, [](const Json& i) { return i["status"] == "Stopped"; });
  ASSERT_TRUE(put_off) << fixture::read_text_file(dir_ / "downloads.json");
  clock.move_to(1, 11, 59, 58);
  ASSERT_TRUE(rows_when({"later.bin"}, downloading))
      << "the timed start fetches what was put off\n" << fixture::read_text_file(dir_ / "downloads.json") << log();
  ASSERT_TRUE(driver.wait_for_node(*main, NodeRole::list_option, "later.bin", [&](const UiNode& n) {
    return n.value.find("/s") != std::string::npos;
  })) << "it receives";
  // What came since is on disk (the download's state file claims it, at most a second after it
  // came, however busy the machine), and the list saved at the end counts it too.
  const std::uint64_t before = put_off->at("later.bin")["downloaded"].get<std::uint64_t>();
  std::uint64_t claimed = 0;
  ASSERT_TRUE(wait_until([&] {
    const Json state = Json::parse(fixture::read_text_file(home_ / "Downloads" / "later.bin.vorq.json"), nullptr, false);
    if (!state.is_object() || !state.contains("segments")) return false;
    claimed = 0;
    for (const Json& seg : state["segments"]) {
      const auto start = seg.value("start", std::uint64_t{0}), cursor = seg.value("cursor", std::uint64_t{0});
      if (cursor > start) claimed += cursor - start;
    }
    return claimed > before;
  }, 30s)) << "claimed " << claimed << " of " << before;
  stop();
  const auto ended = rows_when({"later.bin"}, [](const Json&) { return true; });
  ASSERT_TRUE(ended);
  EXPECT_GT(ended->at("later.bin")["downloaded"].get<std::uint64_t>(), before);
}

// Stop All with a queue running stops the queue as well: the toolbar's Start Queue is offered
// again and the queue's other downloads stay waiting, where the queue used to start the next one
// at once. Checked in the list file the program saves and in nginx's access log.
TEST_F(SchedulerProgram, StopAllStopsTheRunningQueue) {
  const fs::path access_log = dir_ / "access.log";
  fixture::NginxServer nginx({.server_extra = "limit_rate 16k; access_log " + access_log.string() + ";"});
  Json items = Json::array();
  for (int id = 1; id <= 3; ++id) {
    const std::string name = fmt::format("s{}.bin", id);
    fixture::write_pattern_file(nginx.root() / name, 2'000'000);
    Json one = item(id, nginx.url("/" + name), home_ / "Downloads" / name);
    one["status"] = "Queued";
    items.push_back(one);
  }
  write_list(Json::object(), items,
             Json{{"queues", Json::array({Json{{"name", "Main download queue"}, {"files_at_once", 1}, {"items", {1, 2, 3}},
                                               {"sync", false}},
                                          Json{{"name", "Synchronization queue"}, {"files_at_once", 4},
                                               {"items", Json::array()}, {"sync", true}}})}});
  const auto main = start();
  ASSERT_TRUE(main) << log();
  UiDriver& driver = this->driver();
  ASSERT_TRUE(press(*main, NodeRole::button, "Start Queue"));
  const auto status_of = [](const Json& list, int id) {
    if (list.is_object() && list.contains("items"))
      for (const Json& i : list["items"])
        if (i["id"] == id) return i.value("status", "");
    return std::string();
  };
  (void)saved_list_when([&](const Json& list) { return status_of(list, 1) == "Downloading"; });
  ASSERT_TRUE(press(*main, NodeRole::button, "Stop All"));
  EXPECT_TRUE(driver.wait_for_node(*main, NodeRole::button, "Start Queue", [](const UiNode& n) { return n.enabled; }))
      << "the queue stopped\n" << log();
  const Json saved = saved_list_when([&](const Json& list) { return status_of(list, 1) == "Stopped"; });
  EXPECT_EQ(status_of(saved, 1), "Stopped") << saved.dump();
  for (const int id : {2, 3}) EXPECT_EQ(status_of(saved, id), "Queued") << id << ": " << saved.dump();
  EXPECT_EQ(fixture::read_text_file(access_log).find("GET /s2.bin"), std::string::npos) << "the next one never started";
}

}  // namespace
