/*
 * Checks the command line from its arguments to its exit status, along with the parts around it:
 * the launcher watch, the interrupt timer and the choice between the front and the full program.
 * Commands run inside the test process with their output captured, while the launcher watch needs
 * a child process because its effect is to end the process. The timer test raises real signals in
 * the test process itself. The debrid tests write list files into temporary folders and look only
 * at the answer and at the file that keeps it.
 */
#include "cli/full/full_commands.h"
#include "cli/run.h"
#include "cli/saved_debrid_accounts.h"
#include "testing/child_process.h"
#include "testing/temp_folder.h"

#include "cli/tests/fakes.h"
#include "core/runtime.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cli {
namespace {

using Args = std::vector<std::string>;

// The switch counts only as the first argument after the program name, in lower case, with a
// process id that fits 32 bits: 4294967295 passes and 4294967296 does not. A bad value makes the
// line no switch at all, rather than a switch without an id. What follows the switch is handed on
// unchanged.
TEST(CliSwitch, Forms) {
  struct Case {
    const char* name;
    Args args;
    bool cli;
    std::optional<std::uint32_t> pid;
    Args remaining;
  };
  const Case kCases[] = {
      {"bare switch", {"zarodownload", "--cli", "get", "u"}, true, std::nullopt, {"get", "u"}},
      {"plus pid", {"zarodownload", "--cli=+42", "status"}, true, 42, {"status"}},
      {"largest pid", {"zarodownload", "--cli=4294967295"}, true, 4294967295u, {}},
      {"overflow", {"zarodownload", "--cli=4294967296"}, false, std::nullopt, {}},
      {"letters", {"zarodownload", "--cli=42x"}, false, std::nullopt, {}},
      {"minus", {"zarodownload", "--cli=-42"}, false, std::nullopt, {}},
      {"sign only", {"zarodownload", "--cli=+"}, false, std::nullopt, {}},
      {"empty", {"zarodownload", "--cli="}, false, std::nullopt, {}},
      {"not first", {"zarodownload", "foo", "--cli", "get"}, false, std::nullopt, {}},
      {"capitals", {"zarodownload", "--CLI"}, false, std::nullopt, {}},
      {"no arguments", {"zarodownload"}, false, std::nullopt, {}},
      {"nothing", {}, false, std::nullopt, {}},
      {"invalid utf-8", {"zarodownload", "--cli\xff"}, false, std::nullopt, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto s = take_cli_switch(c.args);
    ASSERT_EQ(s.has_value(), c.cli);
    // Without a switch there is no id and no remainder to compare.
    if (!s) continue;
    EXPECT_EQ(s->launcher_pid, c.pid);
    EXPECT_EQ(s->remaining, c.remaining);
  }
}

struct Ran {
  int status;
  std::string out;
  std::string err;
};

// Runs one command line in this process and returns its status with the text of both streams,
// copied out before the captured console goes away.
Ran run_with(const Args& args) {
  testing::CapturedConsole c;
  Services services;
  services.full_commands = run_full_command;
  services.console = &c.console;
  const int status = run(args, services);
  return {status, c.out.str(), c.err.str()};
}

// Three statuses are told apart: 0 for success, 1 for a command that ran and failed, 2 for a line
// that could not be understood. A failed command reports on the output as one JSON object with
// --json, and otherwise on the error stream with its cause below.
TEST(Run, StatusesAndStreams) {
  const auto failed_json = run_with({"--json", "torrent-info", "/nonexistent/x.torrent"});
  EXPECT_EQ(failed_json.status, 1);
  EXPECT_EQ(failed_json.out, "{\"error\":\"error reading \\\"/nonexistent/x.torrent\\\": No such file or directory\"}\n");
  EXPECT_EQ(failed_json.err, "");

  const auto failed_text = run_with({"torrent-info", "/nonexistent/x.torrent"});
  EXPECT_EQ(failed_text.status, 1);
  EXPECT_EQ(failed_text.out, "");
  EXPECT_EQ(failed_text.err, "Error: error reading \"/nonexistent/x.torrent\"\n\nCaused by:\n    No such file or directory\n");

  // A line that can't be parsed is reported as plain text on the error stream even with --json.
  const auto bad = run_with({"--json", "get", "http://h/", "--bogus"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_TRUE(bad.err.starts_with("error: unexpected argument '--bogus' found")) << bad.err;

  const auto help = run_with({"--json", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("ZARO Download command line")) << help.out;

  // No arguments print the same heading as --help, but on the error stream and with status 2.
  const auto empty = run_with({});
  EXPECT_EQ(empty.status, 2);
  EXPECT_TRUE(empty.err.starts_with("ZARO Download command line\n")) << empty.err;
}

// A single cause stands without a number, while several are numbered from 0. The JSON message
// joins the error and its causes with a colon and a space.
TEST(Run, ErrorReports) {
  EXPECT_EQ(error_report_text({"top", {}, false}), "Error: top\n");
  EXPECT_EQ(error_report_text({"top", {"inner"}, false}), "Error: top\n\nCaused by:\n    inner\n");
  EXPECT_EQ(error_report_text({"top", {"a", "b"}, false}), "Error: top\n\nCaused by:\n    0: a\n    1: b\n");
  // A refused torrent's name (ESC sequences, BEL, line feeds) reaches the terminal escaped.
  EXPECT_EQ(error_report_text({"this torrent has a file name that isn't safe to write: \x1b]0;x\x07" "a\x1b[2Jb", {"c\nd"}, false}),
            "Error: this torrent has a file name that isn't safe to write: \\x1b]0;x\\x07a\\x1b[2Jb\n\nCaused by:\n"
            "    c\\x0ad\n");
  EXPECT_EQ(error_report_json_message({"top", {"a", "b"}, false}), "top: a: b");
  // Quotes and line feeds are escaped, so the object stays on one line; letters beyond ASCII stay
  // as UTF-8.
  EXPECT_EQ(json_line(nlohmann::json{{"error", "caf\xc3\xa9 \"q\"\nx"}}), "{\"error\":\"caf\xc3\xa9 \\\"q\\\"\\nx\"}");
}

}  // namespace
}  // namespace cli

namespace cli {
namespace {

// The threadsafe style starts the test program afresh for the child, so the child does not inherit
// the state of threads that earlier tests left running.
TEST(LauncherWatchDeathTest, EndsTheProcessWhenTheLauncherEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Fixed: the death test runs this test again in a child of its own.
  const std::string printed = ::testing::TempDir() + "zd-launcher-watch.txt";
  // The child forks a process that only sleeps, watches it as its launcher, then kills and reaps
  // it. Status 1 can come only from the watch: the child itself exits with 2 when the file can't
  // be opened, and with 0 when 60 seconds pass without the watch acting. The 65536-byte buffer
  // holds the short line back, so it reaches the file only if the way out flushes standard output.
  EXPECT_EXIT(
      {
        // A line still in the buffer of standard output when the launcher ends is written out.
        if (std::freopen(printed.c_str(), "w", stdout) == nullptr) std::exit(2);
        std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
        std::fputs("last progress line\n", stdout);
        const pid_t launcher = ::fork();
        if (launcher == 0) {
          ::pause();
          ::_exit(0);
        }
        watch_launcher(static_cast<std::uint32_t>(launcher));
        ::kill(launcher, SIGKILL);
        ::waitpid(launcher, nullptr, 0);
        ::sleep(60);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  // Read by the parent after the child has ended; an exit that skipped the flush would leave the
  // file empty.
  std::ifstream in(printed);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(text, "last progress line\n");
  std::remove(printed.c_str());
}

// Coming back from the call is the whole test, since a watch that took the process for ended would
// end the test run too. The number is above 2147483647, the largest signed 32-bit process id.
TEST(LauncherWatch, NoProcessNoWatch) {
  // A process id that names nothing: no watch, no message, the caller goes on.
  watch_launcher(4'000'000'000u);
  SUCCEED();
}

TEST(InterruptTimer, FirstTickAtOnceThenCtrlC) {
  rt::Runtime runtime;
  // Long enough that a raised signal is always read before the next tick, even on a busy machine.
  auto timer = make_interrupt_timer(std::chrono::seconds(1));
  // The closure stays in a named variable because the coroutine reaches `timer` through it after
  // each suspension; a temporary closure destroyed before the coroutine ran would leave it reading
  // freed memory.
  auto passes = [&timer]() -> asio::awaitable<std::vector<PassTimer::Wake>> {
    std::vector<PassTimer::Wake> wakes;
    wakes.push_back(co_await timer->next());
    // Caught by the timer's signal set while it lives; being told to end pauses too.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      ::raise(signal);
      // The signal was raised before this wait began, so the timer must hold it until asked. Each
      // one has to come back as Interrupt well before the one-second tick.
      wakes.push_back(co_await timer->next());
    }
    // No signal is pending now, so this waits for the regular tick and shows that interrupts don't
    // stop the ticking.
    wakes.push_back(co_await timer->next());
    co_return wakes;
  };
  // Drives the coroutine to its end on this thread; the result is tested before it is opened, as
  // it may hold no wakes.
  const auto wakes = rt::block_on(runtime, passes());
  ASSERT_TRUE(wakes);
  using enum PassTimer::Wake;
  EXPECT_EQ(*wakes, (std::vector<PassTimer::Wake>{Tick, Interrupt, Interrupt, Interrupt, Tick}));
  // This closure is a temporary, yet it lives until the full expression ends, and block_on returns
  // only once the coroutine is through.
  rt::block_on(runtime, [&timer]() -> asio::awaitable<void> {
    timer.reset();  // destroyed on the task that used it
    co_return;
  }());
}

}  // namespace
}  // namespace cli

namespace cli {
namespace {

// Lines that are refused, ask for help or steer the running downloads stay in the front program,
// while torrents, videos and installs go to the full one. For get and resume it depends on whether
// a debrid account is saved, and --direct keeps get in front even then.
TEST(FrontProgram, RunsDownloadsAndAutomationAndHandsOverTheRest) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool debrid_saved;
    bool front;
  };
  const Case kCases[] = {
      {"get", {"get", "http://h/f"}, false, true},
      {"get that an account may take", {"get", "http://h/f"}, true, false},
      {"get --direct", {"get", "--direct", "http://h/f"}, true, true},
      {"resume that an account may take", {"resume", "f.bin.vorq.json"}, true, false},
      {"resume", {"resume", "f.bin.vorq.json"}, false, true},
      {"status", {"status", "--json"}, true, true},
      {"pause", {"pause", "3"}, false, true},
      {"pair", {"pair"}, false, true},
      {"help", {"--help"}, false, true},
      {"refused line", {"no-such-command"}, false, true},
      {"torrent", {"torrent-info", "x.torrent"}, false, false},
      {"video", {"video-info", "http://h/v"}, false, false},
      {"tool install", {"install-ytdlp"}, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    int asked = 0;
    // The saved list is asked for through a callback, which lets the test count the reads: one at
    // most for each command line.
    const bool front = runs_in_front(c.args, [&] {
      ++asked;
      return c.debrid_saved;
    });
    EXPECT_EQ(front, c.front);
    // The list is read only for a download without --direct.
    EXPECT_LE(asked, 1);
  }
}

// The answer is false only when a list can be read to its end and shows no enabled account, or
// when there is neither a list nor a backup. Damage, an unexpected shape or a list left only as a
// backup counts as saved.
TEST(FrontProgram, DebridAccountsAreSeenInTheSavedListOrAssumedWhenUnreadable) {
  struct Case {
    const char* name;
    std::optional<std::string> list;    // downloads.json; none: no file
    std::optional<std::string> backup;  // downloads.json.bak
    bool saved;
  };
  const std::string kEnabled = R"({"settings": {"debrid_accounts": [{"id": 1, "enabled": true}]}})";
  // Left open after the last item, so that each case adds its own ending. The descriptions hold
  // the word settings in escaped quotes, which a plain search of the text would mistake for the
  // member.
  std::string kManyItems = R"({"next_id": 5001, "items": [)";
  for (int i = 1; i <= 5000; ++i) {
    kManyItems += fmt::format(R"({}{{"id": {}, "url": "http://127.0.0.1:9/f{}.bin", "description": "caf\u00e9 \"settings\""}})",
                              i > 1 ? ", " : "", i, i);
  }
  // The damaged cases with debrid_on false show that settings which say no are not enough: the
  // rest of the text must hold up too. In the encoding cases, C3 opens a two-byte sequence that
  // the closing quote cuts short, and ED A0 80 encodes a surrogate, which UTF-8 does not allow.
  const Case kCases[] = {
      {"no list", std::nullopt, std::nullopt, false},
      {"no settings", R"({"next_id": 1, "items": []})", std::nullopt, false},
      {"no accounts", R"({"settings": {"debrid_on": true}})", std::nullopt, false},
      {"an enabled account", kEnabled, std::nullopt, true},
      {"with a byte-order mark", "\xEF\xBB\xBF" + kEnabled, std::nullopt, true},
      {"enabled by default", R"({"settings": {"debrid_accounts": [{"id": 1}]}})", std::nullopt, true},
      {"every account off", R"({"settings": {"debrid_accounts": [{"id": 1, "enabled": false}]}})", std::nullopt,
       false},
      {"debrid off", R"({"settings": {"debrid_on": false, "debrid_accounts": [{"id": 1}]}})", std::nullopt, false},
      {"damaged list", R"({"settings": {"debrid_accou)", std::nullopt, true},
      {"unexpected shape", R"({"settings": {"debrid_accounts": {"id": 1}}})", std::nullopt, true},
      {"only a backup", std::nullopt, kEnabled, true},
      // The settings after the items, as the list file has them; an item's own member is not them.
      {"after many items", kManyItems + R"(], "settings": {"debrid_accounts": [{"id": 1}]}})", std::nullopt, true},
      {"an item's member", kManyItems + R"(, {"settings": {"debrid_accounts": [{"id": 1}]}}]})", std::nullopt, false},
      {"damaged after the settings", R"({"settings": {"debrid_on": false}, "items": [)", std::nullopt, true},
      {"settings twice", R"({"settings": {"debrid_on": false}, "settings": {"debrid_on": false}})", std::nullopt, true},
      {"not an object", R"([{"settings": {"debrid_on": false}}])", std::nullopt, true},
      {"settings not an object", R"({"settings": [1]})", std::nullopt, true},
      {"empty file", "", std::nullopt, true},
      // The encoding is checked as the reader would check its strings, however far into the text.
      {"names beyond ASCII", "{\"items\": [{\"id\": 1, \"file_name\": \"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80.bin\"}]}",
       std::nullopt, false},
      {"a bad byte in a name", kManyItems + "], \"names\": [\"f\xC3\"]}", std::nullopt, true},
      {"a surrogate in a name", kManyItems + "], \"names\": [\"f\xED\xA0\x80.bin\"]}", std::nullopt, true},
      {"a bad byte in the settings", "{\"settings\": {\"debrid_on\": false, \"x\": \"\xFF\"}}", std::nullopt, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that no list or backup of an earlier case is found.
    const fixture::TempFolder temp("front-debrid");
    const auto& folder = temp.path();
    const auto write = [&](const char* name, const std::string& text) {
      fixture::write_text_file(folder / name, text);
    };
    if (c.list) write("downloads.json", *c.list);
    if (c.backup) write("downloads.json.bak", *c.backup);
    EXPECT_EQ(debrid_accounts_saved(folder), c.saved);
  }
  // Without a data folder there is no list, hence no account.
  EXPECT_FALSE(debrid_accounts_saved(std::nullopt));
}

// Follows one answer file through its life: written after the first read, taken instead of the
// list, ignored when not understood, and replaced after each save. The list's text and the kept
// answer are made to disagree where the test must tell which of them was used.
TEST(FrontProgram, TheAnswerForAListIsKeptUntilTheListIsSavedAgain) {
  const fixture::TempFolder temp("front-debrid-kept");
  const auto& folder = temp.path();
  // The folders on the way don't exist yet, so the first call has to make them.
  const auto answer = folder / "cache" / "zarodownload" / "answer";
  // The list saved as the App saves it: a new file in its place.
  const auto save_list = [&](const std::string& text) {
    fixture::write_text_file(folder / "downloads.json.new", text);
    // The rename puts a different file under the same name, so a save is a new file even when its
    // text is one used before.
    std::filesystem::rename(folder / "downloads.json.new", folder / "downloads.json");
  };
  // Passed as the current time, one minute ahead, so that a list just written counts as old enough
  // for its answer to be kept.
  const auto later = std::chrono::system_clock::now() + std::chrono::minutes(1);
  const std::string kNone = R"({"settings": {"debrid_on": true}, "items": []})";
  const std::string kEnabled = R"({"settings": {"debrid_accounts": [{"id": 1, "enabled": true}]}, "items": []})";

  save_list(kNone);
  EXPECT_FALSE(debrid_accounts_saved(folder, answer, later));
  const std::string kept = fixture::read_text_file(answer);
  // The steps below cut off the last 5 characters, "none" and its line feed, so the ending must be
  // certain first. The part before it is left as written and still belongs to this list.
  ASSERT_TRUE(kept.ends_with("none\n")) << kept;
  // A kept answer stands for the list without reading it again.
  fixture::write_text_file(answer, kept.substr(0, kept.size() - 5) + "saved\n");
  // The list itself says none, so true can come only from the altered answer.
  EXPECT_TRUE(debrid_accounts_saved(folder, answer, later)) << "the kept answer is taken";
  fixture::write_text_file(answer, kept.substr(0, kept.size() - 5) + "maybe\n");
  // With the unknown word the list is read again, which gives false.
  EXPECT_FALSE(debrid_accounts_saved(folder, answer, later)) << "an answer not understood is not taken";

  // Each save of the list asks again.
  for (const auto& [text, saved] : {std::pair{kEnabled, true}, std::pair{kNone, false}, std::pair{kEnabled, true}}) {
    // The cases alternate, so an answer left over from the previous save would be wrong each time.
    save_list(text);
    EXPECT_EQ(debrid_accounts_saved(folder, answer, later), saved) << text;
    EXPECT_TRUE(fixture::read_text_file(answer).ends_with(saved ? "saved\n" : "none\n"));
  }
  // Written over in place (one byte longer).
  {
    // Opening for both reading and writing keeps the file and its contents, unlike opening for
    // writing alone, which would empty it first. The new text is longer than the old, so nothing
    // of the old remains after it.
    std::ofstream in_place(folder / "downloads.json", std::ios::in | std::ios::out | std::ios::binary);
    in_place << R"({"settings": {"debrid_accounts": [{"id": 1, "enabled": false}]}, "items": []})";
  }
  // The account is now off, while the answer kept so far says saved: false shows that the list was
  // read again.
  EXPECT_FALSE(debrid_accounts_saved(folder, answer, later));

  // A list changed a moment ago is read and answered for, but no answer is kept for it.
  std::filesystem::remove(answer);
  save_list(kEnabled);
  // Only the time passed in differs from the calls above: it is the real one, moments after the
  // save.
  EXPECT_TRUE(debrid_accounts_saved(folder, answer, std::chrono::system_clock::now()));
  EXPECT_FALSE(std::filesystem::exists(answer));
  // Nowhere to keep it: the answer all the same.
  fixture::write_text_file(folder / "a file", "");
  // A plain file stands where the answer's folder would have to be, so the answer can't be
  // written.
  EXPECT_TRUE(debrid_accounts_saved(folder, folder / "a file" / "answer", later));
  EXPECT_TRUE(debrid_accounts_saved(folder, std::nullopt, later));
}

}  // namespace
}  // namespace cli
