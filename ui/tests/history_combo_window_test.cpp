// The editable combo box with its history and the Edit menu of its edit part, on a real window (a
// private Xvfb) driven through the test driver and the pointer: Up and Down walk the history, the
// arrow, Alt+Down and F4 open the list, an entry is chosen by pressing its node, the arrow of an
// open list closes it for good, an empty history shows its placeholder; the Edit menu selects,
// copies to the clipboard, cuts, undoes and pastes. The same in Hebrew (right to left) and
// Japanese; screenshots of the open list and the Edit menu go to the artefacts.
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
#include <chrono>
#include <thread>
#include <vector>

#include "testing/ui_driver.h"
#include "ui/controls/control_texts.h"
#include "ui/controls/history_combo.h"
#include "ui/dialog/dialog_frame.h"
#include "ui/menu/menu_window.h"
#include "ui/paint/primitives.h"
#include "testing/scripted_run.h"
#include "ui/tests/popup_window_test.h"
#include "ui/text/caption.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace {

constexpr const char* kHistoryTitle = "History window";

struct HistoryLanguage {
  const char* code;
  bool rtl;
  std::string caption, empty_caption, placeholder;
  std::vector<std::string> history;
  std::string typed;
  std::map<std::string, std::string> texts;
};
void PrintTo(const HistoryLanguage& l, std::ostream* os) { *os << l.code; }

const HistoryLanguage kHistoryLanguages[] = {
    {"en", false, "Address", "Folder", "No addresses yet",
     {"https://example.org/a.iso", "https://example.org/b & c.zip", "ftp://mirror.example.net/pub/d.tar"}, "hello world", {}},
    {"he", true, "כתובת", "תיקייה", "אין עדיין כתובות",
     {"https://example.org/דוח%20שנתי.zip", "https://example.org/b & c.zip", "ftp://mirror.example.net/pub/d.tar"}, "שלום עולם",
     {{"&Undo", "&בטל"}, {"Cu&t", "&גזור"}, {"&Copy", "&העתק"}, {"&Paste", "ה&דבק"}, {"&Delete", "&מחק"},
      {"Select &all", "בחר ה&כל"}}},
    {"ja", false, "アドレス", "フォルダー", "まだアドレスはありません",
     {"https://example.org/ダウンロード.iso", "https://example.org/b & c.zip", "ftp://mirror.example.net/pub/d.tar"},
     "こんにちは 世界",
     {{"&Undo", "元に戻す(&U)"}, {"Cu&t", "切り取り(&T)"}, {"&Copy", "コピー(&C)"}, {"&Paste", "貼り付け(&P)"},
      {"&Delete", "削除(&D)"}, {"Select &all", "すべて選択(&A)"}}},
};

// One editable combo box with a history and one with none, put together as the dialogs do.
class HistoryWindow : public zdtest::PopupTestFrame<HistoryLanguage> {
 public:
  using PopupTestFrame::PopupTestFrame;

 private:
  void draw(text::TextPainter& tp, float s) override {
    const auto colour = theme::current_palette()[theme::Role::text];
    tp.paint(ImGui::GetWindowDrawList(), 12 * s, 21 * s, language_.caption, colour, language_.rtl);
    field(widgets::RectF{100 * s, 10 * s, 400 * s, 31 * s}, address_, language_.history, open_, "add-url");
    tp.paint(ImGui::GetWindowDrawList(), 12 * s, 221 * s, language_.empty_caption, colour, language_.rtl);
    field(widgets::RectF{100 * s, 210 * s, 400 * s, 231 * s}, folder_, {}, folder_open_, "save-as");
  }
  void field(const widgets::RectF& rect, std::string& text, std::span<const std::string> history, bool& open,
             const std::string& salt) {
    const winui::EditResponse edit = winui::combo_edit_box(rect, text);
    if (winui::combo_arrow_button(rect, salt, open).clicked) open = !open;
    if (edit.focused && widgets::dropdown_key(widgets::current_input())) open = !open;
    std::optional<std::size_t> current;
    for (std::size_t i = 0; i < history.size(); ++i) {
      if (history[i] == text) current = i;
    }
    if (!open) {
      const auto [moved, index] = winui::history_keys(edit, history.size(), current);
      if (moved) text = history[index];
    } else {
      const auto [chosen, index] =
          winui::history_popup(salt + "-history", rect, history, language_.placeholder, open);
      if (chosen) text = history[index];
    }
  }

  std::string address_, folder_;
  bool open_ = false, folder_open_ = false;
};

class HistoryComboWindow : public zdtest::PopupWindowTest<HistoryLanguage> {
 protected:
  HistoryComboWindow()
      : PopupWindowTest("ui-history-window", kHistoryTitle, [](const HistoryLanguage& language, const std::atomic<bool>& done) {
          return std::make_unique<HistoryWindow>(language, done);
        }) {}

  // The arrow at the end of the box whose edit part is `edit` (in reading order).
  void click_arrow(const UiWindow& w, const UiNode& edit) {
    const bool rtl = GetParam().rtl;
    click_at(w, rtl ? edit.rect.x - 12 : edit.rect.x + edit.rect.width + 12, edit.rect.y + edit.rect.height / 2);
  }

  // The list is gone from the screen too: a click where it stood must reach the window under it,
  // and the X server may still show it a moment after the window forgot it.
  void wait_popup_unmapped() {
    const auto until = std::chrono::steady_clock::now() + UiDriver::kWait;
    while (!run_tool({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^" + chrome::level_title(0) + "$"})
                .empty() &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
};

TEST_P(HistoryComboWindow, WalksOpensAndChoosesFromTheHistory) {
  const HistoryLanguage& l = GetParam();
  with_window([&](UiDriver& driver, const UiWindow& main) {
    auto edit = driver.wait_for_node(main, NodeRole::edit, l.caption);
    ASSERT_TRUE(edit) << "the edit part is named by its caption";
    driver.press(main, *edit);
    ASSERT_TRUE(driver.wait_for_node(main, NodeRole::edit, l.caption, [](const UiNode& n) { return n.focused; }));

    // Up and Down walk the history while the list is closed; a text not in it starts at the first.
    struct Step {
      const char* chord;
      std::size_t entry;
    };
    for (const Step& k : {Step{"Down", 0}, Step{"Down", 1}, Step{"Down", 2}, Step{"Down", 2}, Step{"Up", 1}}) {
      ASSERT_TRUE(driver.send_key(main, k.chord));
      EXPECT_TRUE(driver.wait_for_node(main, NodeRole::edit, l.caption, value_is(l.history[k.entry]))) << k.chord;
    }

    // Alt+Down opens the list: one option per entry, an '&' shown as it stands.
    ASSERT_TRUE(driver.send_key(main, "Alt+Down"));
    auto list = popup(driver);
    ASSERT_TRUE(list);
    const auto ampersand = driver.wait_for_node(*list, NodeRole::list_option, l.history[1]);
    ASSERT_TRUE(ampersand) << "the '&' of an entry is no access key";
    EXPECT_EQ(driver.nodes(*list).size(), l.history.size());
    shoot(fmt::format("history-list-{}.png", l.code));
    const auto last = driver.find_node(*list, NodeRole::list_option, l.history[2]);
    ASSERT_TRUE(last);
    driver.press(*list, *last);
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::edit, l.caption,
                                     [&](const UiNode& n) { return n.value == l.history[2] && popup_gone(driver); }));

    // The arrow opens the list; the arrow of the open list closes it, and that click does not
    // open it again.
    edit = driver.find_node(main, NodeRole::edit, l.caption);
    ASSERT_TRUE(edit);
    click_arrow(main, *edit);
    ASSERT_TRUE(popup(driver)) << "the arrow opens the list";
    click_arrow(main, *edit);
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::edit, l.caption, [&](const UiNode&) { return popup_gone(driver); }));
    ASSERT_TRUE(driver.send_key(main, "F9"));
    ASSERT_TRUE(driver.send_key(main, "F9"));
    EXPECT_TRUE(popup_gone(driver)) << "it stayed closed";

    // F4 toggles the list while the edit part has the focus; Escape closes it.
    driver.press(main, *edit);
    ASSERT_TRUE(driver.send_key(main, "F4"));
    ASSERT_TRUE(popup(driver));
    ASSERT_TRUE(driver.send_key(main, "Escape"));
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::edit, l.caption, [&](const UiNode&) { return popup_gone(driver); }));
    EXPECT_EQ(driver.value(main, NodeRole::edit, l.caption), l.history[2]);

    // An empty history shows its placeholder, which can't be chosen.
    const auto folder = driver.wait_for_node(main, NodeRole::edit, l.empty_caption);
    ASSERT_TRUE(folder);
    wait_popup_unmapped();
    // On a loaded machine the X server may hand the click to the window before it has seen the
    // pointer arrive there; a user clicks again, and so does the test (three times at most).
    list.reset();
    for (int attempt = 0; attempt < 3 && !list; ++attempt) {
      click_arrow(main, *folder);
      list = driver.wait_for_window(chrome::level_title(0), std::chrono::seconds(8));
    }
    ASSERT_TRUE(list);
    const auto placeholder = driver.wait_for_node(*list, NodeRole::list_option, l.placeholder);
    ASSERT_TRUE(placeholder);
    EXPECT_FALSE(placeholder->enabled);
    driver.press(*list, *placeholder);
    ASSERT_TRUE(driver.send_key(main, "Escape"));
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::edit, l.empty_caption,
                                     [&](const UiNode& n) { return n.value.empty() && popup_gone(driver); }));
  });
}

TEST_P(HistoryComboWindow, TheEditMenuCopiesCutsUndoesAndPastes) {
  const HistoryLanguage& l = GetParam();
  const auto label = [&](const char* english) {
    const auto it = l.texts.find(english);
    return text::accessible_label(it == l.texts.end() ? std::string(english) : it->second);
  };
  with_window([&](UiDriver& driver, const UiWindow& main) {
    auto edit = driver.wait_for_node(main, NodeRole::edit, l.caption);
    ASSERT_TRUE(edit);
    driver.set_value(main, *edit, l.typed);
    ASSERT_TRUE(driver.wait_for_node(main, NodeRole::edit, l.caption, value_is(l.typed)));
    driver.press(main, *edit);

    // Runs one row of the menu opened through the driver; false when the row is disabled.
    const auto choose = [&](const char* english, bool shot = false) {
      const auto field = driver.find_node(main, NodeRole::edit, l.caption);
      if (!field) return false;
      driver.act(main, *field, NodeAction::context_menu);
      const auto menu = popup(driver);
      if (!menu) return false;
      // Paste is enabled once the clipboard read the menu started has answered.
      const auto row = std::string_view(english) == "&Paste"
                           ? driver.wait_for_node(*menu, NodeRole::menu_item, label(english),
                                                  [](const UiNode& n) { return n.enabled; })
                           : driver.wait_for_node(*menu, NodeRole::menu_item, label(english));
      if (!row) return false;
      if (shot) shoot(fmt::format("edit-menu-{}.png", l.code));
      if (!row->enabled) {
        driver.send_key(main, "Escape");
        driver.wait_for_node(main, NodeRole::edit, l.caption, [&](const UiNode&) { return popup_gone(driver); });
        return false;
      }
      driver.press(*menu, *row);
      return driver.wait_for_node(main, NodeRole::edit, l.caption, [&](const UiNode&) { return popup_gone(driver); })
          .has_value();
    };

    ASSERT_TRUE(choose("Select &all", true));
    ASSERT_TRUE(choose("&Copy"));
    EXPECT_EQ(run_tool({"/usr/bin/xclip", "-o", "-selection", "clipboard"}), l.typed);
    ASSERT_TRUE(choose("Cu&t"));
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::edit, l.caption, value_is("")));
    EXPECT_FALSE(choose("&Copy")) << "nothing selected, nothing to copy";
    ASSERT_TRUE(choose("&Undo"));
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::edit, l.caption, value_is(l.typed)));
    ASSERT_TRUE(choose("Select &all"));
    ASSERT_TRUE(choose("&Delete"));
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::edit, l.caption, value_is("")));
    ASSERT_TRUE(choose("&Paste")) << "the cut text is on the clipboard";
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::edit, l.caption, value_is(l.typed)));
    // The field has the keyboard again: typing goes on at the caret.
    ASSERT_TRUE(driver.type_text(main, "!"));
    EXPECT_TRUE(driver.wait_for_node(main, NodeRole::edit, l.caption, value_is(l.typed + "!")));
  });
}

INSTANTIATE_TEST_SUITE_P(Languages, HistoryComboWindow, ::testing::ValuesIn(kHistoryLanguages),
                         [](const ::testing::TestParamInfo<HistoryLanguage>& info) { return std::string(info.param.code); });

}  // namespace
