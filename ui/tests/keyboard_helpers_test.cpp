// The keyboard questions of the main window, the lists, the pickers and the menu bar, and who
// holds the keyboard focus in a toolkit context.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/tests/key_press.h"
#include "ui/tests/toolkit_context.h"
#include "ui/widgets/focus.h"
#include "ui/widgets/keyboard.h"

namespace {

using namespace widgets;

constexpr Mods kNone{};
constexpr Mods kAlt{true, false, false, false};
// The flags are Alt, Ctrl, Shift and Command in that order. Ctrl sets the second and the fourth
// together here, so a case that needs Ctrl without Command spells out its own flags.
constexpr Mods kCtrl{false, true, false, true};
constexpr Mods kShift{false, false, true, false};
constexpr Mods kCtrlShift{false, true, true, true};

using zdtest::one_press;

TEST(KeyboardHelpers, DeleteListAndMainShortcuts) {
  struct Case {
    const char* name;
    FrameInput in;
    bool remove, with_files;
  };
  FrameInput shell_cut;  // the shell delivers Shift+Delete as a cut
  shell_cut.cut = true;
  shell_cut.held = kShift;
  // Copied from the Shift cut, so the cut event stays set and the held keys alone decide: with
  // Ctrl added it answers neither question.
  FrameInput ctrl_cut = shell_cut;
  ctrl_cut.held = kCtrlShift;
  const Case cases[] = {
      {"Delete", one_press(Key::del), true, false},
      {"Shift+Delete", one_press(Key::del, kShift), false, true},
      {"cut with Shift held", shell_cut, false, true},
      {"cut with Ctrl+Shift held", ctrl_cut, false, false},
      {"Ctrl+Delete", one_press(Key::del, kCtrl), true, false},
      {"other key", one_press(Key::a), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The two answers exclude each other in this table: Shift+Delete sets `with_files` and leaves
    // `remove` false, so a caller has to look at both. Ctrl makes no difference to a plain Delete.
    const DeleteKeys d = delete_keys(c.in);
    EXPECT_EQ(d.remove, c.remove);
    EXPECT_EQ(d.with_files, c.with_files);
  }

  struct ListCase {
    const char* name;
    FrameInput in;
    ListCommands want;
  };
  // The wanted flags stand in the order context menu, open, properties, space. F10 counts with
  // Shift and no Ctrl, Enter changes its meaning with Alt and loses it with Shift, while the Space
  // row holds Shift and still counts.
  const ListCase lists[] = {
      {"Menu", one_press(Key::menu), {true, false, false, false}},
      {"Shift+F10", one_press(Key::f10, kShift), {true, false, false, false}},
      {"Ctrl+Shift+F10", one_press(Key::f10, kCtrlShift), {false, false, false, false}},
      {"F10", one_press(Key::f10), {false, false, false, false}},
      {"Enter", one_press(Key::enter), {false, true, false, false}},
      {"Alt+Enter", one_press(Key::enter, kAlt), {false, false, true, false}},
      {"Shift+Enter", one_press(Key::enter, kShift), {false, false, false, false}},
      {"Space", one_press(Key::space, kShift), {false, false, false, true}},
  };
  for (const ListCase& c : lists) {
    SCOPED_TRACE(c.name);
    const ListCommands l = list_command_keys(c.in);
    EXPECT_EQ(l.context_menu, c.want.context_menu);
    EXPECT_EQ(l.open, c.want.open);
    EXPECT_EQ(l.properties, c.want.properties);
    EXPECT_EQ(l.space, c.want.space);
  }

  FrameInput in;
  in.presses = {{Key::f, kCtrl, false}, {Key::f3, kNone, false}, {Key::n, kNone, false}};
  // The call takes the presses it recognises out of `in`, which is why the checks after it depend
  // on their order. Of the three presses Ctrl+F and F3 are gone afterwards, and the bare N is left
  // for whoever asks next.
  const MainShortcuts m = main_shortcuts(in);
  EXPECT_TRUE(m.find);
  EXPECT_TRUE(m.find_next);
  EXPECT_FALSE(m.add_address) << "N without Ctrl is typing, not a new address";
  EXPECT_FALSE(main_shortcuts(in).find) << "consumed: a later control doesn't see Ctrl+F again";
  EXPECT_FALSE(pressed(in, Key::f3));
  EXPECT_TRUE(pressed(in, Key::n));

  FrameInput both;
  both.presses = {{Key::escape, kNone, false}};
  EXPECT_TRUE(escape_or_enter(both));
  EXPECT_FALSE(escape_or_enter(one_press(Key::a)));
}

TEST(KeyboardHelpers, LanguageListAndPicker) {
  const LanguageListKeys plain_home = language_list_keys(one_press(Key::home));
  EXPECT_FALSE(plain_home.first) << "Home needs Ctrl";
  EXPECT_TRUE(language_list_keys(one_press(Key::home, kCtrl)).first);
  EXPECT_TRUE(language_list_keys(one_press(Key::end, kCtrl)).last);
  // Unlike Home and End, Page Down needs no modifier, and Escape is accepted even with Shift held.
  EXPECT_TRUE(language_list_keys(one_press(Key::page_down)).page_down);
  EXPECT_TRUE(language_list_keys(one_press(Key::escape, kShift)).escape);

  FrameInput in = one_press(Key::up);
  in.presses.push_back({Key::right, kNone, false});
  in.text = {"-", "é", "7x"};
  // A wheel event counts by its sign, whatever its size or unit: 1 gives +1, 0 gives nothing, -2
  // gives -1 and 3 points give +1.
  in.wheel = {{1, WheelUnit::line, {}}, {0, WheelUnit::line, {}}, {-2, WheelUnit::line, {}}, {3, WheelUnit::point, {}}};
  const PickerKeys with_wheel = picker_keys(in, true);
  EXPECT_EQ(with_wheel.typed, '7') << "the first ASCII digit or letter";
  // The first 1 is the Up key and the rest are the wheel steps, 2 in all. Reading the keys leaves
  // `in` as it was, so the same input can be asked again below without the wheel.
  EXPECT_EQ(with_wheel.vertical, 1 + 1 - 1 + 1);
  EXPECT_EQ(with_wheel.horizontal, 1);
  EXPECT_EQ(picker_keys(in, false).vertical, 1);
  // -1 means that no digit or letter was typed; a key press without a text event does not supply
  // one.
  EXPECT_EQ(picker_keys(one_press(Key::down), false).typed, -1);
}

TEST(KeyboardHelpers, MenuBarAndAccessKeys) {
  // Alt alone held: nothing else happened, so releasing it opens the menu bar.
  FrameInput alt_only;
  alt_only.held = kAlt;
  MenubarKeys m = menubar_alt_keys(alt_only);
  EXPECT_TRUE(m.alt_held);
  EXPECT_FALSE(m.other_key);
  EXPECT_TRUE(m.letter.empty());

  // No text event comes with this press, so the letter is taken from the key itself.
  m = menubar_alt_keys(one_press(Key::f, kAlt));
  EXPECT_EQ(m.letter, "f");
  EXPECT_FALSE(m.other_key);

  // This key has no letter of its own, so the answer can come from the text event alone. The
  // lower-casing has to work beyond ASCII.
  FrameInput typed = one_press(Key::other, kAlt);
  typed.text = {"Ö"};
  EXPECT_EQ(menubar_alt_keys(typed).letter, "ö") << "a text event with Alt is the letter, in lower case";

  EXPECT_TRUE(menubar_alt_keys(one_press(Key::f, {true, true, false, true})).other_key) << "Ctrl+Alt+F is no access key";
  FrameInput click;
  click.held = kAlt;
  // A click while Alt is held counts as something else having happened, so letting go of Alt
  // afterwards is not taken as a request for the menu bar.
  click.pointer_pressed = true;
  EXPECT_TRUE(menubar_alt_keys(click).other_key);

  EXPECT_TRUE(menubar_alt_keys(one_press(Key::f10)).f10_alone);
  // Shift+F10 is the lists' context menu key, so the menu bar must leave it alone.
  EXPECT_FALSE(menubar_alt_keys(one_press(Key::f10, kShift)).f10_alone);
  EXPECT_TRUE(menubar_alt_keys(one_press(Key::f2, kCtrl)).ctrl_f2);
  EXPECT_FALSE(menubar_alt_keys(one_press(Key::f2)).ctrl_f2);

  FrameInput in;
  in.held = kAlt;
  in.text = {"x", "O", "o"};
  EXPECT_FALSE(access_key_typed(in, "p"));
  // Case is ignored: asking for "o" matches the "O" and removes it, so the lower-case "o" behind
  // it answers the next call and the third finds nothing.
  EXPECT_TRUE(access_key_typed(in, "o"));
  EXPECT_EQ(in.text, (std::vector<std::string>{"x", "o"})) << "only the first match is removed";
  EXPECT_TRUE(access_key_typed(in, "o"));
  EXPECT_FALSE(access_key_typed(in, "o"));
  FrameInput no_alt;
  no_alt.text = {"o"};
  EXPECT_FALSE(access_key_typed(no_alt, "o"));
  // Without Alt the text is ordinary typing and has to stay in the input.
  EXPECT_EQ(no_alt.text.size(), 1u);
}

TEST(KeyboardHelpers, TextPasteAndPointer) {
  FrameInput in;
  in.text = {"ab", "c"};
  in.held = kCtrl;
  EXPECT_EQ(typed_text(in), "");
  in.held = {false, true, false, false};  // Ctrl without Command
  // For a list the text events are joined in order, and Ctrl without Command does not hold them
  // back as Alt does.
  EXPECT_EQ(list_typed_text(in), "abc");
  in.held = kAlt;
  EXPECT_EQ(list_typed_text(in), "");
  in.paste = "http://x/";
  // Alt is still held from the check above, which silences typed text but not a paste.
  EXPECT_EQ(pasted_text(in), "http://x/");

  FrameInput p;
  p.press_origin = std::pair<float, float>{10, 20};
  EXPECT_EQ(press_origin_in(p, 0, 0, 100, 100), std::nullopt) << "no button down";
  p.pointer_down = true;
  EXPECT_EQ(press_origin_in(p, 10, 20, 30, 40), (std::pair<float, float>{10, 20})) << "edges included";
  // The left edge is now 11, one point right of where the press began at x = 10.
  EXPECT_EQ(press_origin_in(p, 11, 0, 30, 40), std::nullopt);
  // Neither the pressed nor the released flag is set in `p`; a button that is down with its press
  // origin is enough.
  EXPECT_TRUE(pointer_pressed_or_released(p));
  FrameInput released;
  released.pointer_released = true;
  EXPECT_TRUE(pointer_pressed_or_released(released));
  EXPECT_FALSE(pointer_pressed_or_released(FrameInput{}));

  // Held modifiers and a held button carry into the next frame; the events don't.
  FrameInput frame = one_press(Key::a, kShift);
  frame.pointer_down = true;
  frame.text = {"A"};
  frame.next_frame();
  EXPECT_EQ(frame.held, kShift);
  EXPECT_TRUE(frame.pointer_down);
  EXPECT_TRUE(frame.presses.empty());
  EXPECT_TRUE(frame.text.empty());
}

class Focus : public zdtest::ToolkitContextTest {
 protected:
  void SetUp() override {
    // The base class has to run first, as it provides the context that is read on the next line.
    // ImGui also needs a valid display size before the first frame.
    ToolkitContextTest::SetUp();
    ui_ = context_;
    ImGui::GetIO().DisplaySize = ImVec2(400, 300);
  }
  // One frame with an edit box that takes the keyboard when `focus` is set, and lets it go after
  // drawing when `let_go` is set (as a click elsewhere does).
  ImGuiID frame(bool focus, bool with_tab = false, bool let_go = false) {
    ImGui::GetIO().DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::Begin("w");
    // This aims at the next item submitted, so it must stand directly before the edit box.
    if (focus) ImGui::SetKeyboardFocusHere();
    ImGui::InputText("name", buf_, sizeof buf_);
    // Read straight after the edit box, because ImGui reports the id of the last item.
    const ImGuiID id = ImGui::GetItemID();
    if (let_go) ImGui::ClearActiveID();
    // Both calls are made while "w" is the current window and before anything is pushed, so they
    // start from the same id stack as the pushes below.
    if (with_tab) request_tab_focus(ui_, 2);
    if (with_tab) tab_id_ = tab_focus_id(ui_, 2);
    ImGui::PushID("opt-tab");
    ImGui::PushID(2);
    // The top of the stack is the hash of the window's id, "opt-tab" and 2: the seed a tab button
    // would get. Each push needs its pop before the window ends.
    pushed_tab_id_ = ImGui::GetCurrentWindow()->IDStack.back();
    ImGui::PopID();
    ImGui::PopID();
    ImGui::End();
    ImGui::EndFrame();
    return id;
  }
  ImGuiContext* ui_ = nullptr;
  char buf_[32] = {};
  ImGuiID tab_id_ = 0, pushed_tab_id_ = 0;
};

TEST_F(Focus, LeftIsSeenOnlyInTheFrameTheBoxLetGo) {
  const ImGuiID box = frame(false);
  EXPECT_TRUE(focus_is_free(ui_));
  // The focus is asked for in this frame and checked after the next, which gives the request time
  // to take effect.
  frame(true);
  frame(false);
  EXPECT_TRUE(some_focus(ui_)) << "the edit box keeps the keyboard";
  EXPECT_FALSE(focus_left(ui_, box));
  frame(false, false, true);
  EXPECT_TRUE(focus_is_free(ui_));
  EXPECT_TRUE(focus_left(ui_, box));
  EXPECT_FALSE(focus_left(ui_, box + 1));
  frame(false);
  EXPECT_FALSE(focus_left(ui_, box)) << "only in the frame that let go";
}

TEST_F(Focus, TabRequestMatchesTheButtonsIdStack) {
  frame(false, true);
  // Zero is ImGui's "no item", so this keeps the comparison below from passing on two unset ids.
  EXPECT_NE(tab_id_, 0u);
  EXPECT_EQ(tab_id_, pushed_tab_id_);
  EXPECT_EQ(ImGui::GetFocusID(), tab_id_);
}

}  // namespace
