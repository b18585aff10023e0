// The window model on a real X server (a private Xvfb, no window manager): the kinds as the X
// server holds them, close requests the owner may refuse, modality, window commands, zoom keys in
// any window, "every open window", and the idle loop that sleeps until the repaint it was asked for.
#include <gtest/gtest.h>
#include <imgui.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/ui_tasks.h"
#include "testing/child_process.h"
#include "testing/temp_folder.h"
#include "testing/xvfb.h"
#include "testing/window_test.h"
#include "ui/tests/main_window_test.h"
#include "ui/renderer/start_loop.h"
#include "ui/tests/wm_close_message.h"
#include "ui/widgets/frame_input.h"
#include "ui/window/keep_on_monitor.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace {

using namespace std::chrono_literals;
using renderer::RendererCode;
using widgets::Key;

constexpr auto kDeadline = 15s;
// Set when a script ran past its deadline and the window was closed for it.
std::atomic<bool> g_timed_out{false};

bool wait_for(const std::function<bool()>& done) { return fixture::wait_until(done, kDeadline); }

// What a window's owner saw: its unconsumed key presses and the close requests it was asked.
struct Sight {
  std::mutex mutex;
  std::vector<Key> keys;
  std::atomic<int> close_asks{0};
  std::atomic<bool> allow_close{false};
  std::atomic<int> frames{0};
  ImGuiContext* context = nullptr;
  // The dialog closes its own window (`id`) in its next frame.
  std::atomic<bool> close_now{false};
  std::atomic<std::uint64_t> id{0};

  void record_keys() {
    std::lock_guard lock(mutex);
    for (const widgets::KeyPress& p : widgets::current_input().presses) {
      if (!p.consumed) keys.push_back(p.key);
    }
  }
  bool saw(Key key) {
    std::lock_guard lock(mutex);
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  }
};

class SightDialog : public window::AppFrame {
 public:
  explicit SightDialog(std::shared_ptr<Sight> sight) : sight_(std::move(sight)) {}
  void logic_step() override {}
  void ui_update() override {
    sight_->context = ImGui::GetCurrentContext();
    sight_->record_keys();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::Begin("dialog body", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::TextUnformatted("A dialog");
    ImGui::End();
    ++sight_->frames;
    if (sight_->close_now.exchange(false)) window::close_window(sight_->id);
  }
  bool close_requested() override {
    ++sight_->close_asks;
    return sight_->allow_close;
  }

 private:
  std::shared_ptr<Sight> sight_;
};

// The main window: runs `script` on a thread from its third frame and gives it the UI thread
// through on_ui; closes when the script is done unless the script closes it another way.
class ScriptApp : public window::AppFrame {
 public:
  using Script = std::function<void(ScriptApp&)>;
  ScriptApp(Script script, std::shared_ptr<Sight> sight) : script_(std::move(script)), sight_(std::move(sight)) {}
  ~ScriptApp() override {
    if (thread_.joinable()) thread_.join();
  }
  void logic_step() override {}
  bool tick() override { return on_tick ? on_tick() : true; }
  void ui_update() override {
    if (!quiet) window::repaint_after(20ms);
    sight_->context = ImGui::GetCurrentContext();
    sight_->record_keys();
    ++sight_->frames;
    if (on_frame) on_frame();
    tasks_.run_pending();
    if (++frames_ == 3) thread_ = std::thread([this] {
      script_(*this);
      done_ = true;
      window::wake_ui();
    });
    if (done_ && close_when_done) window::request_close();
    if (std::chrono::steady_clock::now() - started_ > 2 * kDeadline) {
      g_timed_out = true;
      window::request_close();
    }
  }
  bool close_requested() override {
    ++sight_->close_asks;
    return sight_->allow_close;
  }

  // Runs `fn` on the UI thread inside the main window's frame and waits for it.
  void on_ui(std::function<void()> fn) {
    tasks_.call(fn);
  }

  bool close_when_done = true;
  std::atomic<bool> quiet{false};
  std::function<void()> on_frame;  // UI thread
  std::function<bool()> on_tick;  // the body's tick between frames (UI thread)

 private:
  Script script_;
  std::shared_ptr<Sight> sight_;
  std::mutex mutex_;
  fixture::UiTasks tasks_;
  std::thread thread_;
  std::atomic<bool> done_{false};
  int frames_ = 0;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

class WindowModel : public zdtest::MainWindowTest<> {
 protected:
  WindowModel() : MainWindowTest("ui-window-model") {}

  // Runs the main window with `script`; `set_up` may change the app before the loop starts.
  void run(ScriptApp::Script script, const std::function<void(ScriptApp&)>& set_up = {}) {
    window::MainWindowInputs in;
    in.version = "0.5.2";
    in.offscreen = true;
    g_timed_out = false;
    const auto ran = renderer::run_with_fallback(
        {{renderer::kOpenGl, renderer::kAnyAdapter}, false, false, renderer::RendererReason::testing_override},
        window::main_window_options(in), window::ShellSwitches{},
        [&](const window::CreationContext&, const std::string&, RendererCode)
            -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
          auto app = std::make_unique<ScriptApp>(script, main_);
          if (set_up) set_up(*app);
          return app;
        });
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_FALSE(g_timed_out);
  }

  static window::WindowOptions dialog(const std::string& title, window::WindowKind kind,
                                      std::uint64_t parent = window::kMainWindowId) {
    window::WindowOptions o;
    o.kind = kind;
    o.parent = parent;
    o.app_id = "zarodownload";
    o.title = title;
    o.inner_size = {320, 200};
    o.min_inner_size = {100, 100};
    o.position = window::Point{60, 60};
    o.takes_focus = false;
    return o;
  }

  // Opens a dialog window from the UI thread and waits until it has drawn.
  std::uint64_t open(ScriptApp& app, const window::WindowOptions& o, const std::shared_ptr<Sight>& sight) {
    std::uint64_t id = 0;
    app.on_ui([&] { id = window::open_window(o, std::make_unique<SightDialog>(sight)); });
    EXPECT_TRUE(wait_for([&] { return sight->frames > 1; })) << o.title;
    return id;
  }

  std::string tool(std::vector<std::string> args) {
    const auto out = dir_ / fmt::format("tool-{}.out", ++tool_runs_);
    fixture::run_child(std::move(args), out, "");
    return fixture::read_text_file(out);
  }
  // The X window of a title (the first line xdotool prints).
  std::string x11_id(const std::string& title) {
    const std::string found = tool({"/usr/bin/xdotool", "search", "--sync", "--name", "^" + title + "$"});
    return found.substr(0, found.find('\n'));
  }
  void focus_and_type(const std::string& id, const std::string& keys) {
    tool({"/usr/bin/xdotool", "windowfocus", "--sync", id});
    tool({"/usr/bin/xdotool", "key", "--clearmodifiers", keys});
  }
  bool open_now(ScriptApp& app, std::uint64_t id) {
    bool open = false;
    app.on_ui([&] { open = window::window_open(id); });
    return open;
  }

  std::shared_ptr<Sight> main_ = std::make_shared<Sight>();
  int tool_runs_ = 0;
};

constexpr const char* kMainTitle = "Zaro Download 0.5.2";

// A dialog of the main window is a dialog of the program's window group, not transient for the
// main window (WM_TRANSIENT_FOR): a window manager iconifies a transient window with its parent,
// and openbox stacks the group's dialogs (a progress window, which minimises alone) above the main
// window's own transients. A dialog of a dialog, a menu and a tool window stay transient for their
// parent.
TEST_F(WindowModel, KindsReachTheXServerWithTheirTypeAndParent) {
  constexpr int kNone = -1, kMain = -2;
  struct Case {
    const char* title;
    window::WindowKind kind;
    int parent;  // kNone, kMain or the case whose window it opens over
    const char* type;
    bool modal;
    bool minimise = false;
    bool transient = false;
  };
  const Case cases[] = {
      {"Kind dialog", window::WindowKind::dialog, kMain, "_NET_WM_WINDOW_TYPE_DIALOG", false},
      {"Kind modal", window::WindowKind::modal_dialog, kMain, "_NET_WM_WINDOW_TYPE_DIALOG", true},
      {"Kind popup", window::WindowKind::popup, kMain, "_NET_WM_WINDOW_TYPE_POPUP_MENU", false, true, true},
      {"Kind tool", window::WindowKind::tool, kMain, "_NET_WM_WINDOW_TYPE_UTILITY", false, true, true},
      {"Kind lone dialog", window::WindowKind::dialog, kNone, "_NET_WM_WINDOW_TYPE_DIALOG", false},
      {"Kind minimisable dialog", window::WindowKind::dialog, kMain, "_NET_WM_WINDOW_TYPE_DIALOG", false, true},
      {"Kind dialog of a dialog", window::WindowKind::dialog, 0, "_NET_WM_WINDOW_TYPE_DIALOG", false, false, true},
      {"Kind modal of a dialog", window::WindowKind::modal_dialog, 0, "_NET_WM_WINDOW_TYPE_DIALOG", true, false, true},
  };
  std::vector<std::string> properties(std::size(cases)), x_ids(std::size(cases));
  std::vector<std::uint64_t> ids(std::size(cases));
  std::string main_id, main_hints;
  run([&](ScriptApp& app) {
    main_id = x11_id(kMainTitle);
    main_hints = tool({"/usr/bin/xprop", "-id", main_id, "WM_HINTS"});
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      const std::uint64_t parent = c.parent == kNone ? 0 : c.parent == kMain ? window::kMainWindowId : ids[c.parent];
      window::WindowOptions o = dialog(c.title, c.kind, parent);
      o.minimise_button = c.minimise;
      ids[i] = open(app, o, std::make_shared<Sight>());
      x_ids[i] = x11_id(c.title);
      properties[i] = tool({"/usr/bin/xprop", "-id", x_ids[i], "_NET_WM_WINDOW_TYPE", "WM_TRANSIENT_FOR",
                            "_NET_WM_STATE", "WM_HINTS"});
    }
  });
  ASSERT_FALSE(main_id.empty());
  const auto leader = [](const std::string& text) {
    const auto at = text.find("group leader: ");
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
  };
  ASSERT_FALSE(leader(main_hints).empty()) << main_hints;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.title);
    EXPECT_NE(properties[i].find(fmt::format("_NET_WM_WINDOW_TYPE(ATOM) = {}\n", c.type)), std::string::npos)
        << properties[i];
    // Without a parent, a window may be transient for the root window (SDL does so for a window
    // off the taskbar), which names the group as well.
    const std::string parent_id = c.parent < 0 ? main_id : x_ids[c.parent];
    const std::string parent = fmt::format("window id # {:#x}", std::stoul(parent_id));
    EXPECT_EQ(properties[i].find(parent) != std::string::npos, c.transient) << properties[i];
    EXPECT_EQ(leader(properties[i]), leader(main_hints)) << properties[i];
    EXPECT_EQ(properties[i].find("_NET_WM_STATE_MODAL") != std::string::npos, c.modal) << properties[i];
  }
}

TEST_F(WindowModel, TheOwnerIsAskedOnCloseAndMayRefuse) {
  // Through the window manager's message and through Alt+F4 (no window manager here to take it).
  for (const bool by_key : {false, true}) {
    SCOPED_TRACE(by_key ? "Alt+F4" : "window manager");
    auto sight = std::make_shared<Sight>();
    bool open_after_refusal = false, open_after_consent = true;
    run([&](ScriptApp& app) {
      const std::uint64_t id = open(app, dialog("Closing dialog", window::WindowKind::dialog), sight);
      const std::string x = x11_id("Closing dialog");
      const auto ask = [&] { by_key ? focus_and_type(x, "alt+F4") : (void)testwm::send_wm_close(std::stoul(x)); };
      ask();
      ASSERT_TRUE(wait_for([&] { return sight->close_asks == 1; }));
      open_after_refusal = open_now(app, id);
      if (!open_after_refusal) return;  // a close message to a window gone would end the test process
      sight->allow_close = true;
      ask();
      ASSERT_TRUE(wait_for([&] { return sight->close_asks == 2; }));
      ASSERT_TRUE(wait_for([&] { return !open_now(app, id); }));
      open_after_consent = false;
    });
    EXPECT_TRUE(open_after_refusal);
    EXPECT_FALSE(open_after_consent);
  }
}

TEST_F(WindowModel, TheMainWindowClosesOnlyWhenTheAppAllows) {
  std::atomic<bool> alive_after_refusal{false};
  run(
      [&](ScriptApp& app) {
        const std::string x = x11_id(kMainTitle);
        testwm::send_wm_close(std::stoul(x));
        ASSERT_TRUE(wait_for([&] { return main_->close_asks == 1; }));
        const int frames = main_->frames;
        alive_after_refusal = wait_for([&] { return main_->frames > frames + 2; });
        main_->allow_close = true;
        testwm::send_wm_close(std::stoul(x));
        (void)app;
      },
      [](ScriptApp& app) { app.close_when_done = false; });
  EXPECT_TRUE(alive_after_refusal);
  EXPECT_EQ(main_->close_asks, 2);
}

TEST_F(WindowModel, TheEndOfTheProgramIsNotAskedAbout) {
  run(
      [&](ScriptApp&) {
        kill(getpid(), SIGTERM);  // SDL turns it into its quit event
      },
      [](ScriptApp& app) { app.close_when_done = false; });
  EXPECT_EQ(main_->close_asks, 0);
}

TEST_F(WindowModel, AWindowAskedForInThisFrameTakesTheCommandsGivenMeanwhile) {
  std::string name;
  std::optional<window::Rect> rect;
  run([&](ScriptApp& app) {
    auto sight = std::make_shared<Sight>();
    std::uint64_t id = 0;
    app.on_ui([&] {
      id = window::open_window(dialog("First name", window::WindowKind::dialog),
                                                   std::make_unique<SightDialog>(sight));
      window::set_window_title(id, "Second name");
      window::set_outer_rect(id, {150, 120, 360, 240});
      window::command_window(id, window::WindowCommand::hide);
      window::command_window(id, window::WindowCommand::show);
    });
    name = tool({"/usr/bin/xprop", "-id", x11_id("Second name"), "WM_NAME"});
    app.on_ui([&] { rect = window::outer_rect(id); });
  });
  EXPECT_NE(name.find("\"Second name\""), std::string::npos) << name;
  EXPECT_EQ(rect, (window::Rect{150, 120, 360, 240}));
}

TEST_F(WindowModel, AModalDialogHoldsItsParentsInputUntilItCloses) {
  auto modal = std::make_shared<Sight>();
  bool main_saw_while_modal = true, main_saw_after = false;
  run([&](ScriptApp& app) {
    const std::uint64_t id = open(app, dialog("Modal dialog", window::WindowKind::modal_dialog), modal);
    const std::string main_x = x11_id(kMainTitle), modal_x = x11_id("Modal dialog");
    focus_and_type(main_x, "x");
    // Events come in order: once the dialog has its key, the main window's came before.
    focus_and_type(modal_x, "y");
    ASSERT_TRUE(wait_for([&] { return modal->saw(Key::y); }));
    main_saw_while_modal = main_->saw(Key::x);
    app.on_ui([&] { window::close_window(id); });
    ASSERT_TRUE(wait_for([&] { return !open_now(app, id); }));
    focus_and_type(main_x, "x");
    main_saw_after = wait_for([&] { return main_->saw(Key::x); });
  });
  EXPECT_FALSE(main_saw_while_modal);
  EXPECT_FALSE(modal->saw(Key::x));
  EXPECT_TRUE(main_saw_after);
}

TEST_F(WindowModel, ZoomKeysInADialogZoomEveryWindowAndNoControlSeesThem) {
  auto sight = std::make_shared<Sight>();
  float after_plus = 0, after_reset = 0;
  run([&](ScriptApp& app) {
    open(app, dialog("Zoom dialog", window::WindowKind::dialog), sight);
    const std::string x = x11_id("Zoom dialog");
    focus_and_type(x, "ctrl+plus");
    wait_for([&] {
      app.on_ui([&] { after_plus = window::zoom_factor(); });
      return after_plus != 1.0f;
    });
    focus_and_type(x, "ctrl+0");
    wait_for([&] {
      app.on_ui([&] { after_reset = window::zoom_factor(); });
      return after_reset == 1.0f;
    });
  });
  EXPECT_FLOAT_EQ(after_plus, 1.25f);
  EXPECT_FLOAT_EQ(after_reset, 1.0f);
  EXPECT_FALSE(sight->saw(Key::plus) || sight->saw(Key::equals) || sight->saw(Key::num0));
}

TEST_F(WindowModel, CommandsAndEveryOpenWindow) {
  auto sight = std::make_shared<Sight>();
  std::string name, unmapped, mapped;
  std::optional<window::Rect> rect;
  std::vector<ImGuiContext*> visited;
  ImGuiContext* current_before = nullptr;
  ImGuiContext* current_after = nullptr;
  run([&](ScriptApp& app) {
    const std::uint64_t id = open(app, dialog("Command dialog", window::WindowKind::dialog), sight);
    const std::string x = x11_id("Command dialog");
    app.on_ui([&] {
      window::set_window_title(id, "Renamed dialog");
      window::set_outer_rect(id, {90, 70, 400, 260});
    });
    name = tool({"/usr/bin/xprop", "-id", x, "WM_NAME"});
    wait_for([&] {
      app.on_ui([&] { rect = window::outer_rect(id); });
      return rect == window::Rect{90, 70, 400, 260};
    });
    app.on_ui([&] { window::command_window(id, window::WindowCommand::hide); });
    unmapped = tool({"/usr/bin/xwininfo", "-id", x});
    app.on_ui([&] { window::command_window(id, window::WindowCommand::show); });
    mapped = tool({"/usr/bin/xwininfo", "-id", x});
    app.on_ui([&] {
      current_before = ImGui::GetCurrentContext();
      window::for_each_open_window([&](ImGuiContext* ui, SDL_Window*) {
        EXPECT_EQ(ImGui::GetCurrentContext(), ui);
        visited.push_back(ui);
      });
      current_after = ImGui::GetCurrentContext();
    });
  });
  EXPECT_NE(name.find("\"Renamed dialog\""), std::string::npos) << name;
  EXPECT_EQ(rect, (window::Rect{90, 70, 400, 260}));
  EXPECT_NE(unmapped.find("IsUnMapped"), std::string::npos) << unmapped;
  EXPECT_NE(mapped.find("IsViewable"), std::string::npos) << mapped;
  EXPECT_EQ(visited, (std::vector<ImGuiContext*>{main_->context, sight->context}));
  EXPECT_EQ(current_after, current_before);
}

TEST_F(WindowModel, AnIdleWindowSleepsUntilTheRepaintItAskedFor) {
  using clock = std::chrono::steady_clock;
  constexpr auto kAsked = 400ms;
  std::mutex mutex;
  std::vector<clock::time_point> frames;
  clock::time_point asked_at;
  run(
      [&](ScriptApp& app) {
        app.on_ui([&] {
          app.quiet = true;
          asked_at = clock::now();
          window::repaint_after(kAsked);
        });
        // The frame asked for is the event waited for.
        ASSERT_TRUE(wait_for([&] {
          std::lock_guard lock(mutex);
          return !frames.empty() && frames.back() >= asked_at + kAsked;
        }));
      },
      [&](ScriptApp& app) {
        app.on_frame = [&] {
          std::lock_guard lock(mutex);
          frames.push_back(clock::now());
        };
      });
  std::lock_guard lock(mutex);
  // The frames already asked for and those after the script's wake-up come first; then it sleeps.
  const auto late = std::count_if(frames.begin(), frames.end(), [&](clock::time_point t) {
    return t > asked_at + kAsked / 2 && t < asked_at + kAsked;
  });
  EXPECT_EQ(late, 0);
}

// A dialog that closes its own window in a frame nothing follows (the main window's tick drew one
// frame; no input, no animation) is gone all the same: it was left on the screen, empty, until
// the next event.
TEST_F(WindowModel, AWindowClosedInTheLastFrameIsGoneWithoutAnotherEvent) {
  auto sight = std::make_shared<Sight>();
  run(
      [&](ScriptApp& app) {
        // Taking the focus: a dialog shown without it draws again once it may take it.
        auto o = dialog("Closing itself", window::WindowKind::dialog);
        o.takes_focus = true;
        sight->id = open(app, o, sight);
        ASSERT_FALSE(x11_id("Closing itself").empty());
        app.on_ui([&] {
          app.quiet = true;
          window::tick_after(300ms);
        });
        EXPECT_TRUE(wait_for([&] {
          const std::string found = tool({"/usr/bin/xdotool", "search", "--name", "^Closing itself$"});
          return found.find_first_of("0123456789") == std::string::npos;
        }));
      },
      [&](ScriptApp& app) {
        app.on_tick = [&] {
          sight->close_now = true;
          return true;
        };
      });
}

// A tick between frames runs the body without a frame; only a tick that says the window changed
// brings one.
TEST_F(WindowModel, ATickDrawsAFrameOnlyWhenTheBodySaysTheWindowChanged) {
  std::atomic<int> ticks{0};
  std::atomic<bool> changed{false};
  int frames_while_unchanged = -1;
  bool drew_when_changed = false;
  run(
      [&](ScriptApp& app) {
        app.on_ui([&] {
          app.quiet = true;
          window::tick_after(10ms);
        });
        // Ticks come only once the window has drawn what it had to: from then on, no frame.
        ASSERT_TRUE(wait_for([&] { return ticks >= 5; }));
        const int frames = main_->frames;
        ASSERT_TRUE(wait_for([&] { return ticks >= 35; }));
        frames_while_unchanged = main_->frames - frames;
        changed = true;
        drew_when_changed = wait_for([&] { return main_->frames > frames; });
      },
      [&](ScriptApp& app) {
        app.on_tick = [&] {
          ++ticks;
          if (!changed) window::tick_after(10ms);
          return changed.load();
        };
      });
  // Thirty ticks that changed nothing: a frame for each would make thirty. A frame or two asked
  // for otherwise (an X event, a font set built aside) may still come.
  EXPECT_GE(frames_while_unchanged, 0);
  EXPECT_LT(frames_while_unchanged, 5);
  EXPECT_TRUE(drew_when_changed);
}

// A body that asks, at every tick, for its next step a while later, and for a run of ticks soon
// (as a long save's slices do): once the run is over it has one tick per step, not one for each
// step asked during the run (which, each asking for the next, would stay as many for good).
TEST_F(WindowModel, TicksAskedInARunLeaveOneTickPerStepAfterIt) {
  constexpr auto kStep = 200ms;
  std::atomic<int> slices_left{40};
  std::mutex lock;
  std::vector<std::chrono::steady_clock::time_point> after_run;  // the ticks once the run was over
  int frames_after_run = -1;
  run(
      [&](ScriptApp& app) {
        app.on_ui([&] {
          app.quiet = true;
          window::tick_after(0ms);
        });
        ASSERT_TRUE(wait_for([&] {
          const std::lock_guard guard(lock);
          return after_run.size() >= 6;
        }));
        const int frames = main_->frames;
        ASSERT_TRUE(wait_for([&] {
          const std::lock_guard guard(lock);
          return after_run.size() >= 12;
        }));
        frames_after_run = main_->frames - frames;
      },
      [&](ScriptApp& app) {
        app.on_tick = [&] {
          if (slices_left > 0) {
            --slices_left;
            window::tick_after(5ms);
          } else {
            const std::lock_guard guard(lock);
            after_run.push_back(std::chrono::steady_clock::now());
          }
          window::tick_after(kStep);
          return false;
        };
      });
  // A tick never comes before its time: with one tick kept, those after the run are a step apart
  // at least, however loaded the machine.
  const std::lock_guard guard(lock);
  ASSERT_GE(after_run.size(), 12u);
  for (std::size_t i = 1; i < after_run.size(); ++i) EXPECT_GE(after_run[i] - after_run[i - 1], kStep - 10ms) << i;
  EXPECT_GE(frames_after_run, 0);
  EXPECT_LT(frames_after_run, 3);
}

TEST_F(WindowModel, AWindowIsKeptOnItsMonitor) {
  unsetenv("VORQ_OFFSCREEN");  // windows are moved only on the screen
  struct Case {
    const char* title;
    window::Rect placed;
    window::Rect kept;
  };
  // Xvfb's one 1280 x 800 screen, no window manager: no frame, the whole screen is the work area.
  const Case cases[] = {
      {"Past the corner", {1100, 650, 400, 300}, {880, 500, 400, 300}},
      {"Too large", {-40, -20, 1500, 900}, {0, 0, 1264, 760}},
      {"On the screen", {100, 100, 400, 300}, {100, 100, 400, 300}},
  };
  std::vector<std::optional<window::Rect>> kept(std::size(cases));
  run([&](ScriptApp& app) {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      const std::uint64_t id = open(app, dialog(c.title, window::WindowKind::dialog), std::make_shared<Sight>());
      app.on_ui([&] { window::set_outer_rect(id, c.placed); });
      wait_for([&] {
        app.on_ui([&] { kept[i] = window::outer_rect(id); });
        return kept[i] == c.placed;
      });
      app.on_ui([&] { window::keep_on_monitor(id, {120, 120}); });
      wait_for([&] {
        app.on_ui([&] { kept[i] = window::outer_rect(id); });
        return kept[i] == c.kept;
      });
      app.on_ui([&] { window::close_window(id); });
    }
  });
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(kept[i], cases[i].kept) << cases[i].title;
}

}  // namespace
