// The program killed (SIGKILL) at random moments of a download and resumed from its state file
// each time: nothing that reached the state file may be lost or wrong, so the final file is whole.
#include "testing/child_process.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1'048'576;

// Runs the program with its output in `log`; returns its pid.
pid_t spawn_program(const std::vector<std::string>& args, const fs::path& log) {
  std::vector<std::string> argv = {ZD_APP_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return fixture::spawn_child(std::move(argv), log, {});
}

int wait_exit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

class KillResume : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "out");
    fs::create_directories(dir_ / "data");
    setenv("VORQ_DATA_DIR", (dir_ / "data").c_str(), 1);
  }
  const fixture::TempFolder folder_{"zd-kill"};
  const fs::path dir_ = folder_.path();
};

// Its output read by a program that stopped reading (`get … | head -c 1`): the download goes on to
// its end and its status, the failed writes ignored.
TEST_F(KillResume, AClosedOutputDoesNotEndTheDownload) {
  fixture::NginxServer nginx;
  const std::uint64_t size = 3 * kMiB + 5;
  fixture::write_pattern_file(nginx.root() / "file.bin", size);
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  ::close(out[0]);  // nobody reads: the first progress line already fails
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const auto err = dir_ / "err.txt";
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> args = {ZD_APP_PATH, "--cli", "get", nginx.url("/file.bin"), "-o", (dir_ / "out").string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ASSERT_EQ(rc, 0);
  const int status = wait_exit(pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << fixture::read_text_file(err);
  EXPECT_TRUE(fixture::file_matches_pattern(dir_ / "out" / "file.bin", size));
}

TEST_F(KillResume, RepeatedKillsThenResumeGiveTheWholeFile) {
  fixture::NginxServer nginx({.server_extra = "limit_rate 512k;"});
  const std::uint64_t size = 40 * kMiB + 4321;
  fixture::write_pattern_file(nginx.root() / "file.bin", size);
  const fs::path target = dir_ / "out" / "file.bin";
  const fs::path state = dir_ / "out" / "file.bin.vorq.json";
  const fs::path log = dir_ / "program.log";

  std::mt19937 random(20261216);
  std::uniform_int_distribution<int> wait_ms(100, 800);
  int kills = 0;
  for (int round = 0; round < 30 && kills < 12 && !fs::exists(target); ++round) {
    SCOPED_TRACE(round);
    pid_t pid = -1;
    if (round == 0) {
      pid = spawn_program({"--cli", "get", nginx.url("/file.bin"), "-o", (dir_ / "out").string(), "-c", "8"}, log);
      ASSERT_GT(pid, 0);
      // Once the first state file is there, every later start resumes from it.
      for (int i = 0; i < 1000 && !fs::exists(state); ++i) std::this_thread::sleep_for(10ms);
      ASSERT_TRUE(fs::exists(state)) << fixture::read_text_file(log);
    } else {
      ASSERT_TRUE(fs::exists(state)) << fixture::read_text_file(log);
      pid = spawn_program({"--cli", "resume", state.string(), "-c", "8"}, log);
      ASSERT_GT(pid, 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms(random)));
    kill(pid, SIGKILL);
    const int status = wait_exit(pid);
    if (WIFSIGNALED(status)) ++kills;
  }
  EXPECT_GE(kills, 10) << fixture::read_text_file(log);

  if (!fs::exists(target)) {
    ASSERT_TRUE(fs::exists(state)) << fixture::read_text_file(log);
    const pid_t pid = spawn_program({"--cli", "resume", state.string(), "-c", "8"}, log);
    ASSERT_GT(pid, 0);
    const int status = wait_exit(pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << fixture::read_text_file(log);
  }
  EXPECT_TRUE(fixture::file_matches_pattern(target, size)) << fixture::read_text_file(log);
  EXPECT_FALSE(fs::exists(state));
  EXPECT_FALSE(fs::exists(dir_ / "out" / "file.bin.vorq.part"));
}

}  // namespace
