// Dialog windows under a window manager (a private Xvfb and openbox), as a person meets them: a
// dialog keeps the size its body is laid out for (no resizing, no maximising, Minimise in its hints
// only where asked for), a dialog that is not to be minimised comes back at once when the window
// manager iconifies it all the same (with the main window it took along), it opens centred on the main window with its frame, its title reaches the window
// manager without direction isolates, a window the program opens by itself leaves the keyboard
// with the window being typed in, and a window destroyed by another program closes without ending
// the program. Window properties are read with xprop; keys come from the hand (real X input).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/child_process.h"
#include "testing/hand.h"
#include "testing/openbox.h"
#include "testing/ui_tasks.h"
#include "testing/window_test.h"
#include "ui/dialog/dialog_runner.h"
#include "ui/renderer/start_loop.h"
#include "ui/tests/script_host.h"
#include "ui/theme/theme_selection.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace {

using namespace std::chrono_literals;


// The main window, which shows the dialogs a script asks for (each through the dialog runner, its
// body keeping the characters typed into it) until they answer. The script runs on a thread of
// its own and reaches the UI thread through on_ui.
class DialogHost : public zdtest::ScriptedHost<DialogHost> {
 public:
  explicit DialogHost(Script script) : ScriptedHost("dialog host", std::move(script)) {}
  ~DialogHost() override { finish(); }

  void open(const dialog::DialogRequest& request) {
    on_ui([&] { open_[request.id] = Shown{request, {}}; });
  }
  std::string typed(const std::string& id) {
    return on_ui([&] { return open_.count(id) ? open_[id].typed : std::string(); });
  }
  std::optional<int> answer(const std::string& id) {
    return on_ui([&]() -> std::optional<int> {
      const auto it = answers_.find(id);
      return it == answers_.end() ? std::nullopt : std::optional<int>(it->second);
    });
  }
  std::optional<window::Rect> rect(std::uint64_t window) {
    return on_ui([&] { return window::outer_rect(window); });
  }
  // The access-key underlines: whether they are on for every window, and turning them off.
  bool cues() {
    return on_ui([] { return widgets::keyboard_cues_on(); });
  }
  void cues_off() {
    on_ui([] { widgets::program_state().set<bool>(widgets::state_id(widgets::kKeyboardCues), false); });
  }
  std::uint64_t window_of(const std::string& id) {
    return on_ui([&] { return dialog::dialog_window(id); });
  }

 private:
  struct Shown {
    dialog::DialogRequest request;
    std::string typed;
  };
  void after_body() override {
    for (auto it = open_.begin(); it != open_.end();) {
      Shown& shown = it->second;
      const auto answer = dialog::show_dialog<int>(
          shown.request,
          [&shown](dialog::BodyContext&) -> std::optional<int> {
            for (const ImWchar c : ImGui::GetIO().InputQueueCharacters) shown.typed += static_cast<char>(c);
            return std::nullopt;
          },
          -1);
      if (answer) {
        answers_[it->first] = *answer;
        it = open_.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::map<std::string, Shown> open_;
  std::map<std::string, int> answers_;
};

dialog::DialogRequest request(std::string id, std::string title, bool app_caption = false) {
  dialog::DialogRequest r;
  r.id = std::move(id);
  r.title = std::move(title);
  r.width = 320;
  r.height = 180;
  r.app_caption = app_caption;
  return r;
}

class DialogWindowWm : public zdtest::FramedWindowTest<> {
 protected:
  DialogWindowWm() : FramedWindowTest("ui-dialog-wm", false) {}

  // Runs the main window with the script; the run's result.
  static std::expected<void, std::string> run(const std::string& theme_name, const DialogHost::Script& script) {
    return zdtest::run_scripted<DialogHost>(theme_name, script);
  }

  // Bounded: xdotool's --sync waits for ever for a window that never comes.
  std::string tool(std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/timeout", "30"});
    return run_tool(std::move(args));
  }
  // The X window titled exactly so, once it is mapped.
  std::string x11_id(const std::string& title) {
    const std::string found =
        tool({"/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--name", fmt::format("^{}$", title)});
    return found.substr(0, found.find('\n'));
  }
  std::string property(const std::string& id, const char* name) { return tool({"/usr/bin/xprop", "-id", id, name}); }
  // The window's place in the window manager's stacking order, bottom first; none when not listed.
  std::optional<std::size_t> stacking_place(const std::string& id) {
    const std::string listed = tool({"/usr/bin/xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
    const unsigned long wanted = std::stoul(id);
    std::size_t place = 0;
    for (std::size_t at = listed.find("0x"); at != std::string::npos; at = listed.find("0x", at + 2), ++place)
      if (std::stoul(listed.substr(at), nullptr, 16) == wanted) return place;
    return std::nullopt;
  }
  std::string focused() {
    const std::string out = tool({"/usr/bin/xdotool", "getwindowfocus"});
    return out.substr(0, out.find('\n'));
  }

  static std::filesystem::path artefacts() {
    const auto folder = std::filesystem::path(ZD_UI_ARTEFACTS) / "dialog-wm";
    std::filesystem::create_directories(folder);
    return folder;
  }
};

TEST_F(DialogWindowWm, ADialogKeepsItsSizeAndHintsMinimiseOnlyWhenAsked) {
  for (const bool app_caption : {false, true}) {
    SCOPED_TRACE(app_caption ? "the theme's own caption" : "the system caption");
    std::string plain_actions, minimisable_actions, plain_hints, plain_motif, minimisable_motif;
    std::optional<window::Rect> before, after;
    const auto ran = run(app_caption ? "metro" : "classic", [&](DialogHost& host) {
      auto plain = request("plain", "Plain dialog", app_caption);
      auto minimisable = request("minimisable", "Minimisable dialog", app_caption);
      minimisable.minimise = true;
      host.open(plain);
      host.open(minimisable);
      const std::string plain_id = x11_id(plain.title);
      const std::string minimisable_id = x11_id(minimisable.title);
      ASSERT_FALSE(plain_id.empty());
      ASSERT_FALSE(minimisable_id.empty());
      ASSERT_TRUE(host.frames_pass(3));
      plain_actions = property(plain_id, "_NET_WM_ALLOWED_ACTIONS");
      minimisable_actions = property(minimisable_id, "_NET_WM_ALLOWED_ACTIONS");
      plain_hints = property(plain_id, "WM_NORMAL_HINTS");
      plain_motif = property(plain_id, "_MOTIF_WM_HINTS");
      minimisable_motif = property(minimisable_id, "_MOTIF_WM_HINTS");
      tool({"/usr/bin/import", "-window", "root",
            (artefacts() / (app_caption ? "fixed-dialogs-own-caption.png" : "fixed-dialogs-system-caption.png")).string()});
      // What a double click on the title would ask: the window manager keeps the size.
      before = host.rect(host.window_of("plain"));
      tool({"/usr/bin/xdotool", "windowstate", "--add", "MAXIMIZED_VERT,MAXIMIZED_HORZ", plain_id});
      tool({"/usr/bin/xdotool", "windowsize", plain_id, "700", "500"});
      ASSERT_TRUE(host.frames_pass(10));
      after = host.rect(host.window_of("plain"));
    });
    ASSERT_TRUE(ran) << ran.error();
    for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"}) {
      EXPECT_EQ(plain_actions.find(action), std::string::npos) << plain_actions;
      EXPECT_EQ(minimisable_actions.find(action), std::string::npos) << minimisable_actions;
    }
    // Moving and closing; Minimise only for the dialog that asks for it, in the functions and in the
    // frame's decorations; with the system caption the frame's border, title and menu, with the
    // theme's own none. Openbox reads neither bit of Minimise: it draws its Minimise button on
    // every dialog's frame and lists the action for every dialog, so only the minimisable one's
    // list is checked for it.
    EXPECT_EQ(plain_motif, app_caption ? "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x24, 0x0, 0x0, 0x0\n"
                                       : "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x24, 0x1a, 0x0, 0x0\n");
    EXPECT_EQ(minimisable_motif, app_caption ? "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x2c, 0x0, 0x0, 0x0\n"
                                             : "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x2c, 0x3a, 0x0, 0x0\n");
    EXPECT_NE(minimisable_actions.find("_NET_WM_ACTION_MINIMIZE"), std::string::npos) << minimisable_actions;
    EXPECT_NE(plain_actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << plain_actions;
    EXPECT_NE(plain_actions.find("_NET_WM_ACTION_MOVE"), std::string::npos) << plain_actions;
    const int height = app_caption ? 180 + 32 : 180;
    EXPECT_NE(plain_hints.find(fmt::format("program specified minimum size: 320 by {}", height)), std::string::npos)
        << plain_hints;
    EXPECT_NE(plain_hints.find(fmt::format("program specified maximum size: 320 by {}", height)), std::string::npos)
        << plain_hints;
    ASSERT_TRUE(before && after);
    EXPECT_EQ(after->width, before->width);
    EXPECT_EQ(after->height, before->height);
  }
}

// Openbox iconifies any dialog (and its main window with it), whatever its hints say, when its
// frame's Minimise is clicked or a pager asks (WM_CHANGE_STATE, as xdotool sends it). A dialog
// that asks for Minimise stays iconified; another is mapped again at once with the main window,
// and takes back the keyboard focus it had. The main window minimised takes such a dialog along.
TEST_F(DialogWindowWm, OnlyADialogThatAsksForMinimiseStaysMinimised) {
  const auto iconic = [&](const std::string& id) {
    return property(id, "WM_STATE").find("window state: Iconic") != std::string::npos;
  };
  const auto viewable = [&](const std::string& id) {
    return tool({"/usr/bin/xwininfo", "-id", id}).find("Map State: IsViewable") != std::string::npos;
  };
  const auto ran = run("classic", [&](DialogHost& host) {
    const std::string main_id = x11_id("Zaro Download 0.5.2");
    ASSERT_FALSE(main_id.empty());
    auto minimisable = request("minimisable", "Minimisable dialog");
    minimisable.minimise = true;
    host.open(minimisable);
    const std::string minimisable_id = x11_id(minimisable.title);
    ASSERT_FALSE(minimisable_id.empty());
    tool({"/usr/bin/xdotool", "windowminimize", minimisable_id});
    ASSERT_TRUE(fixture::wait_until([&] { return iconic(minimisable_id); })) << "never iconified";
    // The program's turn at its events: it leaves the window iconified.
    ASSERT_TRUE(host.on_ui([] { return true; }));
    ASSERT_TRUE(host.on_ui([] { return true; }));
    EXPECT_TRUE(iconic(minimisable_id)) << "a dialog that asks for Minimise was brought back";
    EXPECT_FALSE(viewable(minimisable_id));
    tool({"/usr/bin/xdotool", "windowactivate", "--sync", minimisable_id});
    ASSERT_TRUE(fixture::wait_until([&] { return viewable(minimisable_id) && viewable(main_id); }));

    host.open(request("plain", "Plain dialog"));
    const std::string plain_id = x11_id("Plain dialog");
    ASSERT_FALSE(plain_id.empty());
    ASSERT_TRUE(fixture::wait_until([&] { return focused() == plain_id; })) << "the dialog took the focus when it opened";
    tool({"/usr/bin/xdotool", "windowminimize", plain_id});
    EXPECT_TRUE(fixture::wait_until([&] { return viewable(plain_id) && viewable(main_id); }))
        << "iconified: the dialog " << viewable(plain_id) << ", the main window " << viewable(main_id);
    EXPECT_FALSE(iconic(plain_id));
    EXPECT_FALSE(iconic(main_id));
    EXPECT_TRUE(fixture::wait_until([&] { return focused() == plain_id; })) << "the focus is on " << focused();

    // The main window minimised: the dialog goes with it and neither comes back by itself; both
    // come back when the taskbar (xdotool) activates the main window.
    tool({"/usr/bin/xdotool", "windowminimize", main_id});
    EXPECT_TRUE(fixture::wait_until([&] { return iconic(main_id) && iconic(plain_id); }))
        << "iconified: the dialog " << iconic(plain_id) << ", the main window " << iconic(main_id);
    ASSERT_TRUE(host.on_ui([] { return true; }));
    ASSERT_TRUE(host.on_ui([] { return true; }));
    EXPECT_TRUE(iconic(main_id)) << "the main window's minimise was taken back";
    EXPECT_FALSE(viewable(plain_id)) << "the dialog stayed on the screen without the main window";
    tool({"/usr/bin/xdotool", "windowactivate", "--sync", main_id});
    EXPECT_TRUE(fixture::wait_until([&] { return viewable(plain_id) && viewable(main_id); }))
        << "back: the dialog " << viewable(plain_id) << ", the main window " << viewable(main_id);
  });
  ASSERT_TRUE(ran) << ran.error();
}

TEST_F(DialogWindowWm, ADialogOpensCentredOnTheMainWindowWithItsFrame) {
  std::optional<window::Rect> main, shown;
  const auto ran = run("classic", [&](DialogHost& host) {
    ASSERT_FALSE(x11_id("Zaro Download 0.5.2").empty());
    main = host.rect(window::kMainWindowId);
    const auto r = request("centred", "Centred dialog");
    host.open(r);
    ASSERT_FALSE(x11_id(r.title).empty());
    ASSERT_TRUE(host.frames_pass(3));
    shown = host.rect(host.window_of("centred"));
  });
  ASSERT_TRUE(ran) << ran.error();
  ASSERT_TRUE(main && shown);
  // The outer corner, for a frame 6 wider and 29 higher than the 320 x 180 inside.
  const double cx = main->x + main->width / 2.0, cy = main->y + main->height / 2.0;
  EXPECT_EQ(shown->x, static_cast<int>(std::round(cx - (320 + 6) / 2.0)));
  EXPECT_EQ(shown->y, static_cast<int>(std::round(cy - (180 + 29) / 2.0)));
}

TEST_F(DialogWindowWm, TheWindowManagerGetsTheTitleWithoutDirectionIsolates) {
  std::string name, plain_name;
  const auto ran = run("classic", [&](DialogHost& host) {
    host.open(request("progress-1", "10% \u2068big.iso\u2069"));
    const std::string id = x11_id("10% big.iso");
    ASSERT_FALSE(id.empty());
    name = property(id, "_NET_WM_NAME");
    // A title changed while the window is open goes the same way.
    auto changed = request("progress-1", "55% \u2068big.iso\u2069");
    host.open(changed);
    const std::string again = x11_id("55% big.iso");
    ASSERT_EQ(again, id);
    plain_name = property(id, "WM_NAME");
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(name, "_NET_WM_NAME(UTF8_STRING) = \"10% big.iso\"\n");
  EXPECT_NE(plain_name.find("55% big.iso\""), std::string::npos) << plain_name;
}

TEST_F(DialogWindowWm, AWindowOpenedByItselfLeavesTheKeyboardWithTheWindowTypedIn) {
  std::string typed_form, typed_notice, focus_after, form_id;
  const auto ran = run("classic", [&](DialogHost& host) {
    host.open(request("form", "Category form"));
    form_id = x11_id("Category form");
    ASSERT_FALSE(form_id.empty());
    ASSERT_TRUE(fixture::wait_until([&] { return focused() == form_id; })) << "the form took the focus when it opened";
    fixture::Hand hand;
    hand.type("ab");
    ASSERT_TRUE(fixture::wait_until([&] { return host.typed("form") == "ab"; })) << host.typed("form");
    auto notice = request("complete-7", "Download complete");
    notice.takes_focus = false;
    notice.under_focused = true;
    host.open(notice);
    const std::string notice_id = x11_id("Download complete");
    ASSERT_FALSE(notice_id.empty());
    // Past the moment the window may take the focus again, and the window manager's turn after it.
    ASSERT_TRUE(fixture::wait_until([&] {
      return property(notice_id, "WM_HINTS").find("accepts input or input focus: True") != std::string::npos;
    }));
    ASSERT_TRUE(host.frames_pass(5));
    focus_after = focused();
    // Under the form: a click meant for the form is not taken by the window that appeared over it.
    ASSERT_TRUE(fixture::wait_until([&] {
      const auto at = stacking_place(notice_id), form_at = stacking_place(form_id);
      return at && form_at && *at < *form_at;
    })) << tool({"/usr/bin/xprop", "-root", "_NET_CLIENT_LIST_STACKING"}) << "form " << form_id << ", notice "
        << notice_id;
    hand.type("c");
    fixture::wait_until([&] { return host.typed("form") == "abc"; });
    typed_form = host.typed("form");
    typed_notice = host.typed("complete-7");
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(focus_after, form_id);
  EXPECT_EQ(typed_form, "abc");
  EXPECT_EQ(typed_notice, "");
}

// The dialog's own keys turn the underlines on: Alt, or Tab as keyboard navigation begins; a
// letter or Escape does not.
TEST_F(DialogWindowWm, AltOrTabInADialogShowsTheAccessKeys) {
  struct Case {
    const char* key;
    bool cues;
  };
  const Case cases[] = {{"a", false}, {"Escape", false}, {"Alt_L", true}, {"Tab", true}, {"Down", true}};
  std::vector<std::string> seen, wanted;
  const auto ran = run("classic", [&](DialogHost& host) {
    host.open(request("cues", "Cue form"));
    const std::string id = x11_id("Cue form");
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(fixture::wait_until([&] { return focused() == id; })) << "the form took the focus when it opened";
    fixture::Hand hand;
    for (const Case& c : cases) {
      host.cues_off();
      const std::size_t typed = host.typed("cues").size();
      hand.key(c.key);
      hand.type("z");  // a key after it: once it has arrived, so has the key before
      ASSERT_TRUE(fixture::wait_until([&] { return host.typed("cues").size() > typed && host.typed("cues").back() == 'z'; }));
      ASSERT_TRUE(host.frames_pass(2));
      seen.push_back(fmt::format("{}: {}", c.key, host.cues()));
      wanted.push_back(fmt::format("{}: {}", c.key, c.cues));
    }
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(seen, wanted);
}

TEST_F(DialogWindowWm, ADialogDestroyedByAnotherProgramGivesItsClosedAnswer) {
  std::optional<int> answer;
  bool reopened = true;
  const auto ran = run("classic", [&](DialogHost& host) {
    host.open(request("about", "About Zaro Download"));
    const std::string id = x11_id("About Zaro Download");
    ASSERT_FALSE(id.empty());
    tool({"/usr/bin/xdotool", "windowclose", id});
    ASSERT_TRUE(fixture::wait_until([&] { return host.answer("about").has_value(); }));
    answer = host.answer("about");
    ASSERT_TRUE(host.frames_pass(10));
    reopened = !tool({"/usr/bin/xdotool", "search", "--name", "^About Zaro Download$"}).empty();
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(answer, -1);
  EXPECT_FALSE(reopened);
}

TEST_F(DialogWindowWm, TheMainWindowDestroyedByAnotherProgramEndsTheRunAsAClose) {
  bool ended_by_itself = false;
  const auto ran = run("classic", [&](DialogHost& host) {
    host.open(request("about", "About Zaro Download"));
    ASSERT_FALSE(x11_id("About Zaro Download").empty());
    const std::string id = x11_id("Zaro Download 0.5.2");
    ASSERT_FALSE(id.empty());
    tool({"/usr/bin/xdotool", "windowclose", id});
    // The run ends without the script's close: the window is gone.
    ended_by_itself = fixture::wait_until([&] { return host.dropped(); });
  });
  EXPECT_TRUE(ran) << ran.error();
  EXPECT_TRUE(ended_by_itself);
}

}  // namespace
