#pragma once
// What the window tests share: waiting for an event, sample translations and the UI language, the
// look a window opens in (language, light or dark, zoom), a window of the test's own process run by
// a script, screenshots kept beside the build, and the check that every node's text fits its
// rectangle. Input as a person gives it is testing/hand.h; a test of the real program uses
// testing/program_window.h.
//
// A window test reads:
//   class MyWindowLooks : public zdtest::XWindowTest<>, public testing::WithParamInterface<fixture::WindowLook> {...};
//   TEST_P(MyWindowLooks, Fits) {
//     app::App app;
//     fixture::run_scripted_window([&] { mywin::run_my_window(app); }, [&](fixture::ScriptedFrame& ui) {
//       fixture::UiDriver driver;
//       ui.on_ui([&] { open_it(app); });
//       const auto w = driver.wait_for_window(ui.tr("My window"));
//       EXPECT_EQ(fixture::texts_that_do_not_fit(driver, *w), std::vector<std::string>{});
//       EXPECT_TRUE(fixture::Screenshots(ZD_MY_ARTEFACTS).take(driver, *w, GetParam().file_name("my-window")));
//     }, GetParam());
//   }
//   INSTANTIATE_TEST_SUITE_P(Looks, MyWindowLooks, testing::ValuesIn(fixture::looks({"en", "ar", "ja"})),
//                            fixture::look_name);
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <source_location>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "testing/ui_driver.h"
#include "testing/ui_tasks.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"

namespace intl {
class Catalogue;
}

namespace fixture {

// Polls `done` every few milliseconds until it holds: false when `deadline` passed first. The
// default is the driver's wait, long enough for a loaded two-core machine.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds deadline = UiDriver::kWait);

// Sample translations for the tests' languages: each entry is a language's code and its catalogue
// text (which must outlive the process's catalogue: a literal). With `over_shipped`, the sample
// lies over the shipped catalogue of its code: a text the sample has no row for reads as the
// program ships it; else `beneath`, when given, is a second text of rows under the sample's (the
// rows several test files share).
struct SampleLanguage {
  std::string code;
  std::string_view catalogue;
  bool over_shipped = false;
  std::string_view beneath{};
};
// The samples of a test file, a constant at namespace scope (in a header of its own when several
// files of a folder's tests share them, naming those files). Before each test of those files they
// are the process's catalogue, and before a test of a file that reads none the program's own is,
// in the language the process starts with and with the controls in English: what a test reads
// depends neither on the order the tests run in nor on the samples of the other files of the test
// program, and is what it reads when it runs alone. Each set is built on the first test that
// reads it (not while the program initializes its statics, when the shipped catalogues and the
// languages' plural rules are not ready yet) and kept for the process. A failure to build them
// fails the test.
//   const fixture::SampleLanguages kSamples({{"ar", kArabic}, {"ja", kJapanese}});
//   inline const fixture::SampleLanguages kSamples({{"ar", kArabic}}, {{"a_window_test.cpp", "b_window_test.cpp"}});
// The names of the files beside a header of samples whose tests read them.
struct SampleReaders {
  std::vector<std::string_view> files;
};
class SampleLanguages {
 public:
  // Kept, and registered with the test program; nothing is built yet. `where` is the file that
  // declares them; `readers`, the names of the files beside it whose tests read them (none: the
  // declaring file's).
  explicit SampleLanguages(std::vector<SampleLanguage> samples, const SampleReaders& readers = {},
                           std::source_location where = std::source_location::current());
  SampleLanguages(const SampleLanguages&) = delete;
  SampleLanguages& operator=(const SampleLanguages&) = delete;
  // Whether these samples are the process's catalogue (made it now when they are not, or
  // `afresh`, which also gives back the language the process starts with): a failure when asked
  // before the tests run or when building them warned ("ar: no plural rules; ...").
  [[nodiscard]] ::testing::AssertionResult install(bool afresh = false) const;
  // Whether a test of `file` reads these samples.
  [[nodiscard]] bool read_by(std::string_view file) const;

 private:
  std::vector<SampleLanguage> samples_;
  std::vector<std::filesystem::path> readers_;
  mutable intl::Catalogue* built_ = nullptr;
  mutable std::vector<std::string> warnings_;
};
// The UI language by its code: "en", or one of the installed samples (a failure when it is not
// installed). UI thread, or before a window runs.
void use_language(std::string_view code);
// `english` as the catalogue the program ships for `language` has it, whatever catalogue this
// test process installed (its samples): what a program the test starts shows.
// With `context`, the text of that context ("menu", "menubar").
[[nodiscard]] std::string shipped_translation(std::string_view language, std::string_view english,
                                              std::string_view context = {});

// The look a window opens in: its UI language, the light or dark theme and the interface zoom.
struct WindowLook {
  std::string language = "en";
  bool dark = false;
  float zoom = 1.0f;
  // "en-light", "ar-dark", "ja-light-150": for test names and file names.
  [[nodiscard]] std::string name() const;
  // `stem` with the look's name and ".png": "tell-friend-ar-dark.png".
  [[nodiscard]] std::string file_name(std::string_view stem) const;
};
void PrintTo(const WindowLook& look, std::ostream* out);
// Every language in the light theme and, when `both_themes`, in the dark one too; at zoom 1.
[[nodiscard]] std::vector<WindowLook> looks(std::initializer_list<std::string_view> languages, bool both_themes = true);
// The parameter's name for INSTANTIATE_TEST_SUITE_P: the look's name with "_" for "-".
[[nodiscard]] std::string look_name(const ::testing::TestParamInfo<WindowLook>& info);

// Makes every open window's style again from the current theme (UI thread): after a test changed
// the theme, its light or dark form or its sizes while the windows run.
void restyle_windows();
// Switches the running windows to `language` and the light or dark form of the theme (UI thread).
void switch_look(std::string_view language, bool dark);

// Sets a look for the life of the object (language, theme, zoom) and restores English, the light
// theme and zoom 1 after.
class UseLook {
 public:
  explicit UseLook(const WindowLook& look);
  ~UseLook();
  UseLook(const UseLook&) = delete;
  UseLook& operator=(const UseLook&) = delete;
};

// A window of the test's process: `draw` runs in every frame on the UI thread (the window's own
// run function, after the UI language was handed to the toolkit); from the third frame `script`
// runs on a thread of its own, reaching the UI thread through on_ui, and the window closes when it
// returns. Around a frame of the test's making (a main window's frame) instead of `draw`, that
// frame draws and gets the window's before_frame and tick; its logic step does not run (the test's
// record has none of the services it polls).
class ScriptedFrame : public window::AppFrame {
 public:
  using Draw = std::function<void()>;
  using Script = std::function<void(ScriptedFrame&)>;
  ScriptedFrame(Draw draw, Script script);
  ScriptedFrame(std::unique_ptr<window::AppFrame> inner, Script script);
  ~ScriptedFrame() override;

  void before_frame() override;
  bool tick() override;
  void logic_step() override {}
  void ui_update() override;

  // From the script's thread: runs `fn` on the UI thread at its next frame and gives its result.
  template <class F>
  auto on_ui(F fn) -> decltype(fn()) {
    return tasks_.call(fn);
  }
  // The UI language's text for `english`, read on the UI thread.
  [[nodiscard]] std::string tr(std::string_view english);
  [[nodiscard]] int frames() const { return frames_; }

 private:
  Draw draw_;
  std::unique_ptr<window::AppFrame> inner_;
  Script script_;
  UiTasks tasks_;
  std::thread thread_;
  std::atomic<bool> done_{false};
  int frames_ = 0;
};

// What a script holds of its window: the frame, to reach the UI thread, and the record the window
// runs on (an App, a host's state), which only the UI thread touches.
template <class Record>
struct WindowScript {
  ScriptedFrame& ui;
  Record& app;
  template <class F>
  auto on_ui(F fn) -> decltype(fn()) {
    return ui.on_ui(fn);
  }
  [[nodiscard]] std::string tr(std::string_view english) { return ui.tr(english); }
};

// Where the test's main window stands, and its inner size when not the one it opens at.
struct WindowPlace {
  window::Point position{10, 10};
  std::optional<window::Size> inner_size{};
};

// The test's main window ("Zaro Download 0.5.2" at its place) around a ScriptedFrame, run until
// the script returns: in `look` (restored after), or without one in the language and theme the
// test set. The error text when no renderer could open it.
[[nodiscard]] std::expected<void, std::string> run_scripted_window(ScriptedFrame::Draw draw, ScriptedFrame::Script script,
                                                                   const std::optional<WindowLook>& look = std::nullopt,
                                                                   const WindowPlace& place = {});
// The same at `position`.
[[nodiscard]] inline std::expected<void, std::string> run_scripted_window(ScriptedFrame::Draw draw,
                                                                          ScriptedFrame::Script script,
                                                                          const std::optional<WindowLook>& look,
                                                                          window::Point position) {
  return run_scripted_window(std::move(draw), std::move(script), look, WindowPlace{.position = position});
}
// The same around a frame of the test's own making (a main window's frame, a host with state),
// which may be a ScriptedFrame around it.
using FrameMaker = std::function<std::unique_ptr<window::AppFrame>(const window::CreationContext&)>;
[[nodiscard]] std::expected<void, std::string> run_window(const FrameMaker& make,
                                                          const std::optional<WindowLook>& look = std::nullopt,
                                                          const WindowPlace& place = {});

// A window's screenshot-and-languages test, for a window the main window's dialog pass draws:
//   TEST_P(MyWindowLooks, Screenshot) {
//     app::App app;
//     fixture::look_at({.draw = [&] { mywin::run_my_window(app); }, .open = [&] { app.my_window.emplace(); },
//                       .title = "My window", .folder = ZD_MY_ARTEFACTS, .stem = "my-window"}, GetParam());
//   }
// In `look`, `open` asks for the window on the UI thread; the window titled as the look's language
// translates `title` is kept as "<stem>-<look>.png" in `folder`; with `fits` every text fits it;
// `check`, when given, checks the window's nodes before the screenshot; Escape closes it.
struct LookAt {
  ScriptedFrame::Draw draw;
  std::function<void()> open;
  std::string_view title;
  std::filesystem::path folder;
  std::string_view stem;
  bool fits = false;
  WindowPlace place{};
  std::function<void(UiDriver&, const UiWindow&)> check{};
};
void look_at(const LookAt& test, const WindowLook& look);

// Whether the window of that title closed within the wait.
[[nodiscard]] bool window_gone(UiDriver& driver, std::string_view title,
                               std::chrono::milliseconds deadline = UiDriver::kWait);
// The node the window's code named `author_id`, once it is there and `holds` is true of it; nullopt
// when it was not within the wait.
[[nodiscard]] std::optional<UiNode> wait_for_id(UiDriver& driver, const UiWindow& window, std::string_view author_id,
                                                const std::function<bool(const UiNode&)>& holds = {},
                                                std::chrono::milliseconds deadline = UiDriver::kWait);
// The last node of that role whose name starts with `start`, once there is one; nullopt when none
// was within the wait.
[[nodiscard]] std::optional<UiNode> wait_for_node_starting(UiDriver& driver, const UiWindow& window,
                                                           widgets::NodeRole role, std::string_view start,
                                                           std::chrono::milliseconds deadline = UiDriver::kWait);
// Presses the node of that role and name once it is there: a failure naming it when it was not
// within the wait, or when the press was refused.
[[nodiscard]] ::testing::AssertionResult press_node(UiDriver& driver, const UiWindow& window, widgets::NodeRole role,
                                                    std::string_view name);
// Whether a text node of that name is shown within the wait.
[[nodiscard]] bool shows_text(UiDriver& driver, const UiWindow& window, std::string_view text);

// Screenshots kept in one folder (made when missing), each taken two frames after it was asked,
// so that what the nodes said has reached the screen.
class Screenshots {
 public:
  explicit Screenshots(std::filesystem::path folder);
  bool take(UiDriver& driver, const UiWindow& window, std::string_view file_name);
  [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// The nodes of the window whose text does not fit once it settled (read again until none is left,
// or the driver's wait ran out): a text cut short (the shown text is not the
// whole name it stands for) and a node that reaches outside the window's inner rectangle. Each as
// "role 'name': why"; empty when everything fits. Rows, cells and list options scroll within their
// table or list and may lie outside; `may_be_cut` names the nodes whose text is cut by design (a
// long file name in its column).
using NodeTest = std::function<bool(const UiNode&)>;
[[nodiscard]] std::vector<std::string> texts_that_do_not_fit(UiDriver& driver, const UiWindow& window,
                                                             const NodeTest& may_be_cut = {});
[[nodiscard]] std::vector<std::string> texts_that_do_not_fit(const UiWindow& window, const std::vector<UiNode>& nodes,
                                                             const NodeTest& may_be_cut = {});

}  // namespace fixture
