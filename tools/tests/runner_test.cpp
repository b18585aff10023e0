/*
 * Runs small shell scripts, and yt-dlp where it is installed, as child processes to check how
 * output is captured, failures are worded and processes are ended. A script made by the fixture
 * goes either to run_captured, which returns the output or an error in one call, or to
 * ToolProcess::spawn, where the test takes the output stream and waits or drops the process
 * itself. Tests about killing have the script write process ids to files, which are read back and
 * polled until those processes are gone. Two tests need no process: they feed failure_message and
 * LineSplitter directly.
 */
#include "tools/process/tool_process.h"

#include "testing/child_process.h"
#include "tools/tests/tool_fixtures.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <thread>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives each test a folder of its own for scripts and pid files, removed when the test ends.
class Runner : public ::testing::Test {
 protected:
  void SetUp() override { root_ = fixture::make_temp_folder("tools-runner"); }
  void TearDown() override { fs::remove_all(root_); }
  proc::Command tool(const std::string& body) {
    // The counter gives every script a new name, so one test can make several without overwriting
    // a script that may still be running.
    const auto path = root_ / ("tool" + std::to_string(count_++));
    tools_fixture::write_script(path, body);
    return proc::Command{.program = path};
  }
  // A zombie counts as gone: whoever adopted it may be slow to reap it.
  static bool alive(pid_t pid) {
    const auto stat = fixture::read_text_file("/proc/" + std::to_string(pid) + "/stat");
    // The state letter follows the program name, as in "123 (sleep) S". The name may itself
    // contain ")" or blanks, so the search runs from the end, and a text without ")" counts as
    // gone.
    const auto paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
  }
  // Waits up to 5 s for the process to be gone.
  static bool gone(pid_t pid) {
    for (int i = 0; i < 500 && alive(pid); ++i) std::this_thread::sleep_for(10ms);
    // Asks once more, because the process may have ended during the last sleep.
    return !alive(pid);
  }
  fs::path root_;
  int count_ = 0;
};

TEST(FailureMessage, TakesTheNewestErrorLineAndOneCookieNote) {
  struct Case {
    const char* name;
    std::vector<std::string> lines, warnings;
    std::string want;
  };
  // The newest ERROR line wins over later plain lines, and repeated prefixes and outer blanks are
  // stripped. A cookie note is added in brackets unless the message already holds it, and it may
  // also come from an older line, such as the one about the keyring.
  const Case cases[] = {
      {"silent", {}, {}, "it stopped without saying why"},
      {"newest ERROR line over later lines", {"ERROR: first", "ERROR: second", "note"}, {}, "second"},
      {"repeated prefix", {"ERROR:ERROR:   the text "}, {}, "the text"},
      {"no ERROR line: newest line", {"a", "  last one  "}, {}, "last one"},
      {"cookie warning added", {"WARNING: could not read the cookie database", "ERROR: login needed"},
       {"could not read the cookie database"}, "login needed (could not read the cookie database)"},
      {"cookie text already in the message", {"ERROR: failed to load cookies"}, {"failed to load cookies"},
       "failed to load cookies"},
      {"cookie line found among the lines", {"ERROR: keyring is locked", "ERROR: sign in"}, {},
       "sign in (keyring is locked)"},
  };
  for (const auto& c : cases) EXPECT_EQ(proc::failure_message(c.lines, c.warnings), c.want) << c.name;
}

TEST_F(Runner, CapturedRunsGiveOutputOrOneLineFailures) {
  // With exit code 0 the error stream doesn't matter, even if it holds an ERROR line, and it isn't
  // mixed into the result.
  const auto ok = proc::run_captured(tool("echo out; echo 'ERROR: ignored' >&2; exit 0\n"), "yt-dlp", 10s);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, "out\n");

  const auto failed = proc::run_captured(tool("echo 'ERROR: no video here' >&2; echo done >&2; exit 1\n"), "yt-dlp", 10s);
  EXPECT_EQ(proc::describe(failed.error()), "yt-dlp failed: no video here");

  // The script kills its own shell, so there is neither an exit code nor a line to quote; that
  // still counts as a failure.
  const auto crashed = proc::run_captured(tool("kill -SEGV $$\n"), "gallery-dl", 10s);
  EXPECT_EQ(proc::describe(crashed.error()), "gallery-dl failed: it stopped without saying why");

  // A program that can't be started has a kind of its own, and its message ends with the system's
  // error text.
  const auto missing = proc::run_captured(proc::Command{.program = root_ / "nothing-here"}, "yt-dlp", 10s);
  EXPECT_EQ(missing.error().kind, proc::ToolError::Kind::Start);
  EXPECT_EQ(proc::describe(missing.error()), "could not start yt-dlp: No such file or directory");
}

// What is read of a tool is bounded: an answer past 16 MiB (one yt-dlp -J with a title of tens
// of megabytes, or output that never ends) stops the tool and says so, and an error line that never
// ends is kept to its first 16 KiB while the rest streams past.
TEST_F(Runner, OutputPastItsBoundStopsTheToolAndLongLinesAreCut) {
  // Linux gives this figure in KiB, and as a peak it never falls, so a difference between two
  // calls shows only growth beyond the earlier maximum.
  const auto peak_kib = [] {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
  };
  // Builds one JSON answer whose title is 40 million a's, well past 16 MiB, by turning zero bytes
  // into letters.
  const std::string huge_title = "printf '{\"title\":\"'; head -c 40000000 /dev/zero | tr '\\0' a; printf '\"}\\n'\n";
  const std::tuple<const char*, std::string> too_long[] = {
      {"one answer of 40 MB", huge_title},
      {"an answer that never ends", "exec cat /dev/zero\n"},
  };
  for (const auto& [name, body] : too_long) {
    SCOPED_TRACE(name);
    const auto started = std::chrono::steady_clock::now();
    const auto out = proc::run_captured(tool(body), "yt-dlp", 20s);
    // Half the 20 s limit: the size bound has to stop the tool, not the clock.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().kind, proc::ToolError::Kind::TooLong);
    EXPECT_EQ(proc::describe(out.error()), "yt-dlp wrote too much and was stopped");
  }
  // The last argument replaces the default bound, and the bound itself is allowed: 1000 bytes pass
  // and 1001 fail.
  EXPECT_EQ(proc::run_captured(tool("head -c 1000 /dev/zero\n"), "yt-dlp", 10s, 1000).value_or("").size(), 1000u);
  EXPECT_EQ(proc::run_captured(tool("head -c 1001 /dev/zero\n"), "yt-dlp", 10s, 1000).error().kind,
            proc::ToolError::Kind::TooLong);

  // 200 MB on the error stream without a line break, then a last line.
  const long before = peak_kib();
  const auto failed =
      proc::run_captured(tool("head -c 200000000 /dev/zero | tr '\\0' e >&2; echo >&2; echo 'ERROR: the end' >&2; exit 1\n"),
                         "yt-dlp", 20s);
  ASSERT_FALSE(failed);
  // The endless line before it neither hides the last line nor runs into it.
  EXPECT_EQ(proc::describe(failed.error()), "yt-dlp failed: the end");
  // 64 × 1024 KiB is 64 MiB, about a third of what the error stream carried, so keeping that line
  // whole would break this limit.
  EXPECT_LT(peak_kib() - before, 64 * 1024) << "KiB more at the peak";
}

// Lines as the progress and playlist readers take them: split across pieces, a line past the
// bound skipped whole however long it runs, the last line without a line feed handed over at the end.
TEST(LineSplitter, BoundedLinesAcrossPieces) {
  std::vector<std::string> got;
  proc::LineSplitter lines(8);
  // Returning false asks the splitter to stop, which the second half of the test relies on.
  const auto take = [&](std::string_view line) {
    got.emplace_back(line);
    return line != "stop";
  };
  const std::string endless(100000, 'x');
  // With a bound of 8, "tw" waits for its "o", and "12345678" just fits. "123456789" is too long,
  // so it is dropped together with the 100000 x's that continue it. The next line feed ends that
  // line, the one after it gives an empty line, and "last" waits for finish().
  for (const std::string_view piece : std::vector<std::string_view>{"one\ntw", "o\n12345678\n123456789", endless, "\n\nlast"})
    EXPECT_TRUE(lines.feed(piece, take));
  lines.finish(take);
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "12345678", "", "last"}));
  got.clear();
  // The same splitter is used again after finish(), so nothing of "last" may remain in it. Once
  // the callback refuses, feed() returns false and "after" is not handed over.
  EXPECT_FALSE(lines.feed("stop\nafter\n", take));
  EXPECT_EQ(got, std::vector<std::string>{"stop"});
}

TEST_F(Runner, EnvironmentAndStandardInput) {
  // The shell prints "unset" only if DROP_ME is missing altogether, not if it is empty. cat would
  // wait until the time limit if standard input were left open.
  auto command = tool("printf '%s|%s|' \"$SET_ME\" \"${DROP_ME-unset}\"; cat; echo end\n");
  command.set_env("SET_ME", "yes");
  command.remove_env("DROP_ME");
  ::setenv("DROP_ME", "inherited", 1);
  // DROP_ME enters this process's environment after the command was built, so the removal has to
  // hold against what is there when the tool starts.
  const auto out = proc::run_captured(command, "yt-dlp", 10s);
  ::unsetenv("DROP_ME");
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, "yes|unset|end\n") << "standard input is empty";
}

TEST_F(Runner, HangingToolIsStoppedWithWhatItStarted) {
  const auto pid_file = root_ / "grandchild.pid";
  auto command = tool("sleep 300 & echo $! > '" + pid_file.string() + "'; sleep 300\n");
  const auto started = std::chrono::steady_clock::now();
  const auto out = proc::run_captured(command, "yt-dlp", 1s);
  EXPECT_EQ(proc::describe(out.error()), "yt-dlp took too long and was stopped");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  // The shell wrote the id of its background sleep, a process the caller never started itself, so
  // killing the shell alone would leave it running.
  const auto grandchild = static_cast<pid_t>(std::stol(fixture::read_text_file(pid_file)));
  EXPECT_TRUE(gone(grandchild)) << "the tool's own child goes with the group";
}

TEST_F(Runner, DroppingARunningToolKillsItsGroup) {
  const auto pid_file = root_ / "grandchild.pid";
  auto started = proc::ToolProcess::spawn(tool("sleep 300 & echo $! > '" + pid_file.string() + "'; echo ready; sleep 300\n"),
                                          "gallery-dl");
  ASSERT_TRUE(started);
  const pid_t pid = (*started)->pid();
  auto out = (*started)->take_output();
  char buffer[6] = {};
  ASSERT_EQ(::read(out.stream.get(), buffer, 6), 6);  // "ready\n": the pid file is written
  const auto grandchild = static_cast<pid_t>(std::stol(fixture::read_text_file(pid_file)));
  // Dropping the owner is the whole stop here: no kill or wait is called before it.
  started->reset();
  EXPECT_TRUE(gone(pid));
  EXPECT_TRUE(gone(grandchild));
}

// Something the tool started that left its group (a daemon, say) and holds both pipes open: the
// call still ends with the tool, or at its limit.
TEST_F(Runner, CapturedRunsEndWithTheToolThoughAnEscapedChildHoldsThePipes) {
  const auto pid_file = root_ / "escaped.pid";
  // setsid moves the sleep out of the tool's group, so a kill of the group misses it while it
  // holds the inherited pipes for 10 s. A call that waited for the pipes to end would break the 4
  // s limit below.
  const std::tuple<const char*, std::string, bool> cases[] = {
      {"tool ends", "setsid sleep 10 & echo $! > '" + pid_file.string() + "'; echo out; exit 0\n", true},
      {"tool hangs", "setsid sleep 10 & echo $! > '" + pid_file.string() + "'; sleep 10\n", false},
  };
  for (const auto& [name, body, done] : cases) {
    SCOPED_TRACE(name);
    const auto started = std::chrono::steady_clock::now();
    const auto out = proc::run_captured(tool(body), "yt-dlp", 1s);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
    if (done) {
      EXPECT_EQ(out.value_or("failed"), "out\n");
    } else {
      // The tool is still running here, so the 1 s limit ends the call, and the open pipes must
      // not delay that.
      EXPECT_EQ(out.error().kind, proc::ToolError::Kind::TimedOut);
    }
    ::kill(static_cast<pid_t>(std::stol(fixture::read_text_file(pid_file))), SIGKILL);
  }
}

// However this process ends, the tool and what it started go with it.
TEST_F(Runner, ToolsDoNotOutliveTheirOwner) {
  struct Case {
    const char* name;
    int signal;  // 0: _exit
  };
  for (const Case c : {Case{"_exit", 0}, Case{"SIGKILL", SIGKILL}}) {
    SCOPED_TRACE(c.name);
    const auto tool_pid = root_ / (std::string("tool-") + c.name);
    const auto child_pid = root_ / (std::string("child-") + c.name);
    const auto command = tool("echo $$ > '" + tool_pid.string() + "'; sleep 300 & echo $! > '" + child_pid.string() +
                              "'; echo ready; sleep 300\n");
    // The forked child plays the owner, so its death can be watched from here without ending the
    // test program.
    const pid_t owner = ::fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
      auto started = proc::ToolProcess::spawn(command, "yt-dlp");
      // Codes 2 and 3 tell a failed start from a missing "ready" when the status is printed below.
      if (!started) ::_exit(2);
      auto out = (*started)->take_output();
      char buffer[6] = {};
      // The owner may die only after "ready", when both pid files are written. Neither _exit nor
      // SIGKILL runs destructors, so the clean-up can't depend on ToolProcess being dropped.
      if (::read(out.stream.get(), buffer, 6) != 6) ::_exit(3);
      if (c.signal != 0) ::kill(::getpid(), c.signal);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(owner, &status, 0), owner);
    // The exit code is checked just for the _exit case, since SIGKILL leaves none.
    ASSERT_TRUE(c.signal != 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
    const auto tool_process = static_cast<pid_t>(std::stol(fixture::read_text_file(tool_pid)));
    const auto its_child = static_cast<pid_t>(std::stol(fixture::read_text_file(child_pid)));
    EXPECT_TRUE(gone(tool_process));
    EXPECT_TRUE(gone(its_child));
  }
}

TEST_F(Runner, FloodsAndBrokenTextAreReadToTheEnd) {
  // Megabytes on both streams, a line that is not UTF-8 in the middle of the error stream, and a
  // last word after it: the tool must never meet a closed pipe.
  auto command = tool(
      "head -c 3000000 /dev/zero | tr '\\0' 'a'\n"
      "i=0; while [ $i -lt 2000 ]; do echo \"WARNING: line $i\" >&2; i=$((i+1)); done\n"
      "printf 'bad \\377\\376 bytes\\n' >&2\n"
      "head -c 2000000 /dev/zero | tr '\\0' 'b' >&2; echo >&2\n"
      "echo 'ERROR: the real reason' >&2\n"
      "echo 'after' >&2\n"
      "exit 3\n");
  auto started = proc::ToolProcess::spawn(command, "yt-dlp");
  ASSERT_TRUE(started);
  auto& process = **started;
  auto out = process.take_output();
  std::size_t total = 0;
  // Reads standard output to its end while the tool also floods the error stream. That stream has
  // to be drained meanwhile, or the tool would block on a full pipe and this loop would never
  // finish.
  EXPECT_EQ(proc::read_output(out, [&](std::string_view piece) {
    total += piece.size();
    return true;
  }), proc::ReadEnd::Ended);
  EXPECT_EQ(total, 3000000u);
  // 3 is the script's own last exit code; a tool killed by SIGPIPE would not get that far.
  EXPECT_EQ(process.wait().value(), 3) << "not killed by a closed pipe";
  EXPECT_EQ(proc::describe(process.failure()), "yt-dlp failed: the real reason");
  // The script writes 2000 warnings, and no more than the fixed maximum is kept.
  EXPECT_EQ(process.warnings().size(), proc::kMaxWarnings);
  const auto lines = process.last_lines();
  ASSERT_EQ(lines.size(), proc::kLastLines);
  EXPECT_EQ(lines.back(), "after");
  bool replaced = false;
  // The two bytes that aren't UTF-8 each become U+FFFD, written EF BF BD. Three lines follow this
  // one, so it is still among the last lines kept.
  for (const auto& line : lines) replaced |= line == "bad \xEF\xBF\xBD\xEF\xBF\xBD bytes";
  EXPECT_TRUE(replaced);
}

TEST_F(Runner, DebiansYtDlpAnswersItsVersion) {
  if (!fs::exists("/usr/bin/yt-dlp")) GTEST_SKIP() << "yt-dlp is not installed";
  const auto out = proc::run_captured(proc::Command{.program = "/usr/bin/yt-dlp", .args = {"--version"}}, "yt-dlp", 20s);
  ASSERT_TRUE(out) << proc::describe(out.error());
  EXPECT_FALSE(out->empty());
  // yt-dlp starts but refuses the option, so the kind is Failed rather than Start, and its own
  // words must reach the message.
  const auto bad = proc::run_captured(proc::Command{.program = "/usr/bin/yt-dlp", .args = {"--no-such-option"}},
                                      "yt-dlp", 20s);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, proc::ToolError::Kind::Failed);
  EXPECT_NE(proc::describe(bad.error()).find("no such option"), std::string::npos) << proc::describe(bad.error());
}

}  // namespace
