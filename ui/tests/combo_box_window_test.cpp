// The drop-down list box and the Copy menu on a real window (a private Xvfb), driven through the
// test driver and the pointer: the list opens with a click, Alt+Down, F4 and the driver's expand
// request; a choice is made by keys, by pressing an option's node and by clicking it; Escape and
// the driver's collapse close it; type-ahead and the arrows change the choice while it is closed;
// the Copy menu of a read-only field puts the whole path on the clipboard. The same in Hebrew
// (right to left) and Japanese; screenshots of the open list and the menu go to the artefacts.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "testing/ui_driver.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/control_texts.h"
#include "ui/controls/readonly_field.h"
#include "ui/dialog/dialog_frame.h"
#include "ui/menu/menu_window.h"
#include "ui/paint/primitives.h"
#include "testing/scripted_run.h"
#include "ui/text/caption.h"
#include "ui/tests/popup_window_test.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/mirror.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace {

constexpr const char* kTitle = "Combo window";

struct Language {
  const char* code;
  bool rtl;
  std::string caption;             // painted before the box: its name
  std::vector<std::string> items;  // items[1] and items[3] begin with the same letter, no other does
  std::string typed;               // the first letter of items[1]
  std::string path;                // longer than the field
  std::map<std::string, std::string> texts;  // the controls' own captions
};

const Language kLanguages[] = {
    {"en", false, "Queue", {"Main queue", "Background", "Nightly", "Bulk", "Weekend"}, "b",
     "/home/user/Downloads/videos/2026/december/a-very-long-name-of-a-file.mkv", {}},
    {"he", true, "תור", {"תור ראשי", "ברקע", "לילי", "בכמות", "סוף שבוע"}, "ב",
     "/home/user/Downloads/videos/2026/december/a-very-long-name-of-a-file.mkv", {{"&Copy", "&העתק"}}},
    {"ja", false, "キュー", {"メインキュー", "バックグラウンド", "夜間", "バルク", "週末"}, "バ",
     "/home/user/ダウンロード/動画/2026/十二月/とても長い名前のファイル.mkv", {{"&Copy", "コピー(&C)"}}},
};

void PrintTo(const Language& l, std::ostream* os) { *os << l.code; }

// The box under its caption, a read-only field with a path, and the choice as a text node.
class ComboWindow : public zdtest::PopupTestFrame<Language> {
 public:
  using PopupTestFrame::PopupTestFrame;

 private:
  void draw(text::TextPainter& tp, float s) override {
    tp.paint(ImGui::GetWindowDrawList(), 12 * s, 21 * s, language_.caption, theme::current_palette()[theme::Role::text],
             language_.rtl);
    const auto got = winui::combo_box(tp, widgets::RectF{90 * s, 10 * s, 290 * s, 31 * s}, language_.items, selected_,
                                      true, "queue", s, english_);
    if (got.changed) selected_ = got.selected;
    winui::readonly_field(tp, widgets::RectF{12 * s, 150 * s, 290 * s, 171 * s}, language_.path, true, "path", s);
    const std::string shown = fmt::format("Chosen {}", selected_);
    ImGui::SetCursorScreenPos(ImVec2(12 * s, 190 * s));
    ImGui::Dummy(ImVec2(1, 1));
    winui::widget_info_label(widgets::NodeRole::text, shown, true);
  }

  std::vector<std::string> english_{"Main queue", "Background", "Nightly", "Bulk", "Weekend"};
  std::size_t selected_ = 0;
};

class ComboBoxWindow : public zdtest::PopupWindowTest<Language> {
 protected:
  ComboBoxWindow()
      : PopupWindowTest("ui-combo-window", kTitle, [](const Language& language, const std::atomic<bool>& done) {
          return std::make_unique<ComboWindow>(language, done);
        }) {}

  static std::function<bool(const UiNode&)> expanded(bool open) {
    return [open](const UiNode& n) { return n.expanded == open; };
  }
};

TEST_P(ComboBoxWindow, OpensChoosesAndCloses) {
  const Language& l = GetParam();
  with_window([&](UiDriver& driver, const UiWindow& main) {
    auto box = driver.wait_for_node(main, NodeRole::combo_box, l.caption, value_is(l.items[0]));
    ASSERT_TRUE(box) << "the box is named by the caption before it and shows its choice";
    EXPECT_EQ(box->expanded, false);

    // A click opens the list under the box: one option per item, the chosen one selected.
    click(main, *box);
    auto list = popup(driver);
    ASSERT_TRUE(list) << "the list's window opened";
    const auto option = driver.wait_for_node(*list, NodeRole::list_option, l.items[2]);
    ASSERT_TRUE(option);
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::combo_box, l.caption, expanded(true)));
    const auto first = driver.find_node(*list, NodeRole::list_option, l.items[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->selected, true);
    EXPECT_EQ(option->selected, false);
    EXPECT_EQ(driver.nodes(*list).size(), l.items.size());
    shoot(fmt::format("combo-list-{}.png", l.code));

    // Pressing an option's node chooses it and closes the list.
    driver.press(*list, *option);
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::combo_box, l.caption, value_is(l.items[2])));
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::text, "Chosen 2"));
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::combo_box, l.caption,
                                     [&](const UiNode& n) { return n.expanded == false && popup_gone(driver); }))
        << "the list's window closed";

    // The keyboard: the box has the focus since the click. Alt+Down opens at the chosen item,
    // Down and Enter choose the next one.
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::combo_box, l.caption, [](const UiNode& n) { return n.focused; }));
    ASSERT_TRUE(driver.send_key(main, "Alt+Down"));
    ASSERT_TRUE(popup(driver));
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::combo_box, l.caption, expanded(true)));
    ASSERT_TRUE(driver.send_key(main, "Down"));
    ASSERT_TRUE(driver.send_key(main, "Return"));
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::combo_box, l.caption, value_is(l.items[3])));
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::combo_box, l.caption, expanded(false)));

    // F4 opens, Escape closes without a choice.
    ASSERT_TRUE(driver.send_key(main, "F4"));
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::combo_box, l.caption, expanded(true)));
    ASSERT_TRUE(driver.send_key(main, "Escape"));
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::combo_box, l.caption,
                                     [&](const UiNode& n) { return n.expanded == false && popup_gone(driver); }));
    EXPECT_EQ(driver.value(main, NodeRole::combo_box, l.caption), l.items[3]);

    // While closed: the arrows, Home and End change the choice directly.
    struct Key {
      const char* chord;
      std::size_t selects;
    };
    for (const Key& k : {Key{"Home", 0}, Key{"Down", 1}, Key{"End", 4}, Key{"Up", 3}, Key{"Down", 4}, Key{"Down", 4}}) {
      ASSERT_TRUE(driver.send_key(main, k.chord));
      EXPECT_TRUE(driver.wait_for_node(main, NodeRole::combo_box, l.caption, value_is(l.items[k.selects]))) << k.chord;
    }
    // Type-ahead: the first letter of item 1 finds it, again within the second the next such item.
    ASSERT_TRUE(driver.send_key(main, "Home"));
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::combo_box, l.caption, value_is(l.items[0])));
    ASSERT_TRUE(driver.type_text(main, l.typed));
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::combo_box, l.caption, value_is(l.items[1])));

    // The driver's requests: expand, collapse, set the value (by its shown or its English caption).
    box = driver.find_node(main, NodeRole::combo_box, l.caption);
    ASSERT_TRUE(box);
    driver.act(main, *box, NodeAction::expand);
    list = popup(driver);
    ASSERT_TRUE(list);
    driver.act(main, *box, NodeAction::collapse);
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::combo_box, l.caption,
                                     [&](const UiNode& n) { return n.expanded == false && popup_gone(driver); }));
    driver.set_value(main, *box, l.items[4]);
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::combo_box, l.caption, value_is(l.items[4])));
    driver.set_value(main, *box, "Nightly");
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::combo_box, l.caption, value_is(l.items[2])));
    driver.set_value(main, *box, "no such item");
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::text, "Chosen 2"));

    // A click on an option in the list's window chooses it.
    click(main, *box);
    list = popup(driver);
    ASSERT_TRUE(list);
    const auto last = driver.wait_for_node(*list, NodeRole::list_option, l.items[4]);
    ASSERT_TRUE(last);
    click(*list, *last);
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::combo_box, l.caption, value_is(l.items[4])));
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::combo_box, l.caption,
                                     [&](const UiNode& n) { return n.expanded == false && popup_gone(driver); }));

    // A click on the box of an open list closes it, and the same click does not open it again.
    click(main, *box);
    ASSERT_TRUE(popup(driver));
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::combo_box, l.caption, expanded(true)));
    click(main, *box);
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::combo_box, l.caption,
                                     [&](const UiNode& n) { return n.expanded == false && popup_gone(driver); }));
    // A key the box ignores: the window draws a few frames, and the list stays closed.
    ASSERT_TRUE(driver.send_key(main, "F9"));
    ASSERT_TRUE(driver.send_key(main, "F9"));
    EXPECT_TRUE(popup_gone(driver));
    EXPECT_EQ(driver.find_node(main, NodeRole::combo_box, l.caption)->expanded, false) << "it stayed closed";
  });
}

TEST_P(ComboBoxWindow, TheCopyMenuOfAReadOnlyFieldCopiesTheWholePath) {
  const Language& l = GetParam();
  with_window([&](UiDriver& driver, const UiWindow& main) {
    const auto field = driver.wait_for_node(main, NodeRole::text, l.path);
    ASSERT_TRUE(field) << "the field's node holds the whole path";
    EXPECT_NE(field->text, field->value) << "the path shown is cut";
    EXPECT_NE(field->actions & widgets::action_bit(NodeAction::context_menu), 0);
    driver.act(main, *field, NodeAction::context_menu);
    const auto menu = popup(driver);
    ASSERT_TRUE(menu);
    const std::string copy = l.texts.contains("&Copy") ? l.texts.at("&Copy") : "&Copy";
    const std::string copy_name = text::accessible_label(copy);
    const auto row = driver.wait_for_node(*menu, NodeRole::menu_item, copy_name);
    ASSERT_TRUE(row) << copy_name;
    EXPECT_TRUE(row->enabled);
    shoot(fmt::format("copy-menu-{}.png", l.code));
    driver.press(*menu, *row);
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::text, l.path, [&](const UiNode&) { return popup_gone(driver); }));
    EXPECT_EQ(run_tool({"/usr/bin/xclip", "-o", "-selection", "clipboard"}), l.path);

    // A secondary click opens it at the pointer; Escape closes it.
    const std::string id = std::to_string(main.x11_window);
    run_tool({"/usr/bin/xdotool", "mousemove", "--window", id, "--sync",
              std::to_string(static_cast<int>(field->rect.x + 20)), std::to_string(static_cast<int>(field->rect.y + 10)),
              "click", "3"});
    ASSERT_TRUE(popup(driver));
    ASSERT_TRUE(driver.send_key(main, "Escape"));
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::text, l.path, [&](const UiNode&) { return popup_gone(driver); }));
  });
}

// The open list and the Copy menu in the light classic palette and in the high-contrast theme, for
// a reader to look at.
TEST_P(ComboBoxWindow, ScreenshotsInOtherThemes) {
  const Language& l = GetParam();
  if (std::string_view(l.code) != "en") GTEST_SKIP() << "one language is enough for the looks";
  struct Look {
    const char* theme;
    bool dark;
    const char* name;
  };
  for (const Look& look : {Look{"classic", false, "light"}, Look{"high-contrast", true, "high-contrast"}}) {
    theme::select_theme(look.theme);
    const bool was_dark = theme::exchange_dark_mode(look.dark);
    with_window([&](UiDriver& driver, const UiWindow& main) {
      const auto box = driver.wait_for_node(main, NodeRole::combo_box, l.caption);
      ASSERT_TRUE(box);
      driver.act(main, *box, NodeAction::expand);
      const auto list = popup(driver);
      ASSERT_TRUE(list);
      ASSERT_TRUE(driver.wait_for_node(*list, NodeRole::list_option, l.items[1]));
      shoot(fmt::format("combo-list-{}.png", look.name));
      driver.act(main, *box, NodeAction::collapse);
      ASSERT_TRUE(driver.wait_for_node(main, NodeRole::combo_box, l.caption, [&](const UiNode&) { return popup_gone(driver); }));
      const auto field = driver.wait_for_node(main, NodeRole::text, l.path);
      ASSERT_TRUE(field);
      driver.act(main, *field, NodeAction::context_menu);
      const auto menu = popup(driver);
      ASSERT_TRUE(menu);
      ASSERT_TRUE(driver.wait_for_node(*menu, NodeRole::menu_item, "Copy"));
      shoot(fmt::format("copy-menu-{}.png", look.name));
    });
    theme::exchange_dark_mode(was_dark);
    theme::select_theme("classic");
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, ComboBoxWindow, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.code); });

}  // namespace
