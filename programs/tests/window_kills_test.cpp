// The real window program on a private X server, killed (SIGKILL) at random moments right after it
// answered: hand-offs it said "ok" to, a setting it confirmed and the lines it logged must all be
// there after the restart, and no part or state file may be left that no download names.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <fmt/format.h>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testing/child_process.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/private_home.h"
#include "testing/program_test.h"

// Named: the folder's tests are built as one unit.
namespace window_kills {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using KillJson = nlohmann::json;

int ended_with(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The exit status once the child ended within `wait`; nullopt, with the child killed, when it
// did not.
std::optional<int> ended_within(pid_t pid, std::chrono::milliseconds wait) {
  const auto end = std::chrono::steady_clock::now() + wait;
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (ended < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      (void)ended_with(pid);
      return std::nullopt;
    }
    std::this_thread::sleep_for(5ms);
  }
}

// The program is started as a desktop starts it, without the test driver, so that nothing but the
// kill ends it.
class WindowKills : public fixture::ProgramTest {
 protected:
  WindowKills() : ProgramTest("window-kills", ZD_APP_PATH) {}

  void TearDown() override {
    fixture::stop_child(pid_, 10s);
    ProgramTest::TearDown();
  }

  std::vector<std::string> command(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> c{program};
    c.insert(c.end(), args.begin(), args.end());
    return fixture::PrivateHome(home_, dir_).command(c);
  }

  // The list file of a first start: no questions, hand-offs straight into the list; the home's
  // download folder.
  void write_settings(bool automation_api, bool show_start_dialog = false) {
    const KillJson list{{"version", 3},
                    {"next_id", 1},
                    {"items", KillJson::array()},
                    {"settings",
                     {{"language_asked", true},
                      {"show_start_dialog", show_start_dialog},
                      {"automation_api", automation_api}}}};
    fixture::write_text_file(dir_ / "downloads.json", list.dump());
    fs::create_directories(home_ / "Downloads");
  }

  void launch() {
    pid_ = fixture::spawn_child(command(ZD_APP_PATH, {}), dir_ / "program.log", "");
    ASSERT_GT(pid_, 0);
  }
  void kill_now() {
    ::kill(pid_, SIGKILL);
    (void)ended_with(pid_);
    pid_ = -1;
  }
  std::string program_log() { return fixture::read_text_file(dir_ / "program.log"); }

  struct Ran {
    int status = -1;
    std::string out;
  };
  Ran cli(const std::vector<std::string>& args) {
    const fs::path out = dir_ / "cli.out";
    Ran ran;
    ran.status = fixture::run_child(command(ZD_LAUNCHER_PATH, args), out, "");
    ran.out = fixture::read_text_file(out);
    return ran;
  }

  // A command's answer once the running program answered it in time. Its first windows can hold
  // its steps for longer than the channel waits for an answer (2 s) on a loaded machine; the command
  // then says "did not answer in time" and is given again, as a person would (starting or setting
  // what a late answer already did is no failure).
  Ran cli_answered(const std::vector<std::string>& args) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    for (;;) {
      auto ran = cli(args);
      if (ran.out.find("(timeout)") == std::string::npos || std::chrono::steady_clock::now() > end) return ran;
      std::this_thread::sleep_for(50ms);
    }
  }

  // The answer of `status` once the running program's App answers at all (its window is up and its
  // steps run); nullopt when none came within the deadline.
  std::optional<Ran> wait_for_status() {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
      auto ran = cli({"--json", "status"});
      if (ran.out.find("\"downloads\"") != std::string::npos || ran.out.find("api-off") != std::string::npos)
        return ran;
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

  // The running program's list by address; fails the test when it does not answer.
  std::optional<KillJson> wait_for_list() {
    const auto ran = wait_for_status();
    if (!ran) {
      ADD_FAILURE() << "the program never answered\n" << program_log();
      return std::nullopt;
    }
    const auto answer = KillJson::parse(ran->out, nullptr, false);
    if (answer.is_discarded() || !answer.contains("downloads")) {
      ADD_FAILURE() << ran->out;
      return std::nullopt;
    }
    return answer["downloads"];
  }

  // Part and state files in the download folders whose download is not in `downloads`.
  std::vector<std::string> orphans(const KillJson& downloads) {
    std::set<fs::path> named;
    for (const auto& row : downloads)
      named.insert(fs::path(row["path"].get<std::string>()) / row["file"].get<std::string>());
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(home_ / "Downloads")) {
      const std::string name = entry.path().filename().string();
      for (const std::string_view suffix : {".vorq.part", ".vorq.json"}) {
        if (!name.ends_with(suffix)) continue;
        const fs::path target = entry.path().parent_path() / name.substr(0, name.size() - suffix.size());
        if (!named.contains(target)) found.push_back(entry.path().string());
      }
    }
    return found;
  }

  pid_t pid_ = -1;
};

// Two hand-offs at once, both answered "ok", then the kill 0-50 ms later: after the restart both are
// in the list, and every part or state file on disk belongs to a download of the list.
TEST_F(WindowKills, HandOffsAnsweredOkSurviveAKill) {
  fixture::NginxServer nginx({.server_extra = "limit_rate 256k;"});
  constexpr int kRounds = 20;
  fixture::write_pattern_file(nginx.root() / "file.bin", 4'000'000);
  for (int round = 0; round < kRounds; ++round)
    for (const char* side : {"a", "b"})
      fs::create_hard_link(nginx.root() / "file.bin", nginx.root() / fmt::format("r{}{}.bin", round, side));
  write_settings(true);

  std::mt19937 random(20261227);
  std::uniform_int_distribution<int> delay_ms(0, 50);
  std::vector<std::string> handed;
  for (int round = 0; round <= kRounds; ++round) {
    SCOPED_TRACE(round);
    launch();
    const auto downloads = wait_for_list();
    ASSERT_TRUE(downloads);
    std::set<std::string> listed;
    for (const auto& row : *downloads) listed.insert(row["url"].get<std::string>());
    for (const auto& url : handed) EXPECT_TRUE(listed.contains(url)) << url << " is lost\n" << downloads->dump();
    const auto left = orphans(*downloads);
    EXPECT_TRUE(left.empty()) << fmt::format("{}", fmt::join(left, ", "));
    if (::testing::Test::HasFailure() || round == kRounds) break;

    std::vector<pid_t> senders;
    for (const char* side : {"a", "b"}) {
      handed.push_back(nginx.url(fmt::format("/r{}{}.bin", round, side)));
      senders.push_back(fixture::spawn_child(command(ZD_APP_PATH, {"-d", handed.back(), "-n"}),
                                             dir_ / fmt::format("send-{}.log", side), ""));
    }
    // A hand-off answers within its channel's time limits, however the program fares.
    for (std::size_t i = 0; i < senders.size(); ++i) {
      const std::string sent_log = fmt::format("send-{}.log", i ? "b" : "a");
      const auto status = ended_within(senders[i], 60s);
      ASSERT_TRUE(status) << "the hand-off never ended\n"
                          << fixture::read_text_file(dir_ / sent_log) << "\nthe program:\n" << program_log();
      ASSERT_EQ(*status, 0) << fixture::read_text_file(dir_ / sent_log);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
    kill_now();
  }
}

// A kill at a random point of a completion (as the part file takes the file's name, as the state
// file goes, as the list learns of it, often before the list knows the size): after the restart the
// download ends Complete in its own file, byte for byte, and is never fetched again under a new name.
TEST_F(WindowKills, AKillAsAFileCompletesNeverDownloadsItAgain) {
  fixture::NginxServer nginx({.server_extra = "limit_rate 2m;"});
  constexpr int kRounds = 20;
  constexpr std::uint64_t kSize = 700'000;
  fixture::write_pattern_file(nginx.root() / "file.bin", kSize);
  for (int round = 0; round < kRounds; ++round)
    fs::create_hard_link(nginx.root() / "file.bin", nginx.root() / fmt::format("c{}.bin", round));
  write_settings(true);

  std::mt19937 random(271227);
  std::uniform_int_distribution<int> delay_ms(0, 30);
  const auto row_of = [](const KillJson& downloads, const std::string& url) -> std::optional<KillJson> {
    for (const auto& row : downloads)
      if (row["url"] == url) return row;
    return std::nullopt;
  };
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const std::string name = fmt::format("c{}.bin", round);
    const std::string url = nginx.url("/" + name);
    launch();
    ASSERT_TRUE(wait_for_list());
    const int sent = fixture::run_child(command(ZD_APP_PATH, {"-d", url, "-n"}), dir_ / "send.log", "");
    ASSERT_EQ(sent, 0) << fixture::read_text_file(dir_ / "send.log");
    const auto listed = wait_for_list();
    ASSERT_TRUE(listed);
    const auto added = row_of(*listed, url);
    ASSERT_TRUE(added) << listed->dump();
    const fs::path target = fs::path((*added)["path"].get<std::string>()) / name;
    // The moment the file is complete under its name, and a little after.
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!fs::exists(target) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(fs::exists(target)) << program_log();
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
    kill_now();

    launch();
    auto downloads = wait_for_list();
    ASSERT_TRUE(downloads);
    auto row = row_of(*downloads, url);
    ASSERT_TRUE(row) << downloads->dump();
    if ((*row)["status"] != "Complete") {
      const auto started = cli_answered({"start", std::to_string((*row)["id"].get<std::uint64_t>())});
      ASSERT_EQ(started.status, 0) << started.out << row->dump() << "\n" << program_log();
    }
    const auto done_by = std::chrono::steady_clock::now() + 60s;
    while ((*row)["status"] != "Complete" && (*row)["status"] != "Error" && std::chrono::steady_clock::now() < done_by) {
      std::this_thread::sleep_for(50ms);
      downloads = wait_for_list();
      ASSERT_TRUE(downloads);
      row = row_of(*downloads, url);
      ASSERT_TRUE(row);
    }
    EXPECT_EQ((*row)["status"], "Complete") << row->dump();
    EXPECT_EQ((*row)["file"], name) << row->dump();
    EXPECT_EQ((*row)["size"], kSize) << row->dump();
    EXPECT_TRUE(fixture::file_matches_pattern(target, kSize)) << target;
    EXPECT_FALSE(fs::exists(target.parent_path() / fmt::format("c{} (1).bin", round))) << "downloaded again";
    const auto left = orphans(*downloads);
    EXPECT_TRUE(left.empty()) << fmt::format("{}", fmt::join(left, ", "));
    kill_now();
    if (::testing::Test::HasFailure()) break;
  }
}

// `api on` and `api off` answered, then the kill within 0.2 s: the restarted program has the setting
// it answered with.
TEST_F(WindowKills, AnAnsweredApiSettingSurvivesAKill) {
  write_settings(false);
  std::mt19937 random(1227);
  std::uniform_int_distribution<int> delay_ms(0, 200);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const bool on = round % 2 == 0;
    launch();
    ASSERT_TRUE(wait_for_status()) << program_log();
    const auto set = cli_answered({"api", on ? "on" : "off"});
    ASSERT_EQ(set.status, 0) << set.out;
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
    kill_now();
    launch();
    const auto status = wait_for_status();
    ASSERT_TRUE(status) << program_log();
    EXPECT_EQ(status->out.find("api-off") == std::string::npos, on) << status->out;
    kill_now();
  }
}

// The assistant's add_download calls, each answered before the kill: one into a folder that isn't
// there is refused naming the folder (no window waits for a person while the assistant hears
// "added"), one into an existing folder and one without a folder are added, and both are in the
// list after the restart although the start dialog is on.
TEST_F(WindowKills, AssistantAddsAreRefusedOrKeptAcrossAKill) {
  fixture::NginxServer nginx({.server_extra = "limit_rate 256k;"});
  fixture::write_pattern_file(nginx.root() / "a.bin", 2'000'000);
  fixture::write_pattern_file(nginx.root() / "b.bin", 2'000'000);
  fixture::write_pattern_file(nginx.root() / "c.bin", 2'000'000);
  write_settings(true, true);
  fs::create_directories(home_ / "Downloads" / "here");
  const fs::path missing = home_ / "Downloads" / "not-made";
  launch();
  ASSERT_TRUE(wait_for_status()) << program_log();

  struct Call {
    std::string url;
    std::optional<fs::path> folder;
    std::string want;  // in the tool's text
    bool error;
  };
  const Call calls[] = {
      {nginx.url("/a.bin"), missing, "the folder " + missing.string() + " is no existing folder", true},
      {nginx.url("/b.bin"), home_ / "Downloads" / "here", "and started it", false},
      {nginx.url("/c.bin"), std::nullopt, "and started it", false},
  };
  std::string input = R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})" "\n";
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    KillJson arguments{{"url", calls[i].url}};
    if (calls[i].folder) arguments["folder"] = calls[i].folder->string();
    input += KillJson{{"jsonrpc", "2.0"},
                      {"id", i + 1},
                      {"method", "tools/call"},
                      {"params", {{"name", "add_download"}, {"arguments", arguments}}}}
                 .dump() +
             "\n";
  }
  fixture::write_text_file(dir_ / "mcp.in", input);
  const int status = fixture::run_child(
      command("/bin/sh", {"-c", "exec \"$0\" < \"$1\"", ZD_MCP_PATH, (dir_ / "mcp.in").string()}), dir_ / "mcp.out", "");
  ASSERT_EQ(status, 0) << fixture::read_text_file(dir_ / "mcp.out");
  std::istringstream lines(fixture::read_text_file(dir_ / "mcp.out"));
  std::map<std::uint64_t, KillJson> results;
  for (std::string line; std::getline(lines, line);) {
    const auto reply = KillJson::parse(line, nullptr, false);
    if (!reply.is_discarded() && reply.contains("result") && reply["id"].is_number()) results[reply["id"]] = reply["result"];
  }
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    SCOPED_TRACE(calls[i].url);
    ASSERT_TRUE(results.contains(i + 1)) << fixture::read_text_file(dir_ / "mcp.out");
    const KillJson& result = results[i + 1];
    EXPECT_EQ(result.value("isError", false), calls[i].error) << result.dump();
    EXPECT_NE(result.dump().find(calls[i].want), std::string::npos) << result.dump();
  }
  kill_now();

  launch();
  const auto downloads = wait_for_list();
  ASSERT_TRUE(downloads);
  std::map<std::string, std::string> folder_of;
  for (const auto& row : *downloads) folder_of[row["url"].get<std::string>()] = row["path"].get<std::string>();
  EXPECT_FALSE(folder_of.contains(calls[0].url)) << downloads->dump();
  ASSERT_TRUE(folder_of.contains(calls[1].url)) << downloads->dump();
  EXPECT_EQ(fs::path(folder_of[calls[1].url]), fs::canonical(home_ / "Downloads" / "here"));
  EXPECT_TRUE(folder_of.contains(calls[2].url)) << downloads->dump();
  EXPECT_FALSE(fs::exists(missing));
}

// Lines the program logged before a kill are in its log file: none waits in a buffer.
TEST_F(WindowKills, LoggedLinesAreInTheLogFileAfterAKill) {
  write_settings(true);
  launch();
  ASSERT_TRUE(wait_for_status()) << program_log();
  // What the program wrote on its standard error (unbuffered) before the kill.
  const std::string told = program_log();
  kill_now();
  const std::string file = fixture::read_text_file(dir_ / "logs" / "vorq.log");
  // "2026-12-27 17:40:09.123 INFO  zarodownload::app: text": the file has "zarodownload::app: text"
  // after the level and the thread's name.
  const std::regex logged(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} +[A-Z]+ +(\S+: .*)$)");
  std::istringstream lines(told);
  int seen = 0;
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, logged)) continue;
    ++seen;
    EXPECT_NE(file.find(match[1].str()), std::string::npos) << match[1] << " is not in vorq.log:\n" << file;
  }
  EXPECT_GT(seen, 0) << told;
}

}  // namespace window_kills
