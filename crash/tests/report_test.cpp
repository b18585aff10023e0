#include "crash/report.h"

#include <gtest/gtest.h>

namespace {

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

}  // namespace
