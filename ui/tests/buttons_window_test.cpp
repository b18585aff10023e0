// The buttons family on a real window (a private Xvfb): push buttons, a button row, check boxes, a
// radio group, a link, an icon button, a caption toggle, a row check, progress bars and tree marks
// in one form. One table of steps presses, clicks, types and keys through the driver and xdotool and
// reads the nodes and the form's values back; it runs in English, Hebrew (mirrored) and Japanese.
// Screenshots of the form in the classic theme, a dark preset and the high-contrast preset go to
// the artefacts folder.
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/ui_tasks.h"
#include "testing/window_test.h"
#include "i18n/catalogue.h"
#include "testing/hand.h"
#include "testing/ui_driver.h"
#include "ui/controls/button.h"
#include "ui/controls/button_row.h"
#include "ui/controls/caption_toggle.h"
#include "ui/controls/check_box.h"
#include "ui/controls/icon_button.h"
#include "ui/controls/link.h"
#include "ui/controls/progress_bar.h"
#include "ui/controls/tree_marks.h"
#include "ui/renderer/start_loop.h"
#include "ui/tests/script_host.h"
#include "ui/text/caption.h"
#include "ui/text/style_shapers.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace {

using namespace std::chrono_literals;
using fixture::UiDriver;
using fixture::UiNode;
using widgets::NodeRole;

constexpr const char* kTitle = "Buttons form";

// The form's captions in Hebrew and Japanese (the Japanese access keys as "(&O)" after the word).
constexpr std::string_view kHebrew =
    "\tKeep files\tשמור קבצים\n"
    "\tDisabled option\tאפשרות כבויה\n"
    "\tLow\tנמוכה\n"
    "\tMedium\tבינונית\n"
    "\tHigh\tגבוהה\n"
    "\tRead more\tקרא עוד\n"
    "\t&Open\t&פתח\n"
    "\t&Delete\t&מחק\n"
    "\tOK\tאישור\n"
    "\tCancel\tביטול\n"
    "\tSettings\tהגדרות\n"
    "\tShow details\tהצג פרטים\n";
constexpr std::string_view kJapanese =
    "\tKeep files\tファイルを保持\n"
    "\tDisabled option\t無効なオプション\n"
    "\tLow\t低\n"
    "\tMedium\t中\n"
    "\tHigh\t高\n"
    "\tRead more\t詳しく読む\n"
    "\t&Open\t開く(&O)\n"
    "\t&Delete\t削除(&D)\n"
    "\tOK\tOK\n"
    "\tCancel\tキャンセル\n"
    "\tSettings\t設定\n"
    "\tShow details\t詳細を表示\n";

// What the form's controls changed, read on the UI thread.
struct FormValues {
  bool keep = false, disabled_option = false, row = false, details = false;
  int radio = 0;
  int open = 0, remove = 0, ok = 0, cancel = 0, link = 0, icon = 0;
  bool operator==(const FormValues&) const = default;
};

// The form, drawn each frame; a script runs on a thread from the third frame and reaches the UI
// thread through on_ui.
class ButtonsForm : public zdtest::ScriptedHost<ButtonsForm> {
 public:
  explicit ButtonsForm(Script script) : ScriptedHost("buttons form", std::move(script)) {}
  ~ButtonsForm() override { finish(); }

  FormValues read() {
    return on_ui([&] { return values; });
  }

  FormValues values;  // UI thread
  bool right_to_left = false;
  bool lock_keep = false;  // "Keep files" drawn disabled
  std::atomic<float> width{0};

 private:
  void draw(ImVec2 size) override {
    width = size.x;
    draw_form(size.x);
  }

  void draw_form(float width) {
    const float u = window::points_to_pixels(1);
    const theme::Theme& t = theme::current_theme();
    text::TextPainter tp(text::shaper(fonts::Family::tahoma, t.sizes[theme::Size::font_dialog]));
    tp.set_right_to_left(right_to_left);
    const paint::Painter p{ImGui::GetWindowDrawList(), ImGui::GetIO().DisplayFramebufferScale.x};
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(0, 0), ImGui::GetIO().DisplaySize,
                                              palette::straight_rgba(theme::current_palette()[theme::Role::window]));
    widgets::MirrorScope span(0, width, right_to_left);

    FormValues& v = values;
    winui::check_box(tp, 16 * u, 16 * u, v.keep, "Keep files", !lock_keep);
    winui::check_box(tp, 16 * u, 36 * u, v.disabled_option, "Disabled option", false);
    std::vector<winui::ControlResponse> group;
    const char* const radios[] = {"Low", "Medium", "High"};
    for (int i = 0; i < 3; ++i) {
      group.push_back(winui::radio_button(tp, 16 * u, (60 + 20 * i) * u, v.radio == i, i != 1, std::nullopt, radios[i]));
      if (group.back().clicked) v.radio = i;
    }
    if (const auto moved = winui::move_focus_in_group(group)) v.radio = static_cast<int>(*moved);
    if (winui::link(tp, 16 * u, 134 * u, "Read more", "read-more")) ++v.link;
    winui::progress_bar(p, {16 * u, 146 * u, 216 * u, 158 * u}, 0.6f);
    winui::activity_bar(p, {16 * u, 164 * u, 216 * u, 172 * u}, true, 0.35f, 0);

    if (winui::button_caption(tp, {16 * u, 184 * u, 96 * u, 205 * u}, "&Open", winui::ButtonKind::normal, u).clicked)
      ++v.open;
    if (winui::button_translated(tp, {104 * u, 184 * u, 184 * u, 205 * u}, "&Delete", winui::ButtonKind::disabled, u)
            .clicked)
      ++v.remove;

    winui::RowKey key{};
    key[0] = 1;
    winui::row_check(p, 240 * u, 16 * u, v.row, "Row 1", key);
    if (winui::icon_button({240 * u, 40 * u, 262 * u, 62 * u}, "settings", true, "Settings").clicked) ++v.icon;
    // The icon: a small square the caller paints into the face.
    const widgets::RectF glyph{246 * u, 46 * u, 256 * u, 56 * u};
    ImGui::GetWindowDrawList()->AddRect(ImVec2(glyph.min_x, glyph.min_y), ImVec2(glyph.max_x, glyph.max_y),
                                        palette::straight_rgba(theme::current_palette()[theme::Role::text]));
    const std::string_view details = text::translate("Show details");
    winui::caption_toggle({256 * u, 72 * u, 256 * u + tp.width(details), 86 * u}, "Show details", v.details);
    winui::tree_arrow(p, 242 * u, 75 * u, v.details);
    tp.paint(p.list, 256 * u, 73 * u, details, theme::current_palette()[theme::Role::text], false, false);
    winui::tree_node_mark(p, 240 * u, 96 * u);

    winui::check_box(tp, 16 * u, 240 * u, long_option_, "Start downloads as soon as they are added", true, 150 * u);

    const winui::ButtonRowItem row[] = {{"OK", winui::ButtonKind::default_button}, {"Cancel", winui::ButtonKind::normal}};
    const auto answers = winui::button_row(tp, 0, 220 * u, width - 16 * u, 0, row);
    if (answers[0].clicked) ++v.ok;
    if (answers[1].clicked) ++v.cancel;
  }

  bool long_option_ = false;
};

class ButtonsWindow : public zdtest::XWindowTest<> {
 protected:
  ButtonsWindow()
      : XWindowTest("ui-buttons-window", false),
        built_(std::make_unique<intl::Catalogue::Built>(
            intl::Catalogue::build({{"he", "", kHebrew}, {"ja", "", kJapanese}}, {"he", "ja"}))) {}
  void TearDown() override {
    text::set_ui_language(nullptr, intl::kEnglish);
    widgets::program_state().set<bool>(widgets::state_id(widgets::kKeyboardCues), false);
    theme::select_theme("classic");
    XWindowTest::TearDown();
  }

  static void run(const ButtonsForm::Script& script) {
    const auto ran = zdtest::run_scripted<ButtonsForm>("classic", script, {}, [](window::WindowOptions& options) {
      options.title = kTitle;
      options.inner_size = {420, 260};
    });
    ASSERT_TRUE(ran) << ran.error();
  }

  // The form in `language` ("en", "he", "ja").
  void use_language(ButtonsForm& form, std::string_view language) {
    const intl::Catalogue* c = built_->catalogue.get();
    const intl::LanguageIndex index = language == "en" ? intl::kEnglish : c->find_language(language).index;
    form.on_ui([&] {
      text::set_ui_language(c, index);
      form.right_to_left = c->is_rtl(index);
    });
  }
  std::string shown(std::string_view language, std::string_view english) {
    if (language == "en") return text::accessible_label(english);
    const intl::Catalogue* c = built_->catalogue.get();
    return text::accessible_label(c->translate(c->find_language(language).index, english));
  }

  // The access-key underlines, which stay on for the run once a window turned them on.
  static void set_cues(ButtonsForm& form, bool on) {
    form.on_ui([on] { widgets::program_state().set<bool>(widgets::state_id(widgets::kKeyboardCues), on); });
  }

  std::string x11_id() { return x_window_titled(kTitle); }
  // A click with pointer button `button` in the middle of the node's rectangle.
  void click(const std::string& window_id, const UiNode& node, int button) {
    // The point moves by a pixel each time: xdotool's --sync waits for a motion, and a second click
    // at the point the pointer already rests on would wait out its timeout.
    nudge_ = 1 - nudge_;
    const float x = node.rect.x + node.rect.width / 2 + static_cast<float>(nudge_);
    const float y = node.rect.y + node.rect.height / 2;
    run_tool({"/usr/bin/xdotool", "mousemove", "--window", window_id, "--sync", std::to_string(int(x)),
              std::to_string(int(y))});
    run_tool({"/usr/bin/xdotool", "click", std::to_string(button)});
  }

  std::unique_ptr<intl::Catalogue::Built> built_;
  int nudge_ = 0;
};

// One step of the script: what is done, and what the form and the nodes show after it.
enum class Act { press, set_true, click, right_click, key, cues };
struct Step {
  const char* what;
  Act act;
  NodeRole role;
  const char* target;      // English caption of the node acted on
  const char* key = "";    // for Act::key
  std::function<void(FormValues&)> expect;  // changes to the values so far
  const char* focused = "";  // English caption of the node that holds the focus after, "" for any
  NodeRole focused_role = NodeRole::check_box;
  bool latin_key = false;  // an access key typed as a Latin letter: not in Hebrew
};

TEST_F(ButtonsWindow, PressesClicksAndKeysInEachLanguage) {
  const std::vector<Step> steps = {
      {"the driver presses a check box", Act::press, NodeRole::check_box, "Keep files", "",
       [](FormValues& v) { v.keep = true; }},
      {"a click flips it back and takes the focus", Act::click, NodeRole::check_box, "Keep files", "",
       [](FormValues& v) { v.keep = false; }, "Keep files"},
      {"a right-button click does not flip it", Act::right_click, NodeRole::check_box, "Keep files", "", {}},
      {"Space flips the focused check box", Act::key, NodeRole::check_box, "Keep files", "space",
       [](FormValues& v) { v.keep = true; }, "Keep files"},
      {"Enter does not", Act::key, NodeRole::check_box, "Keep files", "Return", {}, "Keep files"},
      {"nor does Escape", Act::key, NodeRole::check_box, "Keep files", "Escape", {}},
      {"Tab from the check box skips the disabled one", Act::key, NodeRole::check_box, "Keep files", "Tab", {},
       "Low", NodeRole::radio_button},
      {"Shift+Tab goes back", Act::key, NodeRole::check_box, "Keep files", "Shift+Tab", {}, "Keep files"},
      {"a value set by the driver", Act::set_true, NodeRole::check_box, "Keep files", "", {}},
      {"a disabled check box ignores a press", Act::press, NodeRole::check_box, "Disabled option", "", {}},
      {"and a click, and takes no focus", Act::click, NodeRole::check_box, "Disabled option", "", {}},
      {"a click selects a radio button", Act::click, NodeRole::radio_button, "Low", "",
       [](FormValues& v) { v.radio = 0; }, "Low", NodeRole::radio_button},
      {"Arrow Down skips the disabled member", Act::key, NodeRole::radio_button, "Low", "Down",
       [](FormValues& v) { v.radio = 2; }, "High", NodeRole::radio_button},
      {"Arrow Down on the last wraps to the first", Act::key, NodeRole::radio_button, "High", "Down",
       [](FormValues& v) { v.radio = 0; }, "Low", NodeRole::radio_button},
      {"Arrow Up wraps back", Act::key, NodeRole::radio_button, "Low", "Up", [](FormValues& v) { v.radio = 2; },
       "High", NodeRole::radio_button},
      {"the driver presses a radio button", Act::press, NodeRole::radio_button, "Low", "",
       [](FormValues& v) { v.radio = 0; }},
      {"the disabled radio button ignores a press", Act::press, NodeRole::radio_button, "Medium", "", {}},
      {"the driver presses OK", Act::press, NodeRole::button, "OK", "", [](FormValues& v) { ++v.ok; }},
      {"a click on Cancel", Act::click, NodeRole::button, "Cancel", "", [](FormValues& v) { ++v.cancel; }, "Cancel",
       NodeRole::button},
      {"Space on the focused button", Act::key, NodeRole::button, "Cancel", "space", [](FormValues& v) { ++v.cancel; },
       "Cancel", NodeRole::button},
      {"Enter on the focused button", Act::key, NodeRole::button, "Cancel", "Return",
       [](FormValues& v) { ++v.cancel; }, "Cancel", NodeRole::button},
      {"Escape leaves it alone", Act::key, NodeRole::button, "Cancel", "Escape", {}},
      {"access keys work without cues", Act::cues, NodeRole::button, "&Open", "off", {}},
      {"Alt with the access key", Act::key, NodeRole::button, "&Open", "Alt+O", [](FormValues& v) { ++v.open; }, "",
       NodeRole::button, true},
      {"and with them", Act::cues, NodeRole::button, "&Open", "on", {}},
      {"Alt with the access key again", Act::key, NodeRole::button, "&Open", "Alt+O", [](FormValues& v) { ++v.open; },
       "", NodeRole::button, true},
      {"the disabled button's access key does nothing", Act::key, NodeRole::button, "&Delete", "Alt+D", {}, "",
       NodeRole::button, true},
      {"the disabled button ignores a click", Act::click, NodeRole::button, "&Delete", "", {}},
      {"the driver presses the link", Act::press, NodeRole::link, "Read more", "", [](FormValues& v) { ++v.link; }},
      {"a click on the link", Act::click, NodeRole::link, "Read more", "", [](FormValues& v) { ++v.link; },
       "Read more", NodeRole::link},
      {"Space on the focused link", Act::key, NodeRole::link, "Read more", "space", [](FormValues& v) { ++v.link; }},
      {"Enter on the focused link", Act::key, NodeRole::link, "Read more", "Return", [](FormValues& v) { ++v.link; }},
      {"the icon button", Act::click, NodeRole::button, "Settings", "", [](FormValues& v) { ++v.icon; }},
      {"the caption toggle", Act::click, NodeRole::check_box, "Show details", "",
       [](FormValues& v) { v.details = true; }},
      {"the row check takes a click", Act::click, NodeRole::check_box, "Row 1", "", [](FormValues& v) { v.row = true; }},
      {"but not a right-button click", Act::right_click, NodeRole::check_box, "Row 1", "", {}},
  };
  for (const char* language : {"en", "he", "ja"}) {
    SCOPED_TRACE(language);
    run([&](ButtonsForm& form) {
      use_language(form, language);
      UiDriver driver;
      const auto w = driver.wait_for_window(kTitle);
      ASSERT_TRUE(w);
      const std::string id = x11_id();
      FormValues want;
      for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.latin_key && std::string_view(language) == "he") continue;
        const std::string name = s.role == NodeRole::check_box && std::string_view(s.target) == "Row 1"
                                     ? std::string("Row 1")
                                 : std::string_view(s.target) == "Show details" ? std::string("Show details")
                                                                                 : shown(language, s.target);
        const auto node = driver.wait_for_node(*w, s.role, name);
        ASSERT_TRUE(node) << name;
        switch (s.act) {
          case Act::press: driver.press(*w, *node); break;
          case Act::set_true: driver.set_value(*w, *node, "true"); break;
          case Act::click: click(id, *node, 1); break;
          case Act::right_click: click(id, *node, 3); break;
          case Act::key: ASSERT_TRUE(driver.send_key(*w, s.key)); break;
          case Act::cues: set_cues(form, std::string_view(s.key) == "on"); break;
        }
        if (s.expect) s.expect(want);
        ASSERT_TRUE(form.frames_pass(3));
        const bool reached = fixture::wait_until([&] { return form.read() == want; }, 5s);
        const FormValues got = form.read();
        EXPECT_TRUE(reached) << "keep " << got.keep << " radio " << got.radio << " ok " << got.ok << " cancel "
                             << got.cancel << " open " << got.open << " link " << got.link << " row " << got.row;
        if (*s.focused) {
          const std::string focus_name = shown(language, s.focused);
          EXPECT_TRUE(driver.wait_for_node(*w, s.focused_role, focus_name, [](const UiNode& n) { return n.focused; },
                                           5s))
              << focus_name << " has the focus";
        }
      }
      const auto keep = driver.find_node(*w, NodeRole::check_box, shown(language, "Keep files"));
      const auto disabled = driver.find_node(*w, NodeRole::check_box, shown(language, "Disabled option"));
      ASSERT_TRUE(keep && disabled);
      EXPECT_EQ(keep->checked, true);
      EXPECT_FALSE(disabled->enabled);
      EXPECT_FALSE(disabled->focused);
      // A caption cut to its room shows the whole caption while the pointer rests on it.
      const std::string long_caption = "Start downloads as soon as they are added";
      const auto cut = driver.find_node(*w, NodeRole::check_box, long_caption);
      ASSERT_TRUE(cut);
      if (std::string_view(language) == "he") {
        EXPECT_GE(cut->rect.x, form.width - 150 + 5 - 1) << "cut 5 pt before its bound";
      } else {
        EXPECT_LE(cut->rect.x + cut->rect.width, 150 - 5 + 1) << "cut 5 pt before its bound";
      }
      EXPECT_FALSE(driver.find_node(*w, NodeRole::text, long_caption));
      // Without a window manager the pointer's place reaches the window with its button events: a
      // right-button click (which flips nothing) puts it there.
      run_tool({"/usr/bin/xdotool", "mousemove", "--window", id, "--sync", std::to_string(int(cut->rect.x + 30)),
                std::to_string(int(cut->rect.y + cut->rect.height / 2))});
      run_tool({"/usr/bin/xdotool", "click", "3"});
      EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::text, long_caption)) << "the full-text tooltip";

      // A check box disabled while it holds the focus gives it up, and does not take it back.
      click(id, *keep, 1);
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, keep->name, [](const UiNode& n) { return n.focused; }));
      form.on_ui([&] { form.lock_keep = true; });
      EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, keep->name,
                                       [](const UiNode& n) { return !n.enabled && !n.focused; }));
      ASSERT_TRUE(driver.send_key(*w, "space"));
      form.on_ui([&] { form.lock_keep = false; });
      ASSERT_TRUE(form.frames_pass(3));
      const auto after = driver.find_node(*w, NodeRole::check_box, keep->name);
      ASSERT_TRUE(after);
      EXPECT_FALSE(after->focused);
      EXPECT_EQ(after->checked, false) << "the click flipped it, Space while disabled did not";

      // Right to left the boxes sit at the right end, 16 pt in, and the row of buttons ends at the
      // left, its last button first.
      const auto ok = driver.find_node(*w, NodeRole::button, shown(language, "OK"));
      const auto cancel = driver.find_node(*w, NodeRole::button, shown(language, "Cancel"));
      ASSERT_TRUE(ok && cancel);
      const float width = form.width;
      EXPECT_EQ(ok->rect.width, 73);
      if (std::string_view(language) == "he") {
        EXPECT_NEAR(keep->rect.x + keep->rect.width, width - 16, 1) << "the check box is mirrored as a whole";
        EXPECT_NEAR(cancel->rect.x, 16, 1);
        EXPECT_NEAR(ok->rect.x, cancel->rect.x + cancel->rect.width + 8, 1);
      } else {
        EXPECT_NEAR(keep->rect.x, 16, 1);
        EXPECT_NEAR(cancel->rect.x + cancel->rect.width, width - 16, 1);
        EXPECT_NEAR(ok->rect.x + ok->rect.width + 8, cancel->rect.x, 1);
      }
    });
  }
}

// A Tab pressed as the pointer button comes up on the window's background (a person who clicks
// into a window and tabs at once; a busy window that takes both in one frame) moves the focus: the
// toolkit still held the press on the window when it read that frame's keys, and dropped the Tab.
TEST_F(ButtonsWindow, ATabPressedAsAClickOnTheBackgroundEndsMovesTheFocus) {
  run([&](ButtonsForm& form) {
    UiDriver driver;
    const auto w = driver.wait_for_window(kTitle);
    ASSERT_TRUE(w);
    const auto cancel = driver.wait_for_node(*w, NodeRole::button, "Cancel");
    ASSERT_TRUE(cancel);
    fixture::Hand hand;
    hand.click_node(*w, *cancel);
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Cancel", [](const UiNode& n) { return n.focused; }));
    // The background right of the form's controls, above its buttons.
    const auto [x, y] = hand.placed(*w);
    hand.move_to(x + int(form.width) - 30, y + 120);
    hand.press();
    ASSERT_TRUE(form.frames_pass(3));
    // The release and the keys reach the window while it is busy in a frame: the next frame's
    // events hold all of them.
    form.on_ui([&] {
      hand.release();
      hand.key("Shift+Tab");
    });
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "OK", [](const UiNode& n) { return n.focused; }, 5s))
        << "Shift+Tab took the focus back from Cancel to OK";
    EXPECT_EQ(form.read().ok, 0);
    EXPECT_EQ(form.read().cancel, 1);
  });
}

TEST_F(ButtonsWindow, ScreenshotsInThreeThemesAndThreeLanguages) {
  const auto folder = std::filesystem::path(ZD_UI_ARTEFACTS) / "buttons";
  std::filesystem::create_directories(folder);
  struct Look {
    const char* theme;
    bool dark;
  };
  const Look looks[] = {{"classic", false}, {"breeze", true}, {"high-contrast", false}, {"luna", false}, {"aqua", false}};
  std::vector<std::string> missing;
  const bool dark_before = theme::exchange_dark_mode(false);
  run([&](ButtonsForm& form) {
    UiDriver driver;
    const auto w = driver.wait_for_window(kTitle);
    ASSERT_TRUE(w);
    // Checked and focused states and the access-key underlines show in the shots too.
    form.on_ui([&] {
      form.values.radio = 2;
      form.values.details = true;
    });
    set_cues(form, true);
    // A click checks the first box and takes the focus; Tab moves it on and shows its mark.
    const auto keep = driver.wait_for_node(*w, NodeRole::check_box, "Keep files");
    ASSERT_TRUE(keep);
    click(x11_id(), *keep, 1);
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, "Keep files", [](const UiNode& n) { return n.focused; }));
    ASSERT_TRUE(driver.send_key(*w, "Tab"));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::radio_button, "Low", [](const UiNode& n) { return n.focused; }));
    for (const char* language : {"en", "he", "ja"}) {
      use_language(form, language);
      for (const Look& l : looks) {
        form.on_ui([&] {
          theme::exchange_dark_mode(l.dark);
          theme::select_theme(l.theme);
          window::for_each_open_window([](ImGuiContext* ui, SDL_Window*) {
            theme::apply_visuals(ui);
            theme::sync_ctx_style(ui);
          });
        });
        ASSERT_TRUE(form.frames_pass(3));
        const std::string shot = fmt::format("{}{}-{}.png", l.theme, l.dark ? "-dark" : "", language);
        if (!driver.screenshot(*w, folder / shot)) missing.push_back(shot);
      }
    }
  });
  theme::exchange_dark_mode(dark_before);
  EXPECT_TRUE(missing.empty()) << missing.front();
}

}  // namespace
