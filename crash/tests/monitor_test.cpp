// The whole path: a program that crashes, aborts, throws, freezes, vanishes or exits normally,
// its monitor, the dump and the report.

#include "crash/monitor.h"
#include "crash/report.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

pid_t spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  return pid;
}

// The exit status, or none when the child has not ended within `limit`.
std::optional<int> wait_for(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

// The first report whose name ends in `suffix`, once it is complete.
std::optional<fs::path> wait_for_report(const fs::path& data, const std::string& suffix,
                                        std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(data / "crashes", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(suffix) && read_text(entry.path()).find("-- System details --") != std::string::npos)
        return entry.path();
    }
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

std::string run_tool(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

class CrashMonitor : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VORQ_CRASH_TEST", "1", 1);
    unsetenv("XDG_RUNTIME_DIR");  // the channel's socket then lies in the data folder's "run"
  }
  pid_t start(const std::string& kind) { return spawn({ZD_CRASH_TEST_PROGRAM, data_.string(), kind}); }

  // A short path, as the sockets in its "run" need.
  fixture::TempFolder folder_{"zd-crash"};
  fs::path data_ = folder_.path();
};

struct FatalCase {
  const char* kind;
  const char* report_suffix;
  const char* signature;  // the start of the signature line
  const char* detail;     // a line the report holds
};

const FatalCase kFatalCases[] = {
    {"crash", "-crash.txt", "Signature: crash in {anonymous}::do_the_work", "SIGSEGV / SEGV_MAPERR at 0x10"},
    {"abort", "-crash.txt", "Signature: crash in", "SIGABRT at 0x0"},
    {"panic", "-panic.txt", "Signature: panic in", "crash test: a panic on purpose"},
};

// The names of the files in `folder` that were written to after they were made or renamed into
// place under a name a reader takes (not a hidden one), as inotify saw them.
std::set<std::string> written_in_place(int watch_fd) {
  std::set<std::string> names;
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(watch_fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      const std::string name = event->len ? event->name : "";
      if ((event->mask & IN_MODIFY) && !name.empty() && name.front() != '.') names.insert(name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return names;
}

TEST_F(CrashMonitor, FatalEndsGiveADumpAndASymbolisedReport) {
  for (const auto& c : kFatalCases) {
    SCOPED_TRACE(c.kind);
    folder_ = fixture::TempFolder("zd-crash");  // each end gets a folder of its own
    data_ = folder_.path();
    // Whoever reads the folder meanwhile never sees a dump or a report half written.
    fs::create_directory(data_ / "crashes");
    fs::permissions(data_ / "crashes", fs::perms::owner_all);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (data_ / "crashes").c_str(), IN_MODIFY), 0);
    const pid_t program = start(c.kind);
    const auto status = wait_for(program, 60s);
    ASSERT_TRUE(status) << "the program never ended";
    // The signal ends it; a sanitised build ends with its own report and exit code instead.
    EXPECT_TRUE(WIFSIGNALED(*status) || WEXITSTATUS(*status) != 0) << *status;

    const auto report = wait_for_report(data_, c.report_suffix, 60s);
    ASSERT_TRUE(report) << "no report";
    const std::string text = read_text(*report);
    EXPECT_NE(text.find(c.signature), std::string::npos) << text;
    EXPECT_NE(text.find(c.detail), std::string::npos) << text;
    EXPECT_NE(text.find("-- Thread that crashed: "), std::string::npos) << text;
    EXPECT_NE(text.find("do_the_work"), std::string::npos) << text;
    EXPECT_NE(text.find("crash/tests/crash_test_program.cpp:"), std::string::npos) << text;
    EXPECT_NE(text.find("Downloads: 3 (1 running), queues: 2"), std::string::npos) << text;
    EXPECT_NE(text.find("Display scale: 1.25"), std::string::npos) << text;

    fs::path dump = *report;
    dump.replace_extension("dmp");
    ASSERT_TRUE(fs::exists(dump));
    EXPECT_EQ(fs::status(data_ / "crashes").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(dump).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(*report).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(written_in_place(watch), std::set<std::string>{});
    ::close(watch);
  }
}

TEST_F(CrashMonitor, DumpOpensInEuStackAndGdb) {
  const pid_t program = start("crash");
  ASSERT_TRUE(wait_for(program, 60s));
  const auto report = wait_for_report(data_, "-crash.txt", 60s);
  ASSERT_TRUE(report);
  fs::path dump = *report;
  dump.replace_extension("dmp");
  const std::string stack = run_tool("eu-stack --core " + dump.string() + " -e " +
                                     ZD_CRASH_TEST_PROGRAM + " 2>&1");
  EXPECT_NE(stack.find("do_the_work"), std::string::npos) << stack;
  const std::string gdb = run_tool(std::string("gdb -batch -nx -ex bt ") + ZD_CRASH_TEST_PROGRAM +
                                   " " + dump.string() + " 2>&1");
  EXPECT_NE(gdb.find("do_the_work"), std::string::npos) << gdb;
}

TEST_F(CrashMonitor, FreezeGivesAReportOfTheWindowThread) {
  const pid_t program = start("freeze");
  const auto report = wait_for_report(data_, "-freeze.txt", 60s);
  kill(program, SIGKILL);
  wait_for(program, 10s);
  ASSERT_TRUE(report) << "no freeze report";
  const std::string text = read_text(*report);
  EXPECT_NE(text.find("Description: The window stopped responding"), std::string::npos) << text;
  EXPECT_NE(text.find("The window did not answer for 8 s: one frame never finished"),
            std::string::npos) << text;
  EXPECT_NE(text.find("-- Window thread (frozen): "), std::string::npos) << text;
  EXPECT_NE(text.find("do_the_work"), std::string::npos) << text;
}

TEST_F(CrashMonitor, FreezeThatEndsIsReportedAsRecovered) {
  const pid_t program = start("spin");
  const auto status = wait_for(program, 60s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  std::optional<std::string> text;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto report = wait_for_report(data_, "-freeze.txt", 1s)) {
      text = read_text(*report);
      if (text->find("It answered again later.") != std::string::npos) break;
    }
  }
  ASSERT_TRUE(text) << "no freeze report";
  EXPECT_NE(text->find("Description: The window stopped responding (it recovered)"),
            std::string::npos) << *text;
  // How much of the time the spinning thread got depends on the machine's load.
  EXPECT_NE(text->find(" of "), std::string::npos) << *text;
  EXPECT_NE(text->find("It answered again later."), std::string::npos) << *text;
}

// A window asleep after a logic step that drew no frame is not frozen: the step's mark stayed
// set, and the watch told of a window that "stopped responding" once it had slept 8 s.
TEST_F(CrashMonitor, AWindowAsleepAfterAStepIsNotFrozen) {
  const pid_t program = start("idle-after-step");
  const auto status = wait_for(program, 60s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_FALSE(wait_for_report(data_, "-freeze.txt", 2s)) << "a freeze report for a sleeping window";
}

TEST_F(CrashMonitor, NormalExitIsQuickAndLeavesNoReport) {
  const auto started = std::chrono::steady_clock::now();
  const pid_t program = start("exit");
  const auto status = wait_for(program, 10s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  // A monitor that held it up would cost the whole answer wait (10 s).
  EXPECT_LT(std::chrono::steady_clock::now() - started, 8s) << "the monitor held the exit up";
  // The monitor removes its socket when the program has gone; no report appears.
  const fs::path socket = data_ / "run" / ("vorq-crash-" + std::to_string(program) + ".sock");
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (fs::exists(socket) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(fs::exists(socket));
  EXPECT_FALSE(wait_for_report(data_, ".txt", 500ms));
  EXPECT_NE(read_text(data_ / "logs" / "monitor.log").find("crash monitor (process "),
            std::string::npos);
}

// A task of the runtime that throws while the program closes ends it without any report; the
// program's log still has the panic.
TEST_F(CrashMonitor, WorkerPanicWhileClosingLeavesNoReport) {
  const pid_t program = start("closing-worker-panic");
  const auto status = wait_for(program, 30s);
  ASSERT_TRUE(status) << "the program never ended";
  EXPECT_FALSE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  const fs::path socket = data_ / "run" / ("vorq-crash-" + std::to_string(program) + ".sock");
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (fs::exists(socket) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(fs::exists(socket)) << "the monitor never ended";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(data_ / "crashes", ec))
    ADD_FAILURE() << "a report or dump: " << entry.path();
  EXPECT_NE(read_text(data_ / "logs" / "vorq.log").find("a task failed while closing"), std::string::npos);
  EXPECT_NE(read_text(data_ / "logs" / "vorq.log").find("(rt-worker-0)"), std::string::npos);
}

TEST_F(CrashMonitor, EndWithoutClosingGivesAnExitReport) {
  const pid_t program = start("vanish");
  ASSERT_TRUE(wait_for(program, 10s));
  const auto report = wait_for_report(data_, "-exit.txt", 30s);
  ASSERT_TRUE(report);
  const std::string text = read_text(*report);
  EXPECT_NE(text.find("Description: ZARO closed unexpectedly"), std::string::npos) << text;
  EXPECT_EQ(text.find("Dump: "), std::string::npos) << text;
  EXPECT_NE(text.find("crash test: vanish"), std::string::npos) << "the program's log is in it";
  EXPECT_NE(text.find("Theme: dark"), std::string::npos) << "the colours shown last, not those of the start";
  EXPECT_NE(text.find("fetching https://***@example.com/f.zip?… into <data>/x"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  EXPECT_EQ(text.find(data_.string()), std::string::npos);
}

}  // namespace

namespace {

// The release form: a program without debug information, its split ".debug" file in the symbols
// folder of its version, found by build-id.
TEST_F(CrashMonitor, SplitDebugFileGivesSourceLines) {
  const fixture::TempFolder bin_folder("zd-crash-bin");
  const fs::path& bin = bin_folder.path();
  const fs::path program = bin / "zarodownload";
  fs::copy_file(ZD_CRASH_TEST_PROGRAM, program);
  const std::string notes = run_tool("readelf -n " + program.string());
  const auto at = notes.find("Build ID: ");
  ASSERT_NE(at, std::string::npos) << notes;
  const std::string id = notes.substr(at + 10, notes.find('\n', at) - at - 10);
  const fs::path debug =
      data_ / "symbols" / ZD_VERSION / ".build-id" / id.substr(0, 2) / (id.substr(2) + ".debug");
  fs::create_directories(debug.parent_path());
  ASSERT_EQ(std::system(("objcopy --only-keep-debug " + program.string() + " " + debug.string() +
                         " && strip --strip-debug " + program.string()).c_str()),
            0);
  ASSERT_EQ(run_tool("readelf -S " + program.string()).find(".debug_line"), std::string::npos);

  const pid_t crashed = spawn({program.string(), data_.string(), "crash"});
  ASSERT_TRUE(wait_for(crashed, 60s));
  const auto report = wait_for_report(data_, "-crash.txt", 60s);
  ASSERT_TRUE(report);
  const std::string text = read_text(*report);
  EXPECT_NE(text.find("crash/tests/crash_test_program.cpp:"), std::string::npos) << text;
}

}  // namespace

namespace {

// The monitor holds its parent through a pidfd. A parent it cannot hold that way is said in its
// log, and the monitor still serves; the right parent gives no warning.
struct ParentCase {
  const char* name;
  bool own_parent;      // the test process, which really is the monitor's parent
  pid_t other_parent;   // else this number
  const char* warning;  // none for a parent held through a pidfd
};

const ParentCase kParentCases[] = {
    {"the real parent", true, 0, nullptr},
    {"a process that cannot exist", false, 0x7fffffff, "crash monitor: cannot watch process 2147483647 ("},
    {"a process that is not the parent", false, 1, "crash monitor: process 1 is not this monitor's parent"},
};

TEST_F(CrashMonitor, ParentIsHeldThroughAPidfdOrTheLogSaysSo) {
  for (const auto& c : kParentCases) {
    SCOPED_TRACE(c.name);
    const fixture::TempFolder folder("zd-crash");
    const fs::path& data = folder.path();
    const fs::path socket = data / "monitor.sock";
    const pid_t parent = c.own_parent ? ::getpid() : c.other_parent;
    const pid_t monitor = spawn({ZD_CRASH_TEST_PROGRAM, "--crash-monitor", socket.string(), "--data",
                                 data.string(), "--parent", std::to_string(parent)});
    // The socket is made after the parent check, so its warning is in the log by then.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!fs::exists(socket) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(fs::exists(socket)) << "the monitor serves";
    const std::string log = read_text(data / "logs" / "monitor.log");
    if (c.warning)
      EXPECT_NE(log.find(c.warning), std::string::npos) << log;
    else
      EXPECT_EQ(log.find("crash monitor: "), std::string::npos) << log;
    ::kill(monitor, SIGKILL);
    EXPECT_TRUE(wait_for(monitor, 10s));
  }
}

}  // namespace
