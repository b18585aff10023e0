// The window opening on a real X server (a private Xvfb with Mesa's llvmpipe).
#include <gtest/gtest.h>
#include <imgui.h>
#include <stdlib.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <cstdio>
#include <fmt/format.h>
#include <regex>
#include <thread>

#include "testing/child_process.h"
#include "testing/xvfb.h"
#include "ui/tests/main_window_test.h"
#include "ui/fonts/text_shaper.h"
#include "ui/paint/image_loader.h"
#include "ui/renderer/first_frame_watch.h"
#include "ui/text/text_painter.h"
#include "ui/widgets/dialog_state.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/menubar_alt.h"
#include "ui/widgets/ui_state.h"
#include <SDL2/SDL.h>
#include "ui/renderer/markers.h"
#include "ui/renderer/start_loop.h"
#include "ui/window/window_options.h"

// The swap interval the shell asks of each window's OpenGL context, by window title. Xvfb's GLX has
// no swap control, so the request is recorded here on its way to SDL.
std::map<std::string, int>& swap_intervals() {
  // One map serves the whole test program, so titles from earlier tests stay in it until a test
  // clears it. A later request for the same title replaces the earlier one.
  static std::map<std::string, int> asked;
  return asked;
}

// Defining SDL's own name with C linkage makes calls land here first. RTLD_NEXT then finds the
// next definition in the library search order, so SDL still gets the request; without one the
// answer is -1, SDL's value for failure. With no current OpenGL window nothing is recorded.
extern "C" int SDL_GL_SetSwapInterval(int interval) {
  if (SDL_Window* w = SDL_GL_GetCurrentWindow()) swap_intervals()[SDL_GetWindowTitle(w)] = interval;
  static const auto forward = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "SDL_GL_SetSwapInterval"));
  return forward ? forward(interval) : -1;
}

namespace {

using namespace renderer;

// What a probe's window draws: a little, in one toolkit window.
void draw_a_little(int) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  ImGui::Begin("probe", nullptr, ImGuiWindowFlags_NoDecoration);
  ImGui::TextUnformatted("Downloads");
  ImGui::Button("Start");
  ImGui::End();
}

// Written anew each time the application factory in WindowStart::run is called, so after a
// fallback it describes the last renderer that got that far. The code stays kUnknown when the
// factory was never called.
struct Attempt {
  RendererCode code = kUnknown;
  std::string reason;
  std::string description;
};

ChoiceInputs setting(RendererSetting value, bool failed_before = false) {
  ChoiceInputs in;
  in.setting = value;
  in.failed_before = failed_before;
  return in;
}

class WindowStart : public zdtest::MainWindowTest<> {
 protected:
  WindowStart() : MainWindowTest("ui-window") {}
  void TearDown() override {
    // Environment variables belong to the whole process: left set, they would change how the
    // renderers start in the tests that follow.
    for (const char* v : {"VORQ_TEST_NO_OPENGL", "VORQ_TEST_SOFTWARE_CARD"}) unsetenv(v);
    MainWindowTest::TearDown();
  }

  // Runs the loop; the application records its attempt and runs `probe`.
  std::expected<void, std::string> run(const RendererChoice& choice, window::WindowOptions o, Attempt& attempt,
                                       std::function<void()> probe = {}) {
    // The lambda is the factory that run_with_fallback calls with the creation context, the reason
    // and the renderer's code. It passes probe on without moving it, so a second call would still
    // have it.
    return run_with_fallback(choice, o, shell_switches_from_env(),
                             [&](const window::CreationContext& c, const std::string& reason, RendererCode code)
                                 -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
                               attempt = {code, reason, c.description};
                               return std::make_unique<zdtest::ProbeFrame>(draw_a_little, probe);
                             });
  }
  // The attempt that drew the main window (off the screen) with `choice`; a failure when none did.
  Attempt start_with(const RendererChoice& choice) {
    Attempt attempt;
    const auto ran = run(choice, main_options(), attempt);
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value. The
    // error text is only read when the check fails, so a run that succeeded never touches error().
    EXPECT_TRUE(ran) << ran.error();
    return attempt;
  }
};

TEST_F(WindowStart, OpenGlWindowHasTitleSizeAndDrawsAFrame) {
  // The picture below is taken of the root window, which shows only what lies on the screen, so
  // this test has to undo the off-screen setting of its fixture.
  unsetenv("VORQ_OFFSCREEN");
  std::string hints, geometry, name, icon;
  const auto shot = fresh_artefact("main-window-opengl.png");
  Attempt attempt;
  // The tools need a live window, so they run in the probe and leave their output in strings that
  // are checked after the loop has ended. The second candidate could also open a window, which is
  // why the code is checked for kOpenGl first.
  auto ran = run({{kOpenGl, kAnyAdapter}, false, false, RendererReason::user_choice}, main_options(false), attempt, [&] {
    const std::string first_id = x_window_titled("Zaro Download 0.5.2");
    hints = run_tool({"/usr/bin/xprop", "-id", first_id, "WM_NORMAL_HINTS", "WM_CLASS", "WM_NAME"});
    // Eight bytes are the first two 32-bit values of the icon property, its width and height, so
    // the pixels themselves aren't printed.
    icon = run_tool({"/usr/bin/xprop", "-id", first_id, "-len", "8", "_NET_WM_ICON"});
    geometry = run_tool({"/usr/bin/xdotool", "getwindowgeometry", first_id});
    run_tool({"/usr/bin/import", "-window", "root", shot.string()});
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(attempt.code, kOpenGl);
  EXPECT_EQ(attempt.reason, "chosen in View → Draw with");
  EXPECT_TRUE(attempt.description.starts_with("OpenGL on ")) << attempt.description;
  EXPECT_NE(hints.find("program specified minimum size: 600 by 300"), std::string::npos) << hints;
  EXPECT_NE(hints.find("\"zarodownload\""), std::string::npos) << hints;
  EXPECT_NE(hints.find("WM_NAME(STRING) = \"Zaro Download 0.5.2\""), std::string::npos) << hints;
  EXPECT_NE(geometry.find("Geometry: 930x470"), std::string::npos) << geometry;
  EXPECT_NE(icon.find("Icon (256 x 256)"), std::string::npos) << "the program's icon: " << icon;
  // A drawn frame: the screenshot holds more than one colour.
  const std::string colours = run_tool({"/usr/bin/identify", "-format", "%k", shot.string()});
  // A flat window on a one-colour root would already give two colours, so more are asked for.
  // Empty output from a failed tool reads as 0 and fails here too.
  EXPECT_GT(std::atoi(colours.c_str()), 2) << colours;
}

TEST_F(WindowStart, OpenGlFailureFallsBackWithoutMarkers) {
  setenv("VORQ_TEST_NO_OPENGL", "1", 1);
  const Attempt attempt = start_with(choose_renderers(setting(RendererSetting::automatic)));
  // The variable makes the OpenGL attempt fail, and the next candidate draws the window. Its
  // reason carries the failure of the attempt before it, while neither of the two markers may be
  // left behind.
  EXPECT_EQ(attempt.code, kAnyAdapter);
  EXPECT_TRUE(attempt.reason.starts_with("OpenGL didn't start: ")) << attempt.reason;
  EXPECT_TRUE(attempt.description.starts_with("SDL renderer on ")) << attempt.description;
  EXPECT_FALSE(direct3d_marked());
  EXPECT_FALSE(opengl_slow_marked());
}

TEST_F(WindowStart, SdlRendererWithoutHardwareRecordsNoAdapter) {
  const Attempt attempt = start_with(choose_renderers(setting(RendererSetting::gpu)));
  EXPECT_EQ(attempt.code, kOpenGl);
  EXPECT_TRUE(attempt.reason.starts_with("SDL renderer didn't start: no hardware SDL renderer adapter among ["))
      << attempt.reason;
  // The starting marker must be gone although the attempt failed; what stays is the record, with
  // the kind of failure on its first line and the message on the second.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "direct3d-starting"));
  const std::string record = fixture::read_text_file(dir_ / "direct3d-failed.txt");
  EXPECT_TRUE(record.starts_with("no-adapter\nno hardware SDL renderer adapter among [")) << record;
  EXPECT_EQ(last_failure_kind(), DrawFailure::no_adapter);

  // The next start reads the record and goes to OpenGL first, without a starting marker.
  EXPECT_TRUE(apply_startup_markers());
  // Passing true for the earlier failure leaves kAccelerated out of the candidates, so the start
  // doesn't repeat an attempt that is known to fail.
  const RendererChoice next = choose_renderers(setting(RendererSetting::gpu, true));
  EXPECT_EQ(next.candidates, (std::vector<RendererCode>{kOpenGl, kAnyAdapter}));
  EXPECT_FALSE(next.write_starting_marker);
}

TEST_F(WindowStart, SoftwareCardCountsAsHardware) {
  // With this variable set, the software renderer passes the hardware check that turns it down in
  // the test above, so the first candidate draws and no fallback happens.
  setenv("VORQ_TEST_SOFTWARE_CARD", "1", 1);
  const Attempt attempt = start_with(choose_renderers(setting(RendererSetting::gpu)));
  EXPECT_EQ(attempt.code, kAccelerated);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "direct3d-starting"));  // the first frame removed it
  EXPECT_FALSE(std::filesystem::exists(dir_ / "direct3d-failed.txt"));
}

// A lost device restarts the program, but the list is saved first.
TEST_F(WindowStart, DeviceLossSavesThenRestarts) {
  const auto saved = dir_ / "saved";
  // The statement runs in a child process, so the exit with code 1 doesn't end the tests, and the
  // hooks set in it don't reach the other tests. Nothing the child changes in memory comes back
  // either, so the proof is in two files: the one the hook writes and the marker of the lost
  // device.
  EXPECT_EXIT(
      {
        RendererHooks hooks;
        hooks.save_before_restart = [&](std::chrono::steady_clock::time_point) {
          fixture::write_text_file(saved, "list and state files");
        };
        set_renderer_hooks(hooks);
        Attempt attempt;
        (void)run({{kAnyAdapter}, false, false, RendererReason::testing_override}, main_options(), attempt,
                  [] { window::simulate_device_loss(); });
      },
      ::testing::ExitedWithCode(1), "the graphics card was lost \\(Destroyed");
  EXPECT_EQ(fixture::read_text_file(saved), "list and state files");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "direct3d-lost"));
}

// Japanese, Arabic and Hindi captions painted in pure red, one band each; the window's own picture
// must hold red pixels in every band (the glyphs came from the fallback fonts and were drawn).
void draw_scripts(text::TextPainter& painter) {
  // The captions are 60 pixels apart to match the bands the test cuts out: y 40, 100 and 160 lie
  // in the bands 10 to 50, 70 to 110 and 130 to 170. Moving a caption means moving its band.
  ImDrawList* list = ImGui::GetBackgroundDrawList();
  const palette::Colour red = palette::Colour::hex(0xff0000);
  painter.paint(list, 20, 40, "日本語のキャプション", red);
  painter.paint(list, 20, 100, "العربية للتنزيل", red, true);
  painter.paint(list, 20, 160, "हिन्दी में डाउनलोड", red);
}

class ScriptsOnScreen : public WindowStart, public ::testing::WithParamInterface<RendererCode> {};

TEST_P(ScriptsOnScreen, CaptionsDrawTheirGlyphs) {
  const RendererCode code = GetParam();
  const auto shot = fresh_artefact(fmt::format("scripts-{}.png", renderer_file_name(code)));
  std::vector<int> red_pixels;
  auto ran = run_main(code, [&] {
    return std::make_unique<zdtest::ProbeFrame>(
        [shaper = std::make_shared<fonts::TextShaper>(fonts::Family::tahoma, 24),
         painter = std::shared_ptr<text::TextPainter>()](int) mutable {
          // The painter is made in the first drawn frame and kept for the later ones. It is built
          // on the shaper, and the lambda holds both, so the shaper is there as long as the
          // painter is used.
          if (!painter) painter = std::make_shared<text::TextPainter>(*shaper);
          draw_scripts(*painter);
        },
        [&] {
          import_window("Zaro Download 0.5.2", shot);
          for (int top : {10, 70, 130}) {
            // The expression turns each red pixel into 1 and any other into 0, so the mean times
            // the area is the number of red pixels. In a band of 600x40, 24000 pixels, 120 red
            // ones give a mean of 0.005 and the output 120. Pale edge pixels of the glyphs don't
            // count.
            const std::string mean = run_tool({"/usr/bin/convert", shot.string(), "-crop", fmt::format("600x40+0+{}", top),
                                               "+repage", "-fx", "r>0.9 && g<0.1 && b<0.1 ? 1 : 0", "-format",
                                               "%[fx:mean*w*h]", "info:"});
            red_pixels.push_back(std::atoi(mean.c_str()));
          }
        });
  });
  ASSERT_TRUE(ran) << ran.error();
  // The list stays empty when the probe didn't run, and the loop below would then pass without
  // checking a single band.
  ASSERT_EQ(red_pixels.size(), 3u);
  for (int n : red_pixels) EXPECT_GT(n, 50) << "a caption band without drawn glyphs";
}

// This also covers DialogWindowsHaveTheirOwnContext further down: the values apply to the whole
// suite, wherever its tests are defined.
INSTANTIATE_TEST_SUITE_P(Renderers, ScriptsOnScreen, ::testing::Values(kOpenGl, kAnyAdapter));

// A translucent fill over black and an SVG picture, each read back from the window's picture: the
// palette's premultiplied channels must reach the screen as the colour they stand for, and the
// picture must come through the window's own textures.
void draw_paint(int) {
  // The image bytes below are only a pointer and a size into this text, so it has static storage
  // and stays valid after the frame is drawn.
  static constexpr std::string_view svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8" fill="#00ff00"/></svg>)";
  const paint::Painter p{ImGui::GetBackgroundDrawList(), 1.0f};
  paint::fill_rect_snapped(p, {0, 0, 200, 100}, palette::Colour::rgb(0, 0, 0));
  // The bytes are alpha, blue, green, red, with the colours already multiplied by alpha: 0x40,
  // 0x20 and 0x10 are 64, 32 and 16, which over black is what the test expects to read back.
  // Multiplied by alpha once more they would come out near 32, 16 and 8, far outside the tolerance
  // of 3.
  paint::fill_rect_snapped(p, {10, 10, 50, 50}, palette::Colour{0x80102040u});  // straight (128, 64, 32) at 50 %
  const paint::ImageBytes bytes{"bytes://test/green.svg",
                                {reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()}};
  paint::paint_image_snapped(p, paint::image_loader(ImGui::GetCurrentContext()), bytes, {100, 10, 140, 50});
}

class PaintOnScreen : public WindowStart, public ::testing::WithParamInterface<RendererCode> {};

TEST_P(PaintOnScreen, TranslucentFillsAndPicturesReachTheScreen) {
  const RendererCode code = GetParam();
  const auto shot = fresh_artefact(fmt::format("paint-{}.png", renderer_file_name(code)));
  std::string fill, picture;
  auto ran = run_main(code, [&] {
    return std::make_unique<zdtest::ProbeFrame>(draw_paint, [&] {
          import_window("Zaro Download 0.5.2", shot);
          const auto pixel = [&](int x, int y) {
            // Tripled braces make fmt print a literal brace around each pair, so x 30 and y 30
            // become p{30,30}.r and the output looks like 64,32,16. int() cuts off the fraction,
            // one reason for the tolerance in the checks below.
            return run_tool({"/usr/bin/convert", shot.string(), "-format", fmt::format("%[fx:int(255*p{{{},{}}}.r)],%[fx:int(255*p{{{},{}}}.g)],%[fx:int(255*p{{{},{}}}.b)]", x, y, x, y, x, y), "info:"});
          };
          // Both points are centres, (30, 30) of the fill and (120, 30) of the picture, so blended
          // edges can't affect the result.
          fill = pixel(30, 30);
          picture = pixel(120, 30);
        });
  });
  ASSERT_TRUE(ran) << ran.error();
  int r = 0, g = 0, b = 0;
  ASSERT_EQ(std::sscanf(fill.c_str(), "%d,%d,%d", &r, &g, &b), 3) << fill;
  EXPECT_NEAR(r, 64, 3) << fill << ": half of straight 128 over black";
  EXPECT_NEAR(g, 32, 3) << fill;
  EXPECT_NEAR(b, 16, 3) << fill;
  // An opaque pure green has nothing to blend or round, so the match is exact once any trailing
  // space or newline is cut off.
  EXPECT_EQ(picture.substr(0, picture.find_first_of(" \n")), "0,255,0") << "the SVG picture painted";
}

INSTANTIATE_TEST_SUITE_P(Renderers, PaintOnScreen, ::testing::Values(kOpenGl, kAnyAdapter));

// Two controls ask for Tab each frame: the first consumes it, the second must never see it. A
// counter kept in the window's UI state counts the frames.
class KeysApp : public window::AppFrame {
 public:
  void logic_step() override {}
  void ui_update() override {
    window::repaint_after(std::chrono::milliseconds(20));  // it counts frames, and an idle window sleeps
    auto& in = widgets::current_input();
    // The order of these two questions is the test: key_pressed takes the press out of the input,
    // so pressed, asked afterwards in the same frame, must find none.
    if (widgets::key_pressed(in, widgets::Key::tab)) ++first_saw;
    if (widgets::pressed(in, widgets::Key::tab)) ++second_saw;
    auto& state = widgets::ui_state();
    const auto id = widgets::state_id("test-frames");
    // The count goes through the UI state and not through a member. State lost between frames
    // would start from the default 0 again and leave frames at 1.
    state.set<int>(id, state.get_or<int>(id, 0) + 1);
    frames = state.get_or<int>(id, 0);
    // The presses are queued from inside the third frame, which leaves later frames to receive
    // them. The window is found through the current OpenGL context, so this application has to run
    // with the OpenGL renderer. Two presses that land in one frame count once, and the test
    // therefore asks for at least one.
    if (++drawn == 3) {
      for (int i = 0; i < 2; ++i) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_TAB;
        e.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        SDL_PushEvent(&e);
      }
    }
    // The test expects exactly 12 counted frames, so no further frame may be drawn after this
    // request.
    if (drawn == 12) window::request_close();
  }
  int first_saw = 0, second_saw = 0, frames = 0, drawn = 0;
};

// A dialog window of its own, with its own context, drawn beside the main window.
class DialogBody : public window::AppFrame {
 public:
  // The counters belong to the test and are held by reference, because the window owns this object
  // and the test has no other way to read them. They must outlive the dialog.
  explicit DialogBody(int& frames, ImGuiContext*& context) : frames_(frames), context_(context) {}
  void logic_step() override {}
  void ui_update() override {
    window::repaint_after(std::chrono::milliseconds(20));  // it counts frames, and an idle window sleeps
    context_ = ImGui::GetCurrentContext();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::Begin("dialog body", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::TextUnformatted("A dialog");
    ImGui::End();
    ++frames_;
  }

 private:
  int& frames_;
  ImGuiContext*& context_;
};

// Opens the dialog in its second frame, starts the probe in the sixth, closes the dialog when the
// probe is done and then ends the loop. The probe has a thread of its own because it waits for the
// dialog's X window, and both windows have to go on drawing meanwhile.
class OpensDialog : public window::AppFrame {
 public:
  OpensDialog(std::function<void()> probe, int& dialog_frames, ImGuiContext*& dialog_context, bool& closed)
      : probe_(std::move(probe)), dialog_frames_(dialog_frames), dialog_context_(dialog_context), closed_(closed) {}
  ~OpensDialog() override {
    // Destroying a thread that can still be joined ends the process, and the probe writes to
    // variables of the test, so it has to finish first.
    if (thread_.joinable()) thread_.join();
  }
  void logic_step() override {}
  void ui_update() override {
    window::repaint_after(std::chrono::milliseconds(20));  // it counts frames, and an idle window sleeps
    main_context = ImGui::GetCurrentContext();
    ++frames_;
    if (frames_ == 2) {
      dialog_ = window::open_window(zdtest::dialog_options("Dialog test", 320, 200),
                                    std::make_unique<DialogBody>(dialog_frames_, dialog_context_));
    }
    if (frames_ == 6) thread_ = std::thread([this] {
      probe_();
      probed_ = true;
    });
    // closed_ is set only here, so a dialog that vanished before this point leaves it false and
    // fails the test.
    if (probed_ && window::window_open(dialog_)) {
      window::close_window(dialog_);
      closed_ = !window::window_open(dialog_);
    }
    // Counting starts in the frame that closed the dialog and the fourth count asks for the close,
    // so the main window draws three more frames without its dialog.
    if (probed_ && !window::window_open(dialog_) && ++after_close_ > 3) window::request_close();
  }
  ImGuiContext* main_context = nullptr;

 private:
  std::function<void()> probe_;
  int& dialog_frames_;
  ImGuiContext*& dialog_context_;
  bool& closed_;
  int frames_ = 0, after_close_ = 0;
  std::uint64_t dialog_ = 0;
  std::thread thread_;
  // Set by the probe's thread after the probe has returned and read by the UI thread. Being
  // atomic, it also makes what the probe wrote visible to the thread that sees it true.
  std::atomic<bool> probed_{false};
};

TEST_P(ScriptsOnScreen, DialogWindowsHaveTheirOwnContext) {
  int dialog_frames = 0;
  ImGuiContext* dialog_context = nullptr;
  ImGuiContext* main_context = nullptr;
  bool closed = false;
  std::string found;
  auto ran = run_with_fallback({{GetParam()}, false, false, RendererReason::testing_override}, main_options(),
                               shell_switches_from_env(),
                               [&](const window::CreationContext& c, const std::string&, RendererCode)
                                   -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
                                 // The context handed to the factory belongs to the main window;
                                 // the dialog reports its own from its frames, and the two must
                                 // differ.
                                 main_context = c.ui;
                                 return std::make_unique<OpensDialog>(
                                     [&] { found = run_tool({"/usr/bin/xdotool", "search", "--sync", "--name", "^Dialog test$"}); },
                                     dialog_frames, dialog_context, closed);
                               });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_FALSE(found.empty()) << "the dialog is a window of its own";
  EXPECT_GT(dialog_frames, 2);
  EXPECT_NE(dialog_context, nullptr);
  EXPECT_NE(dialog_context, main_context);
  EXPECT_TRUE(closed);
}

TEST_F(WindowStart, ConsumedKeyIsNotSeenByTheNextControl) {
  KeysApp* app = nullptr;
  int first = 0, second = 0, frames = 0;
  auto ran = run_main(kOpenGl, [&]() -> std::unique_ptr<window::AppFrame> {
    // The loop owns the application, so its counters can't be read through it after the run. The
    // destructor copies them into the test's variables, which have to be declared before the run.
    struct Reporting : KeysApp {
      int *a, *b, *f;
      ~Reporting() override { *a = first_saw, *b = second_saw, *f = frames; }
    };
    auto made = std::make_unique<Reporting>();
    made->a = &first, made->b = &second, made->f = &frames;
    app = made.get();
    return made;
  });
  ASSERT_TRUE(ran) << ran.error();
  (void)app;
  EXPECT_GE(first, 1) << "the first control got the Tab presses";
  EXPECT_EQ(second, 0) << "a consumed press is gone for the next control";
  EXPECT_EQ(frames, 12) << "the UI-state counter kept its value across frames";
}

// What each window of a main window with one dialog saw in its frames.
struct TwoWindowsSeen {
  bool dialog_cues = false;
  std::optional<dialogs::MainWindowRect> dialog_main_rect;
  std::optional<float> dialog_grown;
  std::optional<int> dialog_own_key;  // a key the main window keeps in its own state
  int dialog_frames = 0;
};

// What the dialog sees in each frame.
bool see_from_dialog(TwoWindowsSeen& seen) {
  // Each dialog frame replaces the earlier readings, so the checks see those of the last frame.
  // Returning false leaves the dialog open; the main window ends the run.
  seen.dialog_cues = widgets::keyboard_cues_on();
  seen.dialog_main_rect = dialogs::main_rect();
  seen.dialog_grown = dialogs::grown_height("about");
  seen.dialog_own_key = widgets::ui_state().get<int>(widgets::state_id("main-only"));
  ++seen.dialog_frames;
  return false;
}

// The main window turns the keyboard cues on, keeps its rectangle and a grown dialog height, then
// opens a dialog and closes once the dialog drew twice (or after a bounded number of frames).
TwoWindowsSeen run_main_with_dialog(const window::WindowOptions& o) {
  TwoWindowsSeen seen;
  // This state is shared by the whole process. It is reset before the run so that the dialog can't
  // find values of an earlier test, and after it so that later tests don't find these.
  widgets::program_state() = {};
  const auto ran = zdtest::run_main_window(
      {{kOpenGl}, false, false, RendererReason::testing_override},
      [&] {
        return std::make_unique<zdtest::StepFrame>(
            [&](int frame) {
              // The values are set before the dialog is opened, so its very first frame can
              // already read them. The first three are shared by the program; main-only goes into
              // the state of the window being drawn, and the dialog asks for the same id in its
              // own.
              if (frame == 1) {
                widgets::set_keyboard_cues();
                dialogs::set_main_rect({40, 30, 840, 630, 1});
                dialogs::set_grown_height("about", 24);
                widgets::ui_state().set<int>(widgets::state_id("main-only"), 7);
                window::open_window(zdtest::dialog_options("Shared state dialog", 240, 160),
                                    std::make_unique<zdtest::StepFrame>([&](int) { return see_from_dialog(seen); }));
              }
              // The bound of 200 frames ends the run even when the dialog never draws; the
              // caller's check of dialog_frames then fails and the test doesn't hang.
              return seen.dialog_frames >= 2 || frame > 200;
            },
            true);
      },
      o);
  EXPECT_TRUE(ran) << ran.error();
  widgets::program_state() = {};
  return seen;
}

TEST_F(WindowStart, DialogsSeeTheProgramWideStateButNotTheMainWindowsOwn) {
  const TwoWindowsSeen seen = run_main_with_dialog(main_options());
  ASSERT_GE(seen.dialog_frames, 2);
  EXPECT_TRUE(seen.dialog_cues) << "access-key cues shown in the main window show in dialogs";
  EXPECT_EQ(seen.dialog_main_rect, (dialogs::MainWindowRect{40, 30, 840, 630, 1}));
  EXPECT_EQ(seen.dialog_grown, 24.0f);
  EXPECT_EQ(seen.dialog_own_key, std::nullopt);
}

TEST_F(WindowStart, OnlyTheMainWindowWaitsForTheDisplay) {
  // The comparison below is of the whole map, so a title left by an earlier test would make it
  // fail.
  swap_intervals().clear();
  const window::WindowOptions o = main_options();
  const TwoWindowsSeen seen = run_main_with_dialog(o);
  ASSERT_GE(seen.dialog_frames, 2);
  // An interval of 1 waits for the display's refresh and 0 doesn't wait. With a single window
  // waiting, drawing both in turn costs one wait and not two.
  EXPECT_EQ(swap_intervals(), (std::map<std::string, int>{{o.title, 1}, {"Shared state dialog", 0}}));
}

// The menus opened so far, in order, written on the UI thread.
struct OpenedMenus {
  void push(int menu) {
    const std::lock_guard lock(m);
    list.push_back(menu);
  }
  // Gives a copy made under the lock, so the probe can look through it while the UI thread adds to
  // the list.
  std::vector<int> get() {
    const std::lock_guard lock(m);
    return list;
  }
  std::mutex m;
  std::vector<int> list;
};

TEST_F(WindowStart, ALoneAltFromTheXServerOpensTheFirstMenu) {
  std::vector<int> opened;
  OpenedMenus menus;
  widgets::MenubarAlt alt;
  // Runs the menu bar's Alt state on every frame's input.
  const auto step_menubar = [&](int) {
    // The result is an index into this list: Alt+V finds v at index 2, a lone Alt gives 0, and no
    // title has an x.
    static const std::vector<std::string> titles{"t", "d", "v", "o", "h"};
    const widgets::MenubarAltStep step =
        widgets::step_menubar_alt(alt, widgets::menubar_alt_keys(widgets::current_input()), titles, true);
    if (step.open) menus.push(static_cast<int>(*step.open));
  };
  auto ran = run_main(kOpenGl, [&] {
    return std::make_unique<zdtest::ProbeFrame>(step_menubar, [&] {
          const std::string id = x_window_titled("Zaro Download 0.5.2");
          // Key presses go to the window that has the input focus, so the window must hold it
          // before the first key is sent.
          run_tool({"/usr/bin/xdotool", "windowfocus", "--sync", id});
          const auto wait_for = [&](std::size_t count) {
            // After five seconds the wait gives up without an error of its own; the list is then
            // too short and the comparison at the end fails.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (menus.get().size() < count && std::chrono::steady_clock::now() < deadline) {
              std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
          };
          run_tool({"/usr/bin/xdotool", "key", "--clearmodifiers", "alt"});
          wait_for(1);
          run_tool({"/usr/bin/xdotool", "key", "alt+x", "alt+v"});
          // Only Alt+V should add an entry. If Alt+X opened a menu, that one would be second in
          // the list and the comparison with 0, 2 would fail.
          wait_for(2);
          opened = menus.get();
        });
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(opened, (std::vector<int>{0, 2})) << "Alt alone opens the first menu; Alt+X nothing; Alt+V the third";
}

}  // namespace
