#include "crash/report.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>

#include "testing/child_process.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

crash::ReportContext freeze_context(std::uint64_t wall_ms, std::uint64_t cpu_ms) {
  crash::ReportContext c;
  c.kind = crash::ReportKind::freeze;
  c.state.freeze = crash::Freeze{7, true, 9, crash::Busy{wall_ms, cpu_ms, 40}};
  return c;
}

TEST(ReportText, ClassifyFreeze) {
  crash::Frame waiting, own_code, system_code;
  waiting.function = "__futex_abstimed_wait_common";
  waiting.module = "libc.so.6";
  own_code.module = "zarodownload";
  system_code.module = "libc.so.6";
  const std::optional<std::string> main_module = "zarodownload";
  struct Case {
    const char* name;
    std::uint64_t wall, cpu;
    const crash::Frame* top;
    crash::FreezeClass want;
  };
  const Case cases[] = {
      {"short wall is undecided", 999, 999, &waiting, crash::FreezeClass::undecided},
      {"0.6 counts as all along", 10'000, 6'000, &waiting, crash::FreezeClass::all_along},
      {"a wait function", 10'000, 5'000, &waiting, crash::FreezeClass::waiting},
      {"own code, little CPU", 10'000, 3'000, &own_code, crash::FreezeClass::busy_elsewhere},
      {"system code, little CPU", 10'000, 3'000, &system_code, crash::FreezeClass::waiting},
      {"no top frame", 10'000, 1'000, nullptr, crash::FreezeClass::undecided},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(crash::report::classify_freeze(freeze_context(c.wall, c.cpu), c.top, main_module),
              c.want);
  }
}

TEST(ReportText, CleanFunctionName) {
  EXPECT_EQ(crash::report::clean_function_name("a::B<T>::push(int)"), "a::B::push");
  EXPECT_EQ(crash::report::clean_function_name("(anonymous namespace)::work(std::string const&)"),
            "{anonymous}::work");
  EXPECT_EQ(crash::report::clean_function_name("app::step()::{lambda()#1}::operator()() const"),
            "app::step");
  EXPECT_FALSE(crash::report::is_candidate_frame("std::terminate"));
  EXPECT_FALSE(crash::report::is_candidate_frame("crash::run_crash_test"));
  EXPECT_TRUE(crash::report::is_candidate_frame("app::logic_step"));
}

TEST(ReportText, FramesAndTexts) {
  crash::Frame named;
  named.function = "f";
  std::vector<crash::Frame> frames(13, named);
  std::string out;
  crash::report::write_frames(out, frames, 0, 12);
  EXPECT_NE(out.find(" 11: f\n     … 1 more\n"), std::string::npos) << out;
  EXPECT_EQ(crash::report::scrub_profile("/home/ann/x and /home/ann", "/home/ann"), "~/x and ~");
  EXPECT_EQ(crash::report::scrub_profile("/h/x", "/h"), "/h/x") << "two characters are kept";

  crash::ReportContext c = freeze_context(1750, 250);
  c.time = "2025-03-01T10:20:30Z";
  c.state.session = crash::Session{};
  c.state.session->started = 1740824430 - 3599;
  c.state.app_state = crash::AppState{1, 0, 2, {"main"}, 1.0f};
  const std::string text = crash::report::report_text(c, std::nullopt);
  EXPECT_NE(text.find("Its thread ran 0.2 of 1.8 s."), std::string::npos) << text;
  EXPECT_NE(text.find("Running for: 59 min 59 s\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Display scale: 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Signature: freeze in unknown\n"), std::string::npos) << text;
}

// What inotify told of each name in a folder since the last call: the events' masks in order.
class FolderEvents {
 public:
  explicit FolderEvents(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) (void)::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
  }
  ~FolderEvents() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] bool watching() const { return fd_ >= 0; }
  // The events are queued by the calls that caused them: all of a finished write are there.
  std::vector<std::uint32_t> of(const std::string& name) {
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0) seen_[event->name].push_back(event->mask);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    auto masks = std::move(seen_[name]);
    seen_.erase(name);
    return masks;
  }

 private:
  int fd_;
  std::map<std::string, std::vector<std::uint32_t>> seen_;
};

// A report's file name appears only once the report is whole, by a rename: the name is never
// made empty and then written, so the report window or the symbols fetch reading the folder at
// any moment finds nothing or the whole report. Beside a dump and under a name of its own.
TEST(ReportFile, TheNameAppearsOnlyWithTheWholeReport) {
  const fixture::TempFolder dir("crash-report-file");
  const fs::path crashes = dir.path() / "crashes";
  fs::create_directories(crashes);
  FolderEvents events(crashes);
  ASSERT_TRUE(events.watching());
  const crash::MonitorState state;
  const struct {
    const char* name;
    std::optional<fs::path> dump;
    crash::ReportKind kind;
  } cases[] = {
      {"beside a dump", crashes / "2026-12-19_08-00-00-crash.dmp", crash::ReportKind::crash},
      {"beside a dump, over its earlier report", crashes / "2026-12-19_08-00-00-crash.dmp", crash::ReportKind::crash},
      {"a name of its own", std::nullopt, crash::ReportKind::exit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto record = crash::report::write_report(c.dump, c.kind, state, dir.path(), std::nullopt);
    ASSERT_FALSE(record.path.empty());
    EXPECT_EQ(record.path.parent_path(), crashes);
    EXPECT_TRUE(record.path.filename().string().ends_with(".txt")) << record.path;
    EXPECT_EQ(fixture::read_text_file(record.path), record.text);
    EXPECT_NE(record.text.find("-- System details --"), std::string::npos);
    const auto masks = events.of(record.path.filename().string());
    ASSERT_FALSE(masks.empty());
    for (const std::uint32_t mask : masks)
      EXPECT_EQ(mask & (IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE), 0u) << "the report was written under its own name";
    EXPECT_NE(masks.back() & IN_MOVED_TO, 0u) << "renamed into place";
  }
  for (const auto& entry : fs::directory_iterator(crashes))
    EXPECT_TRUE(entry.path().extension() == ".txt") << "left behind: " << entry.path().filename();
}

}  // namespace
