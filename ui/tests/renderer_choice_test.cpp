/*
 * Checks how a start settles which renderers to try, and in what order. An override from the
 * arguments or the environment is parsed to a code and, when known, outranks the user's setting
 * and the markers of earlier starts; the resulting choice lists candidates with a reason that can
 * be put into words. For each candidate code an adapter is then picked from a list. The decision
 * tests pass everything in as values, while the marker tests work on real files in a folder named
 * by an environment variable and on a failure kind kept for the whole process.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "testing/child_process.h"
#include "ui/renderer/adapter_choice.h"
#include "ui/renderer/markers.h"
#include "ui/renderer/renderer_choice.h"

namespace {

using namespace renderer;

// A switch followed by a value settles the matter, even when that value is blank: the result is
// then none although the environment says "gl". Only a missing switch, or one with nothing after
// it, lets the environment speak. Its text comes back with its spaces, and blank or non-UTF-8 text
// counts as none.
TEST(RendererOverride, ArgumentsThenEnvironment) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string_view> env;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"slash upper case", {"/RENDERER", "warp"}, std::nullopt, "warp"},
      {"double dash", {"--renderer", "warp"}, std::nullopt, "warp"},
      {"mixed prefix", {"-/renderer", "warp"}, "opengl", "warp"},
      {"switch last: environment", {"x", "/renderer"}, "gl", "gl"},
      {"blank value: none, environment not read", {"/renderer", "   "}, "gl", std::nullopt},
      {"environment kept untrimmed", {}, " opengl", " opengl"},
      {"blank environment", {}, "  ", std::nullopt},
      {"environment not UTF-8", {}, "\xff", std::nullopt},
      {"longer switch is no switch", {"/renderers", "warp"}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(renderer_override(c.args, c.env), c.want);
  }
}

// Case doesn't matter but spaces do: " opengl" is unknown, so an untrimmed environment value falls
// through to the user's setting. The "-none" names count only in test mode, and even there
// "gl-none" stays unknown.
TEST(RendererName, Parses) {
  struct Case {
    const char* name;
    bool test_mode;
    RendererCode want;
  };
  const Case cases[] = {
      {"GL", false, kOpenGl},      {"glow", false, kOpenGl},         {"OpenGL", false, kOpenGl},
      {"d3d12", false, kAccelerated}, {"Direct3D", false, kAccelerated}, {"gpu", false, kAccelerated},
      {"warp", false, kSoftware},  {"software", false, kSoftware},    {"vulkan", false, kUnknown},
      {"lavapipe", false, kUnknown}, {" opengl", false, kUnknown},    {"d3d12-none", false, kUnknown},
      {"d3d12-none", true, kNoAdapter}, {"warp-none", true, kNoAdapter}, {"gl-none", true, kUnknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_renderer_name(c.name, c.test_mode), c.want);
  }
}

// Builds one table row's inputs; the defaults stand for a start with no override, no markers and
// test mode off, so a row spells out just what differs.
ChoiceInputs inputs(RendererSetting setting, std::optional<std::string> override_name = {}, bool failed_before = false,
                    bool opengl_slow = false, bool test_mode = false) {
  ChoiceInputs in;
  in.setting = setting;
  in.override_name = std::move(override_name);
  in.failed_before = failed_before;
  in.opengl_slow = opengl_slow;
  in.test_mode = test_mode;
  return in;
}

TEST(RendererDecision, Table) {
  using S = RendererSetting;
  using R = RendererReason;
  struct Case {
    const char* name;
    ChoiceInputs in;
    RendererChoice want;
  };
  // The first flag of a wanted choice is set where the hardware attempt needs a starting marker,
  // the second where OpenGL is watched for slowness. An override clears both and skips the
  // markers: "warp" still puts software first with both markers set. The unknown "vulkan" gives
  // the same choice as the gpu setting without an override.
  const Case cases[] = {
      {"gpu, no markers", inputs(S::gpu), {{kAccelerated, kOpenGl, kSoftware}, true, false, R::user_choice}},
      {"gpu failed before", inputs(S::gpu, {}, true), {{kOpenGl, kAnyAdapter}, false, false, R::failed_before}},
      {"automatic, OpenGL slow", inputs(S::automatic, {}, false, true), {{kSoftware, kOpenGl}, false, false, R::opengl_slow}},
      {"automatic", inputs(S::automatic), {{kOpenGl, kAnyAdapter}, false, true, R::automatic}},
      {"OpenGL chosen is never watched", inputs(S::opengl), {{kOpenGl, kAnyAdapter}, false, false, R::user_choice}},
      {"override warp ignores markers", inputs(S::gpu, "warp", true, true),
       {{kSoftware, kOpenGl}, false, false, R::testing_override}},
      {"override gl", inputs(S::automatic, "gl"), {{kOpenGl, kAnyAdapter}, false, false, R::testing_override}},
      {"override d3d: no marker", inputs(S::automatic, "d3d"), {{kAccelerated, kOpenGl}, false, false, R::testing_override}},
      {"unknown override: setting decides", inputs(S::gpu, "vulkan"), {{kAccelerated, kOpenGl, kSoftware}, true, false, R::user_choice}},
      {"test-mode none", inputs(S::automatic, "d3d12-none", false, false, true),
       {{kNoAdapter, kOpenGl}, false, false, R::testing_override}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_renderers(c.in), c.want);
  }
  // A setting that was never stored and the stored number 2 both mean automatic.
  EXPECT_EQ(renderer_setting(std::nullopt), S::automatic);
  EXPECT_EQ(renderer_setting(2), S::automatic);
  EXPECT_EQ(renderer_setting(0), S::opengl);
  EXPECT_EQ(renderer_setting(1), S::gpu);
}

TEST(RendererDecision, ReasonTexts) {
  EXPECT_EQ(renderer_reason_text(RendererReason::user_choice), "chosen in View → Draw with");
  EXPECT_EQ(renderer_reason_text(RendererReason::automatic), "the default here");
  EXPECT_EQ(renderer_reason_text(RendererReason::testing_override), "the testing override (/renderer, VORQ_RENDERER)");
  // The second argument is the remembered detail, added after the colon.
  EXPECT_EQ(renderer_reason_text(RendererReason::failed_before, "boom"), "SDL renderer failed here before: boom");
  EXPECT_EQ(renderer_reason_text(RendererReason::opengl_slow),
            "OpenGL was too slow to its first frame here: the SDL renderer (software) first, OpenGL if it can't");
  // The slow-OpenGL text names the renderer that choice tries first, and no word twice in a row.
  const RendererChoice slow = choose_renderers(inputs(RendererSetting::automatic, {}, false, true));
  // Ties the text to the decision: if the slow case came to try another renderer first, the name
  // looked up here would no longer be found in the sentence.
  const std::string text = renderer_reason_text(slow.reason);
  EXPECT_NE(text.find(renderer_name(slow.candidates.front())), std::string::npos) << text;
  EXPECT_EQ(text.find("renderer software renderer"), std::string::npos) << text;
}

// The first line, trimmed, is the failure's word and the trimmed rest its detail. With an unknown
// word the whole text becomes the detail, so "garbage" is kept as well as "more".
TEST(FailureRecord, Parses) {
  struct Case {
    const char* name;
    std::string_view text;
    FailureRecord want;
  };
  const Case cases[] = {
      {"word alone", "lost-twice", {DrawFailure::lost_twice, ""}},
      {"word and detail", " no-adapter \n  none here \n", {DrawFailure::no_adapter, "none here"}},
      {"unknown word", "garbage\nmore", {DrawFailure::other, "garbage\nmore"}},
      {"empty", "", {DrawFailure::other, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_failure_record(c.text), c.want);
  }
}

// Gives each test an empty marker folder of its own. The variable must be set before a marker
// function is called, and the failure kind is reset because it lives in the process and would
// otherwise carry over from the test before.
class MarkerFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fixture::make_temp_folder("ui-markers");
    setenv("VORQ_DATA_DIR", dir_.c_str(), 1);
    set_failure_kind(DrawFailure::none);
  }
  void TearDown() override {
    unsetenv("VORQ_DATA_DIR");
    std::filesystem::remove_all(dir_);
  }
  bool exists(const char* name) const { return std::filesystem::exists(dir_ / name); }
  std::string read(const char* name) const { return fixture::read_text_file(dir_ / name); }
  std::filesystem::path dir_;
};

// A starting marker still present means that the last start never reached its first frame.
// Applying the markers turns it into a failure record, here over the older "no-adapter" one, and
// loads the kind and detail into memory. Clearing must undo both the file and the kind in memory.
TEST_F(MarkerFolder, EndedEarlyReplacesOlderRecord) {
  fixture::write_text_file(dir_ / "direct3d-starting", "");
  fixture::write_text_file(dir_ / "direct3d-failed.txt", "no-adapter\nold");
  EXPECT_TRUE(direct3d_marked());
  EXPECT_TRUE(apply_startup_markers());
  EXPECT_FALSE(exists("direct3d-starting"));
  EXPECT_EQ(read("direct3d-failed.txt"), "ended-early\nthe last start with SDL renderer ended before its first frame");
  EXPECT_EQ(last_failure_kind(), DrawFailure::ended_early);
  EXPECT_EQ(remembered_failure_detail(), "the last start with SDL renderer ended before its first frame");
  clear_direct3d_failure();
  EXPECT_FALSE(direct3d_marked());
  EXPECT_EQ(last_failure_kind(), DrawFailure::none);
}

// The slow-OpenGL mark is set and cleared by its own pair of calls; with an empty folder, applying
// the markers reports no failure.
TEST_F(MarkerFolder, NoMarkersNoFailure) {
  EXPECT_FALSE(apply_startup_markers());
  EXPECT_FALSE(opengl_slow_marked());
  write_opengl_slow("slow");
  EXPECT_TRUE(opengl_slow_marked());
  clear_opengl_slow();
  EXPECT_FALSE(opengl_slow_marked());
}

TEST(AdapterChoice, ByCode) {
  // The first flag marks a software adapter. The second is false just for "Other", which is passed
  // over below although it isn't software.
  const Adapter gl_soft{"llvmpipe (LLVM 15.0.6, 256 bits)", true, true, "opengl", "4.5 (Core Profile) Mesa 22.3.6"};
  const Adapter soft{"software", true, true, "software", ""};
  const Adapter card{"Radeon", false, true, "opengl", ""};
  const Adapter blind{"Other", false, false, "opengles2", ""};
  const std::vector<Adapter> software_only{gl_soft, soft};
  EXPECT_EQ(choose_adapter(kAccelerated, software_only, {}).error(),
            "no hardware SDL renderer adapter among [SDL renderer on llvmpipe (LLVM 15.0.6, 256 bits) (driver opengl, "
            "4.5 (Core Profile) Mesa 22.3.6) [software]; SDL renderer on software (driver software) [software]]");
  // A successful result is an index into the list given, so 0 is the llvmpipe entry.
  EXPECT_EQ(choose_adapter(kAnyAdapter, software_only, {}), 0u);
  EXPECT_EQ(choose_adapter(kSoftware, software_only, {}), 0u);
  // With software_card set, a software adapter may stand in for a hardware one, so the same list
  // that failed above now gives its first entry.
  EXPECT_EQ(choose_adapter(kAccelerated, software_only, {.software_card = true}), 0u);
  // The order matters: "Other" comes first and must be skipped, which leaves the card at 2 as the
  // hardware pick. With no_hardware the card drops out too, so asking for any adapter gives the
  // software one at 1.
  const std::vector<Adapter> mixed{blind, soft, card};
  EXPECT_EQ(choose_adapter(kAccelerated, mixed, {}), 2u);
  EXPECT_FALSE(choose_adapter(kAccelerated, mixed, {.no_hardware = true}).has_value());
  EXPECT_EQ(choose_adapter(kAnyAdapter, mixed, {.no_hardware = true}), 1u);
  // This code matches no adapter, even in a list with a usable card, which lets a test force the
  // fallback to the next candidate.
  EXPECT_TRUE(choose_adapter(kNoAdapter, mixed, {}).error().starts_with("no (none wanted) SDL renderer adapter among ["));
  EXPECT_TRUE(is_software_rasteriser("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_FALSE(is_software_rasteriser("AMD Radeon RX 6600"));
}

}  // namespace
