// Two starts at once against one data folder: one takes the instance lock and serves, the other
// hands its command line over and exits.

#include "ipc/channel_client.h"
#include "ipc/channel_listener.h"
#include "ipc/instance_lock.h"

#include "test_support.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// One start of the program: what it reports on `out` is "owner:<url it received>" or
// "second:ok" / "second:<failure>".
[[noreturn]] void start_instance(int go, int out) {
  char c;
  while (::read(go, &c, 1) > 0) {}  // released together when the parent closes the pipe
  std::string report;
  if (auto lock = ipc::lock_instance()) {
    auto [tx, rx] = ipc::handoff_queue();
    auto listener = ipc::ChannelListener::start(ipc::AppInbox{tx, [] {}});
    if (!listener) {
      report = "owner failed: " + listener.error().message;
    } else {
      auto got = rx.recv_for(15s);
      report = "owner:" + (got && got->request.url ? *got->request.url : std::string("nothing"));
    }
  } else {
    const auto request = ipc::parse_launch_args({"/d", "https://example.com/file.zip", "/n"});
    const auto failure = ipc::hand_off_with_retries(*request, 10s);
    report = "second:" + failure.value_or("ok");
  }
  (void)!::write(out, report.data(), report.size());
  ::_exit(0);
}

TEST(HandOff, TwoStartsAtOnce) {
  const fixture::TempFolder dir("zd-ipc");
  ipc_test::ScopedEnv data("VORQ_DATA_DIR", (dir.path() / "data").string());
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  struct Child {
    pid_t pid;
    int out;
  };
  std::vector<Child> children;
  for (int i = 0; i < 2; ++i) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(go[1]);
      ::close(out[0]);
      start_instance(go[0], out[1]);
    }
    ::close(out[1]);
    children.push_back({pid, out[0]});
  }
  ::close(go[0]);
  ::close(go[1]);  // both start now

  std::vector<std::string> reports;
  for (const auto& child : children) {
    std::string report;
    char buf[512];
    for (ssize_t n; (n = ::read(child.out, buf, sizeof buf)) > 0;) report.append(buf, static_cast<std::size_t>(n));
    ::close(child.out);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    reports.push_back(report);
  }
  std::sort(reports.begin(), reports.end());
  EXPECT_EQ(reports, (std::vector<std::string>{"owner:https://example.com/file.zip", "second:ok"}));
  // The owner removed its channel file when it ended.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "data" / "ipc.json"));
}

}  // namespace
