// The real program at its start after a crash: the report the crash monitor left in the data
// folder's "crashes" folder is shown in the crash report window once, its issue search asks the
// test's loopback fake of the issue tracker, Send opens the new-issue form (or the issue found) in
// the browser (a recording xdg-open on PATH), Copy report and Close do what they say, and the next
// start shows nothing. Screenshots in English, Arabic and Japanese, light and dark, as artefacts.
// Under a window manager with real keys, the report scrolls from the keyboard alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <optional>
#include <sstream>
#include <string>

#include <archive.h>
#include <archive_entry.h>
#include <nlohmann/json.hpp>

#include "crash/report.h"
#include "crash/symbols.h"
#include "testing/child_process.h"
#include "texts/ui_language.h"
#include "testing/fixture_server.h"
#include "testing/ui_driver.h"
#include "testing/program_test.h"
#include "testing/program_window.h"
#include "testing/window_test.h"
#include "ui/tests/x_window_test.h"

namespace {

using namespace fixture::program_names;

constexpr const char* kReportTitle = "ZARO Download crash report";

class CrashReportProgram : public fixture::ProgramTest {
 protected:
  // `offscreen`: off the screen, where a window can't be captured for its screenshot.
  explicit CrashReportProgram(bool offscreen = true) : ProgramTest("crash-report-program", ZD_PROGRAM, offscreen) {}

  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    tools_ = dir_ / "tools";
    fs::create_directories(tools_);
    // The browser: what xdg-open was asked to open, one line each.
    fixture::write_text_file(tools_ / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + (dir_ / "opened.txt").string() + "'\n");
    fs::permissions(tools_ / "xdg-open", fs::perms::owner_all);
  }

  // A report as the crash monitor writes it after an unexpected end, with the session it knew.
  fs::path leave_report() {
    crash::MonitorState state;
    state.session = crash::Session{.version = "0.5.2", .commit = "abc1234", .install = "Built by a test",
                                   .os = "Linux", .os_version = "Debian 12", .arch = "x86_64"};
    const auto record = crash::report::write_report(std::nullopt, crash::ReportKind::exit, state, dir_, std::nullopt);
    signature_ = record.signature;
    return record.path;
  }

  UiWindow open(const fixture::FixtureServer& tracker, const Json& settings_extra = Json::object()) {
    Json settings{{"show_start_dialog", false}};
    settings.update(settings_extra);
    write_list(settings);
    const char* path = std::getenv("PATH");
    return start({"PATH=" + tools_.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"),
                  "VORQ_TEST_CODE_HOST=http://127.0.0.1:" + std::to_string(tracker.port())})
        .value_or(UiWindow{});
  }

  std::optional<UiNode> button(const UiWindow& w, const std::string& name, bool enabled = true) {
    return driver().wait_for_node(w, NodeRole::button, name,
                                  [enabled](const UiNode& n) { return n.enabled == enabled; });
  }
  bool shows(const UiWindow& w, const std::string& part) {
    for (const auto& n : driver().nodes(w)) {
      if (n.text.find(part) != std::string::npos || n.name.find(part) != std::string::npos) return true;
    }
    return false;
  }
  bool text_shown(const UiWindow& w, const std::string& part) {
    return wait_until([&] { return shows(w, part); }, 30s);
  }
  // The window's one edit box ("What were you doing...").
  std::optional<UiNode> what_box(const UiWindow& w) {
    std::optional<UiNode> found;
    wait_until(
        [&] {
          for (const auto& n : driver().nodes(w)) {
            if (n.role == NodeRole::edit) found = n;
          }
          return found.has_value();
        },
        30s);
    return found;
  }
  std::string opened() { return fixture::read_text_file(dir_ / "opened.txt"); }
  void quit() { program_.stop(30s); }

  fs::path tools_;
  std::string signature_;
};

TEST_F(CrashReportProgram, ALeftReportIsShownOnceAndSendOpensTheForm) {
  fixture::FixtureServer tracker;
  tracker.reply("/search/issues", fixture::Reply{.body = R"({"items":[]})"});
  const fs::path report = leave_report();
  ASSERT_TRUE(fs::exists(report));
  (void)open(tracker);
  const auto window = driver().wait_for_window(kReportTitle);
  ASSERT_TRUE(window) << "the crash report window\n" << log();
  EXPECT_TRUE(text_shown(*window, "ZARO Download closed unexpectedly"));
  EXPECT_TRUE(text_shown(*window, "Signature: " + signature_)) << "the report's text";
  ASSERT_TRUE(wait_until([&] { return !tracker.requests().empty(); }, 30s)) << "the issue search\n" << log();
  EXPECT_NE(tracker.requests()[0].target.find("/search/issues?q="), std::string::npos);
  // The search starts by itself, and the window says so (and what it sends).
  EXPECT_TRUE(text_shown(*window, "This window asks GitHub whether the problem is known, sending only the report's "
                                  "signature; nothing else is sent by itself"));

  const auto what = what_box(*window);
  ASSERT_TRUE(what);
  ASSERT_TRUE(driver().set_value(*window, *what, "  pressed Stop  "));
  const auto send = button(*window, "Send on GitHub");
  ASSERT_TRUE(send) << log();
  ASSERT_TRUE(driver().press(*window, *send));
  ASSERT_TRUE(wait_until([&] { return opened().find("/issues/new?") != std::string::npos; }, 30s)) << log();
  // The form and the report's folder open side by side, in either order.
  std::string form;
  {
    std::istringstream lines(opened());
    for (std::string line; std::getline(lines, line);) {
      if (line.find("/issues/new?") != std::string::npos) form = line;
    }
  }
  EXPECT_EQ(form.rfind("http://127.0.0.1:" + std::to_string(tracker.port()) + "/", 0), 0u) << form;
  EXPECT_TRUE(wait_until([&] { return opened().find(report.parent_path().string()) != std::string::npos; }, 30s))
      << "the report's folder shown\n" << opened();
  EXPECT_NE(form.find("version=0.5.2+%28abc1234%29"), std::string::npos) << form;
  EXPECT_NE(form.find("kind=exit"), std::string::npos) << form;
  EXPECT_NE(form.find("what=pressed+Stop&"), std::string::npos) << "trimmed\n" << form;
  EXPECT_TRUE(text_shown(*window, "The form opened in your browser.")) << "the notice";
  EXPECT_TRUE(fs::exists(report)) << "the report stays";

  const auto close = button(*window, "Close");
  ASSERT_TRUE(close);
  ASSERT_TRUE(driver().press(*window, *close));
  EXPECT_TRUE(wait_until([&] { return !driver().wait_for_window(kReportTitle, 200ms); }, 20s)) << "closed";
  quit();

  // The next start: the report was shown already.
  const auto searches = tracker.requests().size();
  (void)open(tracker);
  EXPECT_FALSE(driver().wait_for_window(kReportTitle, 3s));
  EXPECT_EQ(tracker.requests().size(), searches);
}

// A release's report made readable: the crashed program is a stripped copy outside the build tree
// (so its session says it was not built from source); its debug file is only in the release's
// symbols archive on the loopback code host. A missing archive is said and keeps the report.
class CrashReportSymbols : public CrashReportProgram {
 protected:
  // A zip holding `file` as `name`.
  static std::string zip_of(const std::string& name, const fs::path& file, const fs::path& zip) {
    const std::string bytes = fixture::read_text_file(file);
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_open_filename(writer, zip.c_str());
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    archive_write_header(writer, entry);
    archive_write_data(writer, bytes.data(), bytes.size());
    archive_entry_free(entry);
    archive_write_close(writer);
    archive_write_free(writer);
    return fixture::read_text_file(zip);
  }
  // Crashes the stripped copy; the report once the monitor has written it whole.
  std::optional<fs::path> crash_stripped(std::string& archive) {
    const fs::path bin = dir_.parent_path() / (dir_.filename().string() + "-bin");
    fs::create_directories(bin);
    const fs::path program = bin / "zarodownload";
    fs::copy_file(ZD_CRASH_TEST_PROGRAM, program, fs::copy_options::overwrite_existing);
    if (fixture::run_child({"/usr/bin/readelf", "-n", program.string()}, bin / "notes.txt", "") != 0) return std::nullopt;
    const std::string notes = fixture::read_text_file(bin / "notes.txt");
    const auto at = notes.find("Build ID: ");
    if (at == std::string::npos) return std::nullopt;
    const std::string id = notes.substr(at + 10, notes.find('\n', at) - at - 10);
    const fs::path debug = bin / "zarodownload.debug";
    if (fixture::run_child({"/usr/bin/objcopy", "--only-keep-debug", program.string(), debug.string()}, bin / "tools.txt",
                           "") != 0 ||
        fixture::run_child({"/usr/bin/strip", "--strip-all", program.string()}, bin / "tools.txt", "") != 0)
      return std::nullopt;
    archive = zip_of(".build-id/" + id.substr(0, 2) + "/" + id.substr(2) + ".debug", debug, bin / "symbols.zip");

    pid_t crashed = fixture::spawn_child({"/usr/bin/env", "-u", "XDG_RUNTIME_DIR", "VORQ_CRASH_TEST=1", program.string(),
                                          dir_.string(), "crash"},
                                         dir_ / "crashed.log", "");
    int status = 0;
    wait_until([&] { return ::waitpid(crashed, &status, WNOHANG) == crashed; }, 60s);
    std::optional<fs::path> report;
    wait_until(
        [&] {
          std::error_code ec;
          for (const auto& entry : fs::directory_iterator(dir_ / "crashes", ec)) {
            const fs::path& p = entry.path();
            if (p.filename().string().ends_with("-crash.txt") &&
                fixture::read_text_file(p).find("-- System details --") != std::string::npos)
              report = p;
          }
          return report.has_value();
        },
        60s);
    return report;
  }
  std::string archive_target() const {
    return "/" + std::string(ZD_CODE_REPOSITORY) + "/releases/download/v" + ZD_VERSION + "/" +
           crash::symbols::archive_name(ZD_VERSION);
  }
  // The report window's text area holds `part`.
  bool report_shows(const UiWindow& w, const std::string& part, std::chrono::milliseconds limit = 60s) {
    return wait_until(
        [&] {
          for (const auto& n : driver().nodes(w)) {
            if (n.text.find("-- System details --") != std::string::npos && n.text.find(part) != std::string::npos)
              return true;
          }
          return false;
        },
        limit);
  }
};

TEST_F(CrashReportSymbols, AReleaseReportGetsItsNamesFromTheFetchedSymbols) {
  std::string archive;
  const auto report = crash_stripped(archive);
  ASSERT_TRUE(report) << fixture::read_text_file(dir_ / "crashed.log");
  const std::string first = fixture::read_text_file(*report);
  ASSERT_NE(first.find("Installed with: The .tar.gz"), std::string::npos) << first;
  ASSERT_NE(first.find("No symbols for: "), std::string::npos) << first;
  ASSERT_EQ(first.find("do_the_work"), std::string::npos) << first;

  fixture::FixtureServer host;
  host.reply("/search/issues", fixture::Reply{.body = R"({"items":[]})"});
  {
    SCOPED_TRACE("no archive on the code host");
    (void)open(host);
    const auto window = driver().wait_for_window(kReportTitle);
    ASSERT_TRUE(window) << log();
    EXPECT_TRUE(text_shown(*window, "The symbols couldn't be fetched: some lines of the report show addresses"))
        << log();
    EXPECT_TRUE(wait_until([&] { return log().find("crash report: symbols not fetched: ") != std::string::npos; }, 30s))
        << log();
    EXPECT_TRUE(report_shows(*window, "No symbols for: ", 5s)) << "the first report stays";
    EXPECT_FALSE(report_shows(*window, "do_the_work", 1s));
    EXPECT_EQ(fixture::read_text_file(*report), first);
    bool asked = false;
    for (const auto& r : host.requests()) asked = asked || r.target == archive_target();
    EXPECT_TRUE(asked) << "the archive's address";
    quit();
  }
  {
    SCOPED_TRACE("the archive served");
    fs::remove(dir_ / "crashes" / "shown.txt");
    host.serve(archive_target(), fixture::Resource{.body = archive});
    host.reply("/search/issues", fixture::Reply{.body = R"({"items":[]})"});
    (void)open(host);
    const auto window = driver().wait_for_window(kReportTitle);
    ASSERT_TRUE(window) << log();
    EXPECT_TRUE(report_shows(*window, "do_the_work")) << log();
    const std::string readable = fixture::read_text_file(*report);
    EXPECT_NE(readable.find("do_the_work"), std::string::npos) << "the file too\n" << readable;
    EXPECT_NE(readable.find("crash/tests/crash_test_program.cpp:"), std::string::npos) << readable;
    EXPECT_NE(readable.find("Installed with: The .tar.gz"), std::string::npos) << "the rest stays";
    EXPECT_TRUE(fs::exists(dir_ / "symbols" / ZD_VERSION));
    EXPECT_EQ(log().find("symbols not fetched"), std::string::npos) << log();
  }
}

TEST_F(CrashReportProgram, AReportedIssueIsOpenedWithTheReportOnTheClipboard) {
  fixture::FixtureServer tracker;
  tracker.reply("/search/issues",
                fixture::Reply{.body = R"({"items":[{"number":12,"title":"Closed by itself","html_url":"http://127.0.0.1:9/o/r/issues/12","state":"open"}]})"});
  leave_report();
  (void)open(tracker);
  const auto window = driver().wait_for_window(kReportTitle);
  ASSERT_TRUE(window) << log();
  EXPECT_TRUE(text_shown(*window, "Already reported as issue #12: Closed by itself")) << log();
  const auto issue = button(*window, "Open the reported issue");
  ASSERT_TRUE(issue) << log();
  ASSERT_TRUE(driver().press(*window, *issue));
  ASSERT_TRUE(wait_until([&] { return opened().find("/o/r/issues/12") != std::string::npos; }, 30s)) << log();
  EXPECT_TRUE(text_shown(*window, "The report is on your clipboard: paste it in a comment on the issue."));
  // The off-screen test mode logs what it would copy.
  const std::string logged = log();
  const auto copied = logged.find("clipboard (off-screen, not copied): ");
  ASSERT_NE(copied, std::string::npos) << logged;
  EXPECT_NE(logged.find("Signature: " + signature_, copied), std::string::npos) << logged;
}

// The report is read through with the keyboard: Page Down and End scroll it wherever the focus is
// (on a button, the window's opening stop), Home brings it back to its top; typed into the box above, the
// keys stay the box's.
class CrashReportKeys : public fixture::FramedProgramTest {
 protected:
  CrashReportKeys() : FramedProgramTest("crash-report-keys", ZD_PROGRAM) {}
};

TEST_F(CrashReportKeys, TheReportScrollsWithTheKeysWhereverTheFocusIs) {
  crash::MonitorState state;
  state.session = crash::Session{.version = "0.5.2", .commit = "abc1234", .install = "Built by a test",
                                 .os = "Linux", .os_version = "Debian 12", .arch = "x86_64"};
  (void)crash::report::write_report(std::nullopt, crash::ReportKind::exit, state, dir_, std::nullopt);
  write_list({{"show_start_dialog", false}});
  // No issue tracker answers: the search fails at once and says so.
  ASSERT_TRUE(start({"VORQ_TEST_CODE_HOST=http://127.0.0.1:9"}));
  std::optional<UiWindow> w;
  ASSERT_TRUE(wait_until([&] {
    for (const UiWindow& o : driver().windows())
      if (o.title == kReportTitle && o.active && o.frames > 2) w = o;
    return w.has_value();
  }, 30s)) << log();
  const auto position = [&]() -> std::optional<std::string> {
    for (const UiNode& n : driver().nodes(*w))
      if (n.role == NodeRole::text && n.text.starts_with("---- ZARO Download crash report")) return n.value;
    return std::nullopt;
  };
  ASSERT_TRUE(wait_until([&] { return position() == "0"; }, 30s)) << names(*w);
  hand_->key("Next");
  ASSERT_TRUE(wait_until([&] { return position() != "0"; }, 20s)) << "Page Down left the report where it was";
  hand_->key("Home");
  ASSERT_TRUE(wait_until([&] { return position() == "0"; }, 20s)) << "Home left the report at " << position().value_or("");
  hand_->key("End");
  ASSERT_TRUE(wait_until([&] { return position() != "0"; }, 20s)) << "End left the report at its top";
  hand_->key("Home");
  ASSERT_TRUE(wait_until([&] { return position() == "0"; }, 20s));

  // In the box, Page Down is the box's.
  const auto what = driver().wait_for_node(*w, NodeRole::edit, "What were you doing when it happened? (optional)");
  ASSERT_TRUE(what) << names(*w);
  hand_->click_node(*w, *what);
  ASSERT_TRUE(driver().wait_for_node(*w, NodeRole::edit, what->name, [](const UiNode& n) { return n.focused; }));
  hand_->type("x");
  ASSERT_TRUE(driver().wait_for_node(*w, NodeRole::edit, what->name, [](const UiNode& n) { return n.value == "x"; }));
  hand_->key("Next");
  hand_->type("y");
  ASSERT_TRUE(driver().wait_for_node(*w, NodeRole::edit, what->name, [](const UiNode& n) { return n.value == "xy"; }));
  EXPECT_EQ(position(), "0") << "the report moved while the box was typed in";
}

class CrashReportScreenshots : public CrashReportProgram {
 protected:
  CrashReportScreenshots() : CrashReportProgram(false) {}
};

// What is typed into the window in each language.
std::string typed_in(std::string_view language) {
  if (language == "ar") return "ضغطت على إيقاف أثناء تنزيل كبير.";
  if (language == "ja") return "大きなダウンロードの停止を押しました。";
  return "I pressed Stop on a large download.";
}

class CrashReportLooks : public CrashReportScreenshots, public testing::WithParamInterface<fixture::WindowLook> {};

TEST_P(CrashReportLooks, Screenshots) {
  fixture::FixtureServer tracker;
  tracker.reply("/search/issues", fixture::Reply{.body = R"({"items":[]})"});
  const fixture::WindowLook& look = GetParam();
  leave_report();
  (void)open(tracker, fixture::look_settings(look));
  // The window's title as the shipped catalogue of the language gives it.
  const std::string shown_title = fixture::shipped_translation(look.language, kReportTitle);
  const auto window = driver().wait_for_window(shown_title);
  ASSERT_TRUE(window) << log();
  const auto what = what_box(*window);
  ASSERT_TRUE(what);
  ASSERT_TRUE(driver().set_value(*window, *what, typed_in(look.language))) << log();
  ASSERT_TRUE(wait_until([&] { return !tracker.requests().empty(); }, 30s)) << "the issue search\n" << log();
  ASSERT_TRUE(text_shown(*window, "Signature: ")) << log();
  // The search's answer drawn: nothing found, so its status line is gone.
  const std::string searching = fixture::shipped_translation(look.language, "Looking for this problem on GitHub\u2026");
  ASSERT_TRUE(wait_until([&] { return !shows(*window, searching); }, 30s)) << names(*window);
  EXPECT_TRUE(screenshot(*window, fs::path(ZD_CRASH_ARTEFACTS) / look.file_name("crash-report"))) << log();
}

INSTANTIATE_TEST_SUITE_P(Looks, CrashReportLooks, testing::ValuesIn(fixture::looks({"en", "ar", "ja"})),
                         fixture::look_name);

}  // namespace
