// The controls' captions in a right-to-left UI are laid out as right-to-left paragraphs, their
// Latin runs kept inside them: read from the glyphs each control left in the window's draw list,
// against the same caption painted once from the right and once from the left.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/link.h"
#include "ui/fonts/text_shaper.h"
#include "ui/tests/script_host.h"
#include "ui/tests/x_window_test.h"
#include "ui/text/style_shapers.h"
#include "ui/text/text_painter.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/mirror.h"

namespace {

// One glyph as the draw list holds it: its left edge from the line's first glyph, and where it
// comes from in the glyph atlas.
struct Glyph {
  float x = 0;
  float u = 0, v = 0;
  bool operator==(const Glyph&) const = default;
};
using Glyphs = std::vector<Glyph>;

// The glyphs added to `list` since vertex `from`, from left to right: the quads drawn from a
// texture other than the toolkit's own (whose white pixel fills every shape).
Glyphs glyphs_since(const ImDrawList* list, int from) {
  const ImTextureID shapes = ImGui::GetIO().Fonts->TexID;
  Glyphs out;
  for (const ImDrawCmd& cmd : list->CmdBuffer) {
    if (cmd.TextureId == shapes || cmd.UserCallback) continue;
    // Each quad is six indices, the first of them its top-left corner.
    for (unsigned k = 0; k + 5 < cmd.ElemCount; k += 6) {
      const unsigned vertex = cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + k)];
      if (static_cast<int>(vertex) < from) continue;
      const ImDrawVert& a = list->VtxBuffer[static_cast<int>(vertex)];
      out.push_back({a.pos.x, a.uv.x, a.uv.y});
    }
  }
  std::ranges::sort(out, [](const Glyph& l, const Glyph& r) { return l.x < r.x; });
  if (!out.empty()) {
    const float left = out.front().x;
    for (Glyph& g : out) g.x -= left;
  }
  return out;
}

struct Painted {
  Glyphs control, from_right, from_left;
};

// An Arabic UI's window: each control paints its caption through a painter that was not told the
// direction, as the windows' own painters are; the references paint the caption themselves.
class CaptionHost : public zdtest::ScriptedHost<CaptionHost> {
 public:
  explicit CaptionHost(Script script) : ScriptedHost("caption direction", std::move(script)) {}
  ~CaptionHost() override { finish(); }

  std::vector<Painted> painted;  // UI thread: check box, radio button, button, link

 private:
  void draw(ImVec2 size) override {
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(ImVec2(0, 0), size, palette::straight_rgba(theme::current_palette()[theme::Role::window]));
    text::TextPainter tp(text::shaper(fonts::Family::tahoma, theme::current_theme().sizes[theme::Size::font_dialog]));
    widgets::MirrorScope span(0, size.x, true);
    std::vector<Painted> frame;
    frame.reserve(4);  // the references below stay valid
    const auto reference = [&](Painted& p, std::string_view line, float y) {
      int mark = list->VtxBuffer.Size;
      (void)tp.paint(list, 20, y, line, theme::current_palette()[theme::Role::text], true, false);
      p.from_right = glyphs_since(list, mark);
      mark = list->VtxBuffer.Size;
      (void)tp.paint(list, 20, y + 20, line, theme::current_palette()[theme::Role::text], false, false);
      p.from_left = glyphs_since(list, mark);
    };
    bool on = true;
    Painted& check = frame.emplace_back();
    int mark = list->VtxBuffer.Size;
    (void)winui::check_box(tp, 16, 10, on, kOption, true);
    check.control = glyphs_since(list, mark);
    reference(check, kOption, 200);
    Painted& radio = frame.emplace_back();
    mark = list->VtxBuffer.Size;
    (void)winui::radio_button(tp, 16, 30, true, true, std::nullopt, kOption);
    radio.control = glyphs_since(list, mark);
    radio.from_right = check.from_right;
    radio.from_left = check.from_left;
    Painted& button = frame.emplace_back();
    mark = list->VtxBuffer.Size;
    (void)winui::button_caption(tp, {16, 60, 216, 83}, kBrowse, winui::ButtonKind::normal, 1.0f);
    button.control = glyphs_since(list, mark);
    reference(button, kBrowse, 260);
    Painted& link = frame.emplace_back();
    mark = list->VtxBuffer.Size;
    (void)winui::link(tp, 16, 110, kLink, "link");
    link.control = glyphs_since(list, mark);
    reference(link, kLink, 320);
    painted = std::move(frame);
  }

  static constexpr std::string_view kOption = "استخدم FTP في وضع PASV";
  static constexpr std::string_view kBrowse = "استعراض...";
  static constexpr std::string_view kLink = "اسمح بالتحكم في Zaro";
};

class CaptionDirection : public zdtest::XWindowTest<> {
 protected:
  CaptionDirection() : XWindowTest("ui-caption-direction", false) {}
};

TEST_F(CaptionDirection, ControlsLayTheirCaptionsOutFromTheRightInARightToLeftUi) {
  std::vector<Painted> painted;
  const auto ran = zdtest::run_scripted<CaptionHost>("classic", [&](CaptionHost& host) {
    ASSERT_TRUE(host.frames_pass(2));
    painted = host.on_ui([&] { return host.painted; });
  });
  ASSERT_TRUE(ran) << ran.error();
  const char* const names[] = {"check box", "radio button", "button", "link"};
  ASSERT_EQ(painted.size(), 4u);
  for (std::size_t i = 0; i < painted.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_FALSE(painted[i].from_right.empty()) << "the caption's glyphs are drawn";
    ASSERT_NE(painted[i].from_right, painted[i].from_left) << "the caption reads differently in the two directions";
    EXPECT_EQ(painted[i].control, painted[i].from_right);
  }
}

}  // namespace
