// The notice, the download-limit notice and the confirmation on a real X server (a private Xvfb):
// each opens in a window of its own, a dialog of the main window's group, centred on it and inside the
// screen; the test driver finds and presses their buttons and the answer reaches the App's slot;
// Enter and Escape answer as the dialogs' rules say; the window manager's close gives the closed
// answer; a long message grows the window up to the screen and then scrolls; right-to-left
// languages mirror Yes and No. Screenshots in English, Hebrew and Japanese go to the artefacts.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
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

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "texts/ui_language.h"
#include "testing/ui_driver.h"
#include "testing/window_test.h"
#include "ui/dialog/dialog_runner.h"
#include "ui/renderer/start_loop.h"
#include "ui/tests/wm_close_message.h"
#include "ui/tests/x_window_test.h"
#include "ui/controls/button.h"
#include "ui/widgets/dialog_state.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"
#include "windows/dialogs/confirm_window.h"
#include "windows/dialogs/notice_windows.h"

namespace {

using namespace fixture::ui_names;

constexpr auto kDeadline = 20s;
constexpr const char* kHostTitle = "Zaro Download 0.5.2";

// Captions in each script for the screenshots and the mirrored layout; no translation ships with
// the program yet.
constexpr std::string_view kHebrew =
    "@id\tlanguage.name\tעברית\n"
    "\tOK\tאישור\n"
    "\tYes\tכן\n"
    "\tNo\tלא\n"
    "\tDelete queue\tמחיקת תור\n"
    "\tFind file\tחיפוש קובץ\n";
constexpr std::string_view kJapanese =
    "@id\tlanguage.name\t日本語\n"
    "\tOK\tOK\n"
    "\tYes\tはい\n"
    "\tNo\tいいえ\n"
    "\tDelete queue\tキューの削除\n"
    "\tFind file\tファイルの検索\n";

constexpr std::string_view kOthers[][2] = {
    {"ru", "@id\tlanguage.name\tРусский\n\tYes\tДа\n\tNo\tНет\n\tDelete queue\tУдаление очереди\n\tFind file\tПоиск файла\n"},
    {"pl", "@id\tlanguage.name\tPolski\n\tYes\tTak\n\tNo\tNie\n\tDelete queue\tUsuwanie kolejki\n\tFind file\tZnajdź plik\n"},
    {"el", "@id\tlanguage.name\tΕλληνικά\n\tYes\tΝαι\n\tNo\tΌχι\n\tDelete queue\tΔιαγραφή ουράς\n\tFind file\tΕύρεση αρχείου\n"},
    {"ar", "@id\tlanguage.name\tالعربية\n\tOK\tموافق\n\tYes\tنعم\n\tNo\tلا\n\tDelete queue\tحذف قائمة الانتظار\n\tFind file\tالبحث عن ملف\n"},
    {"hi", "@id\tlanguage.name\tहिन्दी\n\tOK\tठीक है\n\tYes\tहाँ\n\tNo\tनहीं\n\tDelete queue\tकतार हटाएँ\n\tFind file\tफ़ाइल खोजें\n"},
    {"zh", "@id\tlanguage.name\t中文\n\tOK\t确定\n\tYes\t是\n\tNo\t否\n\tDelete queue\t删除队列\n\tFind file\t查找文件\n"},
};

const fixture::SampleLanguages kSamples([] {
  std::vector<fixture::SampleLanguage> samples{{"he", kHebrew}, {"ja", kJapanese}};
  for (const auto& [tag, text] : kOthers) samples.push_back({std::string(tag), text});
  return samples;
}());
using fixture::use_language;

bool wait_for(const std::function<bool()>& done) { return fixture::wait_until(done, kDeadline); }

// What the main window's dialog pass runs on (UI thread): the App whose dialog slots the script
// fills, and a question of the test's own asked through confirm_window, with the answers kept.
struct Dialogs {
  std::optional<app::ConfirmRequest> question;
  std::vector<dialogs::Answer> answers;
  std::function<void()> each_frame;
};

// The script's side of the main window.
struct DialogHost : fixture::WindowScript<app::App> {
  using Script = std::function<void(DialogHost&)>;
  std::optional<app::ConfirmRequest>& question;
  std::vector<dialogs::Answer>& answers;
  std::function<void()>& each_frame;
  // Waits until the main window drew `n` more frames.
  void frames_pass(int n) {
    const int from = on_ui([this] { return ui.frames(); });
    wait_for([&] { return on_ui([this] { return ui.frames(); }) >= from + n; });
  }
};

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

class MessageWindows : public zdtest::XWindowTest<> {
 protected:
  MessageWindows() : XWindowTest("dialogs-message-windows", false) {}
  void SetUp() override {
    XWindowTest::SetUp();
    use_language("en");
    // The heights the bodies grew to outlive their windows; each test starts without them.
    for (const char* id : {"notice", "confirm-Delete queue"}) dialogs::set_grown_height(id, 0);
  }
  void TearDown() override {
    window::set_zoom_factor(1.0f);
    use_language("en");
    XWindowTest::TearDown();
  }

  void run(const DialogHost::Script& script) {
    app::App app;
    Dialogs own;
    const auto ran = fixture::run_scripted_window(
        [&] {
          dialogs::run_notice_window(app);
          dialogs::run_limit_notice_window(app);
          dialogs::run_confirm_window(app);
          if (own.each_frame) own.each_frame();
          if (own.question) {
            if (const auto a = dialogs::confirm_window(*own.question)) {
              own.answers.push_back(*a);
              own.question.reset();
            }
          }
        },
        [&](fixture::ScriptedFrame& ui) {
          DialogHost host{{ui, app}, own.question, own.answers, own.each_frame};
          script(host);
        },
        std::nullopt, window::Point{200, 150});
    ASSERT_TRUE(ran) << ran.error();
  }

  Geometry geometry(unsigned long x11) {
    if (x11 == 0) return {-1, -1, -1, -1};  // xwininfo would wait for a click on a window
    const std::string info = run_tool({"/usr/bin/xwininfo", "-id", std::to_string(x11)});
    const auto number = [&](std::string_view label) {
      const auto at = info.find(label);
      return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + label.size());
    };
    return {number("Absolute upper-left X:"), number("Absolute upper-left Y:"), number("Width:"), number("Height:")};
  }

  static std::optional<UiWindow> main_window(UiDriver& driver) { return driver.wait_for_window(kHostTitle); }
  // A window's X window by its title, as the window manager sees it.
  unsigned long x11_of(std::string_view title) {
    UiDriver driver;
    const auto w = driver.wait_for_window(title);
    return w ? w->x11_window : 0;
  }
  unsigned long main_x11() { return x11_of(kHostTitle); }
  // The window's contents as a PNG in the artefacts folder.
  void shot(std::string_view title, const std::string& name) {
    // A frame or two after the one the test saw, so that what it drew has reached the screen.
    UiDriver driver;
    const std::uint64_t seen = driver.frames_of(title);
    wait_for([&] { return driver.frames_of(title) >= seen + 2; });
    const unsigned long x = x11_of(title);
    if (x == 0) return;
    run_tool({"/usr/bin/import", "-window", std::to_string(x), artefact(name).string()});
  }
  static bool gone(UiDriver& driver, std::string_view title) { return fixture::window_gone(driver, title, kDeadline); }
  static std::vector<UiNode> buttons(UiDriver& driver, const UiWindow& w) {
    std::vector<UiNode> out;
    for (const UiNode& n : driver.nodes(w)) {
      if (n.role == NodeRole::button) out.push_back(n);
    }
    return out;
  }
  static std::filesystem::path artefact(const std::string& name) {
    const std::filesystem::path dir = ZD_DIALOG_ARTEFACTS;
    std::filesystem::create_directories(dir);
    return dir / name;
  }
};

TEST_F(MessageWindows, TheNoticeOpensOverTheMainWindowAndItsOkClearsTheSlot) {
  std::string transient, main_hints;
  std::optional<UiWindow> main, notice;
  unsigned long main_x = 0;
  Geometry main_at, notice_at;
  bool cleared = false;
  std::optional<UiNode> ok;
  run([&](DialogHost& host) {
    UiDriver driver;
    main = main_window(driver);
    ASSERT_TRUE(main);
    main_x = main_x11();
    host.on_ui([&] { host.app.slots->notice = app::Notice{"Find file", "Cannot find \"report\""}; });
    notice = driver.wait_for_window("Find file");
    ASSERT_TRUE(notice) << "the notice has a window of its own";
    ok = driver.wait_for_node(*notice, NodeRole::button, "OK");
    ASSERT_TRUE(ok);
    const unsigned long notice_x = x11_of("Find file");
    transient = run_tool({"/usr/bin/xprop", "-id", std::to_string(notice_x), "WM_TRANSIENT_FOR", "WM_HINTS"});
    main_hints = run_tool({"/usr/bin/xprop", "-id", std::to_string(main_x), "WM_HINTS"});
    main_at = geometry(main_x);
    notice_at = geometry(notice_x);
    shot("Find file", "notice-en.png");
    ASSERT_TRUE(driver.press(*notice, *ok));
    cleared = wait_for([&] { return host.on_ui([&] { return !host.app.slots->notice; }); });
    EXPECT_TRUE(gone(driver, "Find file")) << "the window closed with its answer";
  });
  ASSERT_TRUE(main && notice && ok);
  // A dialog of the main window's group (which the window manager keeps above it), not transient
  // for it.
  EXPECT_EQ(transient.find(fmt::format("window id # {:#x}", main_x)), std::string::npos) << transient;
  const auto leader = [](const std::string& hints) {
    const auto at = hints.find("group leader: ");
    return at == std::string::npos ? std::string() : hints.substr(at, hints.find('\n', at) - at);
  };
  EXPECT_FALSE(leader(main_hints).empty()) << main_hints;
  EXPECT_EQ(leader(transient), leader(main_hints)) << transient << main_hints;
  EXPECT_TRUE(ok->is_default);
  EXPECT_TRUE(ok->enabled);
  // 40 + 5.6 per character, at least 260; 80 high for one line.
  EXPECT_EQ(notice_at.width, 260);
  EXPECT_EQ(notice_at.height, 80);
  // Centred on the main window with the frame a window manager adds (6 wide, 29 high; this test
  // runs without one).
  EXPECT_NEAR(notice_at.x + (notice_at.width + 6) / 2.0, main_at.x + main_at.width / 2.0, 1.0) << "centred on the main window";
  EXPECT_NEAR(notice_at.y + (notice_at.height + 29) / 2.0, main_at.y + main_at.height / 2.0, 1.0);
  EXPECT_GE(notice_at.x, 0);
  EXPECT_GE(notice_at.y, 0);
  EXPECT_LE(notice_at.x + notice_at.width, 1280);
  EXPECT_LE(notice_at.y + notice_at.height, 800);
  EXPECT_TRUE(cleared);
}

// The keys each window answers: Enter or Escape, with or without modifiers, close an OK-only box;
// the question takes Enter alone as Yes and Escape as No.
TEST_F(MessageWindows, EnterAndEscapeAnswerByTheRulesOfEachWindow) {
  struct Case {
    bool question;
    const char* key;
    std::optional<dialogs::Answer> answer;  // the question's; for the notice: closed or not
    bool yes_default = false;  // a question that deletes nothing: Yes is its default
  };
  const Case cases[] = {
      {false, "Return", dialogs::Answer::yes},     {false, "Escape", dialogs::Answer::yes},
      {false, "Shift+Return", dialogs::Answer::yes}, {false, "Ctrl+Escape", dialogs::Answer::yes},
      {false, "Tab", std::nullopt},                {true, "Return", dialogs::Answer::no},
      {true, "Return", dialogs::Answer::yes, true}, {true, "Escape", dialogs::Answer::no, true},
      {true, "Escape", dialogs::Answer::no},       {true, "Shift+Escape", dialogs::Answer::no},
      {true, "Shift+Return", std::nullopt},        {true, "Ctrl+Return", std::nullopt, true},
      {true, "y", std::nullopt},
  };
  std::vector<std::optional<dialogs::Answer>> got;
  run([&](DialogHost& host) {
    UiDriver driver;
    for (const Case& c : cases) {
      SCOPED_TRACE(fmt::format("{} {}", c.question ? "question" : "notice", c.key));
      host.on_ui([&] {
        host.answers.clear();
        if (c.question) {
          host.question = app::ConfirmRequest{
              .title = "Delete queue", .message = "Delete the queue \"Night\"?", .no_by_default = !c.yes_default};
        } else {
          host.app.slots->notice = app::Notice{"Find file", "Cannot find \"x\""};
        }
      });
      const char* title = c.question ? "Delete queue" : "Find file";
      const auto w = driver.wait_for_window(title);
      ASSERT_TRUE(w);
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, c.question ? "No" : "OK"));
      ASSERT_TRUE(driver.send_key(*w, c.key));
      if (c.answer) {
        wait_for([&] {
          return host.on_ui([&] { return c.question ? !host.answers.empty() : !host.app.slots->notice; });
        });
      } else {
        host.frames_pass(4);
      }
      got.push_back(host.on_ui([&]() -> std::optional<dialogs::Answer> {
        if (c.question) return host.answers.empty() ? std::nullopt : std::optional(host.answers.front());
        return host.app.slots->notice ? std::nullopt : std::optional(dialogs::Answer::yes);
      }));
      // Let the window go before the next case (the opener stops asking).
      host.on_ui([&] {
        host.question.reset();
        host.app.slots->notice.reset();
      });
      ASSERT_TRUE(gone(driver, title));
    }
  });
  ASSERT_EQ(got.size(), std::size(cases));
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i], cases[i].answer) << (cases[i].question ? "question " : "notice ") << cases[i].key;
  }
}

TEST_F(MessageWindows, TheWindowManagersCloseGivesTheClosedAnswer) {
  bool notice_cleared = false;
  std::vector<dialogs::Answer> answers;
  run([&](DialogHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      host.app.slots->notice = app::Notice{"Find file", "Cannot find \"x\""};
      host.question = app::ConfirmRequest{.title = "Delete queue", .message = "Delete the queue \"Night\"?"};
    });
    for (const char* title : {"Find file", "Delete queue"}) {
      const auto w = driver.wait_for_window(title);
      ASSERT_TRUE(w) << title;
      const unsigned long x = x11_of(title);
      ASSERT_NE(x, 0u);
      ASSERT_TRUE(testwm::send_wm_close(x));
      EXPECT_TRUE(gone(driver, title)) << title;
    }
    notice_cleared = host.on_ui([&] { return !host.app.slots->notice; });
    answers = host.on_ui([&] { return host.answers; });
  });
  EXPECT_TRUE(notice_cleared);
  EXPECT_EQ(answers, std::vector<dialogs::Answer>{dialogs::Answer::no}) << "closing the question is No";
}

TEST_F(MessageWindows, YesCarriesOutTheStepAndTheDriverPressesNo) {
  std::vector<std::string> queues_after_no, queues_after_yes;
  bool view_back_to_all = false;
  run([&](DialogHost& host) {
    UiDriver driver;
    const auto names = [&] {
      return host.on_ui([&] {
        std::vector<std::string> out;
        for (const auto& q : host.app.queues) out.push_back(q.name);
        return out;
      });
    };
    host.on_ui([&] {
      for (const char* name : {"Main download queue", "Synchronization queue", "Night", "Weekend"}) {
        store::Queue q;
        q.name = name;
        host.app.queues.push_back(q);
      }
      host.app.view = settings::View{.kind = settings::View::Kind::queue, .queue = 2};
    });
    const auto ask = [&] {
      host.on_ui([&] {
        host.app.slots->confirm = app::ConfirmRequest{.title = "Delete queue",
                                               .message = "Delete the queue \"Night\"? Its downloads stay in the list.",
                                               .step = app::ConfirmRequest::Step::delete_queue,
                                               .target = 2};
      });
      return driver.wait_for_window("Delete queue");
    };
    auto w = ask();
    ASSERT_TRUE(w);
    const auto no = driver.wait_for_node(*w, NodeRole::button, "No");
    ASSERT_TRUE(no);
    EXPECT_TRUE(no->is_default) << "deleting a queue is not the default";
    driver.press(*w, *no);
    ASSERT_TRUE(gone(driver, "Delete queue"));
    queues_after_no = names();
    w = ask();
    ASSERT_TRUE(w);
    const auto yes = driver.wait_for_node(*w, NodeRole::button, "Yes");
    ASSERT_TRUE(yes);
    EXPECT_FALSE(yes->is_default);
    shot("Delete queue", "question-en.png");
    // A click of the pointer, through the X server.
    const Geometry at = geometry(x11_of("Delete queue"));
    run_tool({"/usr/bin/xdotool", "mousemove", std::to_string(at.x + static_cast<int>(yes->rect.x + yes->rect.width / 2)),
              std::to_string(at.y + static_cast<int>(yes->rect.y + yes->rect.height / 2))});
    run_tool({"/usr/bin/xdotool", "click", "1"});
    ASSERT_TRUE(gone(driver, "Delete queue"));
    ASSERT_TRUE(wait_for([&] { return host.on_ui([&] { return !host.app.slots->confirm; }); }));
    queues_after_yes = names();
    view_back_to_all = host.on_ui([&] { return host.app.view.kind == settings::View::Kind::all; });
  });
  EXPECT_EQ(queues_after_no, (std::vector<std::string>{"Main download queue", "Synchronization queue", "Night", "Weekend"}));
  EXPECT_EQ(queues_after_yes, (std::vector<std::string>{"Main download queue", "Synchronization queue", "Weekend"}));
  EXPECT_TRUE(view_back_to_all) << "the list showed the deleted queue";
}

TEST_F(MessageWindows, AWindowItsOpenerStopsAskingForCloses) {
  bool closed = false;
  run([&](DialogHost& host) {
    UiDriver driver;
    host.on_ui([&] { host.question = app::ConfirmRequest{.title = "Delete queue", .message = "Delete?"}; });
    ASSERT_TRUE(driver.wait_for_window("Delete queue"));
    host.on_ui([&] { host.question.reset(); });
    closed = gone(driver, "Delete queue");
  });
  EXPECT_TRUE(closed);
}

// A dialog left open when the program's windows end (a renderer restart makes them anew) is
// forgotten with its window: in the next run it opens a window of its own again.
TEST_F(MessageWindows, ADialogOpenWhenTheWindowsEndOpensAnewInTheNextRun) {
  bool first = false, second = false;
  run([&](DialogHost& host) {
    UiDriver driver;
    host.on_ui([&] { host.app.slots->notice = app::Notice{"Find file", "Cannot find \"x\""}; });
    first = driver.wait_for_window("Find file").has_value();
  });
  run([&](DialogHost& host) {
    UiDriver driver;
    // The question takes the first window id of this run, which the notice had in the last one.
    host.on_ui([&] { host.question = app::ConfirmRequest{.title = "Delete queue", .message = "Delete?"}; });
    ASSERT_TRUE(driver.wait_for_window("Delete queue"));
    host.on_ui([&] { host.app.slots->notice = app::Notice{"Find file", "Cannot find \"x\""}; });
    second = driver.wait_for_window("Find file", 5s).has_value();
  });
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
}

// Each further line of the message makes the window 13 taller and moves OK down by 13, until the
// window reaches the screen's height; then the pane scrolls and OK can still be brought into view
// and pressed.
TEST_F(MessageWindows, ALongMessageGrowsTheWindowThenScrolls) {
  std::vector<int> heights;
  std::optional<UiNode> ok_before, ok_wheeled, ok_shown;
  Geometry tall;
  bool cleared = false;
  run([&](DialogHost& host) {
    UiDriver driver;
    std::string message;
    for (int lines = 1; lines <= 3; ++lines) {
      // Words enough for `lines` lines at the widest window.
      message.clear();
      for (int i = 0; i < lines * 12 - 6; ++i) message += "word" + std::to_string(i % 10) + " ";
      host.on_ui([&] { host.app.slots->notice = app::Notice{"Growing", message}; });
      const auto w = driver.wait_for_window("Growing");
      ASSERT_TRUE(w);
      // The window takes its height one frame after the body measured its lines.
      const unsigned long x = x11_of("Growing");
      wait_for([&] { return geometry(x).height == 80 + 13 * (lines - 1); });
      heights.push_back(geometry(x).height);
      host.on_ui([&] { host.app.slots->notice.reset(); });
      ASSERT_TRUE(gone(driver, "Growing"));
    }
    message.clear();
    for (int i = 0; i < 2000; ++i) message += "word" + std::to_string(i % 10) + " ";
    host.on_ui([&] { host.app.slots->notice = app::Notice{"Very long", message}; });
    const auto w = driver.wait_for_window("Very long");
    ASSERT_TRUE(w);
    ok_before = driver.wait_for_node(*w, NodeRole::button, "OK", [&](const UiNode& n) { return n.rect.y > 800; });
    ASSERT_TRUE(ok_before) << "OK lies below the screen's height";
    tall = geometry(x11_of("Very long"));
    // Three notches of the wheel over the text, as the X server delivers them.
    run_tool({"/usr/bin/xdotool", "mousemove", std::to_string(tall.x + 200), std::to_string(tall.y + 200)});
    run_tool({"/usr/bin/xdotool", "click", "--repeat", "3", "5"});
    ok_wheeled = driver.wait_for_node(*w, NodeRole::button, "OK", [&](const UiNode& n) { return ok_before->rect.y - n.rect.y > 140; });
    driver.act(*w, *ok_before, widgets::NodeAction::scroll_into_view);
    ok_shown = driver.wait_for_node(*w, NodeRole::button, "OK", [&](const UiNode& n) {
      return n.rect.y >= 0 && n.rect.y + n.rect.height <= static_cast<float>(tall.height);
    });
    ASSERT_TRUE(ok_shown) << "OK scrolled into the window";
    shot("Very long", "notice-scrolled.png");
    driver.press(*w, *ok_shown);
    cleared = wait_for([&] { return host.on_ui([&] { return !host.app.slots->notice; }); });
  });
  EXPECT_EQ(heights, (std::vector<int>{80, 93, 106}));
  ASSERT_TRUE(ok_before && ok_wheeled) << "the wheel scrolled the text";
  EXPECT_NEAR(ok_before->rect.y - ok_wheeled->rect.y, 3 * 3 * 16, 1) << "three lines of 16 points a notch";
  EXPECT_LE(tall.y + tall.height, 800) << "the window stays on the screen";
  EXPECT_GE(tall.y, 0);
  EXPECT_EQ(tall.width, 480 + 17) << "the widest notice with room for the scroll bar";
  EXPECT_TRUE(cleared);
}

// A theme that draws window captions itself: the window is 32 points taller, the strip on top with
// the title and the body below it; a window that never answers still ends on the window manager's close.
TEST_F(MessageWindows, TheCaptionStripSitsAboveTheBodyAndACloseEndsAnyDialog) {
  Geometry at;
  std::optional<UiNode> button;
  std::optional<int> outcome;
  run([&](DialogHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      host.each_frame = [&] {
        if (outcome) return;
        dialog::DialogRequest r;
        r.id = "find";
        r.title = "Find file";
        r.width = 345;
        r.height = 241;
        r.app_caption = true;
        outcome = dialog::show_dialog<int>(
            r,
            [](dialog::BodyContext& b) -> std::optional<int> {
              const widgets::RectF rect{b.at_x(198), b.at_y(207), b.at_x(271), b.at_y(228)};
              (void)winui::button(b.text, rect, "Cancel", winui::ButtonKind::normal, b.scale);
              return std::nullopt;
            },
            7);
      };
    });
    const auto w = driver.wait_for_window("Find file");
    ASSERT_TRUE(w);
    button = driver.wait_for_node(*w, NodeRole::button, "Cancel");
    const unsigned long x = x11_of("Find file");
    ASSERT_NE(x, 0u);
    at = geometry(x);
    shot("Find file", "caption-strip.png");
    // The caption's own Close is the window manager's close.
    const auto close = driver.wait_for_node(*w, NodeRole::button, "Close");
    ASSERT_TRUE(close);
    EXPECT_LT(close->rect.y, 32) << "in the caption strip";
    ASSERT_TRUE(driver.press(*w, *close));
    ASSERT_TRUE(gone(driver, "Find file"));
    host.on_ui([&] { host.each_frame = {}; });
  });
  ASSERT_TRUE(button);
  EXPECT_EQ(at.width, 345);
  EXPECT_EQ(at.height, 241 + 32);
  EXPECT_EQ(button->rect.y, 207 + 32) << "the body starts under the strip";
  EXPECT_EQ(outcome, 7) << "the closed outcome of this dialog";
}

// The download-limit notice: its two lines in the UI language's clock, and OK clears the App's slot.
TEST_F(MessageWindows, TheLimitNoticeNamesTheResumeTimeAndItsOkClearsTheSlot) {
  const char* tz = std::getenv("TZ");
  const std::string saved_tz = tz ? tz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  // 2026-12-18 15:40 UTC.
  const app::LimitNotice notice{.mb = 200, .hours = 5,
                                .resume_at = std::chrono::system_clock::time_point(std::chrono::seconds(1797608400))};
  const auto english = dialogs::limit_notice_lines(notice);
  use_language("he");
  const auto hebrew = dialogs::limit_notice_lines(notice);
  use_language("en");
  EXPECT_EQ(english[0], "The download limit (200 MBytes every 5 hours) has been reached.");
  EXPECT_EQ(english[1], "Downloads stopped and will resume automatically at 3:40 PM.");
  EXPECT_NE(hebrew[1].find("15:40"), std::string::npos) << hebrew[1];

  bool cleared = false;
  std::optional<UiNode> ok;
  run([&](DialogHost& host) {
    UiDriver driver;
    host.on_ui([&] { host.app.slots->limit_notice = notice; });
    const auto w = driver.wait_for_window("Download limits");
    ASSERT_TRUE(w);
    ok = driver.wait_for_node(*w, NodeRole::button, "OK");
    ASSERT_TRUE(ok);
    shot("Download limits", "limit-notice-en.png");
    driver.press(*w, *ok);
    cleared = wait_for([&] { return host.on_ui([&] { return !host.app.slots->limit_notice; }); });
  });
  if (tz) setenv("TZ", saved_tz.c_str(), 1); else unsetenv("TZ");
  tzset();
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->rect.x, 173);
  EXPECT_EQ(ok->rect.y, 57);
  EXPECT_TRUE(cleared);
}

// What a screen reader reads of each window beside its buttons: the message or question is a text
// of the window's table that describes the window, whole (a long question once, not line by line).
TEST_F(MessageWindows, EachWindowsMessageIsATextThatDescribesIt) {
  const std::string long_question =
      "Delete the queue \"Night\"? Its downloads move to the main queue, and the schedule, the speed limit and the "
      "files at the same time of the queue are lost.";
  const app::LimitNotice limit{.mb = 200, .hours = 5, .resume_at = std::chrono::system_clock::now()};
  const auto limit_lines = dialogs::limit_notice_lines(limit);
  struct Case {
    const char* title;
    std::function<void(DialogHost&)> open;
    std::vector<std::string> texts;  // the describing texts, in order
  };
  const Case cases[] = {
      {"Find file", [](DialogHost& h) { h.app.slots->notice = app::Notice{"Find file", "Cannot find \"report\""}; },
       {"Cannot find \"report\""}},
      {"Delete queue",
       [&](DialogHost& h) { h.question = app::ConfirmRequest{.title = "Delete queue", .message = long_question}; },
       {long_question}},
      {"Download limits", [&](DialogHost& h) { h.app.slots->limit_notice = limit; }, {limit_lines[0], limit_lines[1]}},
  };
  std::vector<std::vector<std::string>> got;
  run([&](DialogHost& host) {
    UiDriver driver;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.title);
      host.on_ui([&] { c.open(host); });
      const auto w = driver.wait_for_window(c.title);
      ASSERT_TRUE(w);
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, c.texts.back()));
      std::vector<std::string> texts;
      for (const UiNode& n : driver.nodes(*w))
        if (n.role == NodeRole::text && n.describes_window) texts.push_back(n.name);
      got.push_back(texts);
      ASSERT_TRUE(driver.send_key(*w, "Escape"));
      EXPECT_TRUE(gone(driver, c.title));
    }
  });
  ASSERT_EQ(got.size(), std::size(cases));
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], cases[i].texts) << cases[i].title;
}

// The zoom scales the window, its text and its buttons; the zoom keys pressed in the dialog resize it.
TEST_F(MessageWindows, TheZoomScalesTheWindowAndItsKeysWorkInIt) {
  Geometry at150, at125;
  std::optional<UiNode> ok150, ok125;
  run([&](DialogHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      window::set_zoom_factor(1.5f);
      host.app.slots->notice = app::Notice{"Find file", "Cannot find \"report\""};
    });
    const auto w = driver.wait_for_window("Find file");
    ASSERT_TRUE(w);
    ok150 = driver.wait_for_node(*w, NodeRole::button, "OK");
    at150 = geometry(x11_of("Find file"));
    shot("Find file", "notice-zoom-150.png");
    ASSERT_TRUE(driver.send_key(*w, "Ctrl+-"));
    ok125 = driver.wait_for_node(*w, NodeRole::button, "OK", [](const UiNode& n) { return n.rect.width < 100; });
    const unsigned long x = x11_of("Find file");
    wait_for([&] { return geometry(x).width == 325; });
    at125 = geometry(x);
  });
  ASSERT_TRUE(ok150 && ok125);
  EXPECT_EQ(at150.width, 390);
  EXPECT_EQ(at150.height, 120);
  EXPECT_NEAR(ok150->rect.width, 73 * 1.5, 1);
  EXPECT_NEAR(ok150->rect.height, 21 * 1.5, 1);
  EXPECT_EQ(at125.width, 325);
  EXPECT_EQ(at125.height, 100);
  EXPECT_NEAR(ok125->rect.width, 73 * 1.25, 1);
}

// Right to left, No stands at the left of Yes; screenshots of both windows in each script.
TEST_F(MessageWindows, RightToLeftMirrorsYesAndNoAndEveryLanguageIsShot) {
  struct Case {
    const char* language;
    bool mirrored;
    const char* question;
    const char* notice;
  };
  const Case cases[] = {
      {"en", false, "Delete the queue \"Night\"? Its downloads stay in the list.", "Cannot find \"report\""},
      {"ru", false, "Удалить очередь «Ночь»? Её загрузки останутся в списке.", "Не удаётся найти «отчёт»"},
      {"pl", false, "Usunąć kolejkę „Noc”? Jej pobrania zostaną na liście.", "Nie można znaleźć „raportu”"},
      {"el", false, "Διαγραφή της ουράς «Νύχτα»; Οι λήψεις της μένουν στη λίστα.", "Δεν βρέθηκε «αναφορά»"},
      {"he", true, "למחוק את התור \"לילה\"? ההורדות שלו נשארות ברשימה.", "לא נמצא \"דוח\""},
      {"ar", true, "حذف قائمة الانتظار «الليل»؟ تبقى تنزيلاتها في القائمة.", "تعذر العثور على «تقرير»"},
      {"hi", false, "कतार \"रात\" हटाएँ? इसके डाउनलोड सूची में रहेंगे।", "\"रिपोर्ट\" नहीं मिली"},
      {"ja", false, "キュー「夜」を削除しますか？ダウンロードは一覧に残ります。", "「報告」が見つかりません"},
      {"zh", false, "删除队列“夜间”？其下载仍保留在列表中。", "找不到“报告”"},
  };
  std::vector<std::pair<float, float>> yes_no_x;  // left edges of Yes and No
  run([&](DialogHost& host) {
    UiDriver driver;
    for (const Case& c : cases) {
      host.on_ui([&] {
        use_language(c.language);
        host.question = app::ConfirmRequest{
            .title = "Delete queue",
            .message = c.question};
      });
      const std::string title = host.on_ui([] { return std::string(i18n::tr("Delete queue")); });
      const auto w = driver.wait_for_window(title);
      ASSERT_TRUE(w) << c.language;
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, std::string(host.on_ui([] { return std::string(i18n::tr("No")); }))));
      float yes = -1, no = -1;
      for (const UiNode& b : buttons(driver, *w)) (b.is_default ? no : yes) = b.rect.x;
      yes_no_x.emplace_back(yes, no);
      shot(title, fmt::format("question-{}.png", c.language));
      host.on_ui([&] { host.question.reset(); });
      ASSERT_TRUE(gone(driver, title));

      host.on_ui([&] {
        host.app.slots->notice = app::Notice{"Find file", c.notice};
      });
      const std::string notice_title = host.on_ui([] { return std::string(i18n::tr("Find file")); });
      const auto n = driver.wait_for_window(notice_title);
      ASSERT_TRUE(n);
      ASSERT_TRUE(driver.wait_for_node(*n, NodeRole::button, std::string(host.on_ui([] { return std::string(i18n::tr("OK")); }))));
      shot(notice_title, fmt::format("notice-{}.png", c.language));
      host.on_ui([&] { host.app.slots->notice.reset(); });
      ASSERT_TRUE(gone(driver, notice_title));
    }
  });
  ASSERT_EQ(yes_no_x.size(), std::size(cases));
  for (std::size_t i = 0; i < yes_no_x.size(); ++i) {
    SCOPED_TRACE(cases[i].language);
    ASSERT_GE(yes_no_x[i].first, 0);
    ASSERT_GE(yes_no_x[i].second, 0);
    EXPECT_EQ(yes_no_x[i].second < yes_no_x[i].first, cases[i].mirrored) << "No at the left only right to left";
  }
}

}  // namespace
