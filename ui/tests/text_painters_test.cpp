// The shared text painters in a frame of the toolkit: colours by state, the anchored value box,
// the caption slot, wrapped paragraphs and sentences with their tooltips.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "ui/controls/scroll_area.h"
#include "ui/fonts/text_shaper.h"
#include "ui/text/fit_audit.h"
#include "ui/paint/text_painters.h"
#include "ui/text/text_painter.h"
#include "ui/tests/toolkit_context.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/ui_state.h"

namespace {

using paint::Painter;
using widgets::RectF;

// Every character is 10 points wide.
class TenPerChar : public text::TextMeasure {
 public:
  float width(std::string_view s) const override { return 10.0f * static_cast<float>(text::characters(s).size()); }
};

TEST(TextPainters, RightCaptionRect) {
  struct Case {
    const char* caption;
    float maximum;
    bool rtl;
    RectF want;
  };
  const RectF slot{100, 5, 200, 25};  // 100 wide
  const Case cases[] = {
      {"&Short", 0, false, {100, 5, 200, 25}},           // 50 + 16 fits: the slot stays
      {"A caption of 11", 300, false, {34, 5, 200, 25}},  // 150 + 16 = 166 > 96: grows to the left
      {"A caption of 11", 120, false, {80, 5, 200, 25}},  // ... but no wider than the maximum
      {"A caption of 11", 120, true, {200, 5, 320, 25}},  // mirrored in a right-to-left span of 0..400
  };
  const TenPerChar m;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    widgets::MirrorScope span(0, 400, c.rtl);
    EXPECT_EQ(paint::right_caption_rect(m, slot, c.caption, c.maximum), c.want);
  }
}

// Two frames with the pointer at a place drawing a body: tooltip_after.
using TextPaint = zdtest::ToolkitContextTest;

TEST_F(TextPaint, HighlightFillOnlyWhenSelectedAndEnabled) {
  fonts::TextShaper shaper(fonts::Family::tahoma, 12);
  if (!shaper.usable()) GTEST_SKIP() << "no UI font installed";
  text::TextPainter tp(shaper);
  const ImU32 selection = palette::straight_rgba(theme::current_palette()[theme::Role::selection]);
  struct Case {
    bool selected, enabled, filled;
  };
  for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.selected << c.enabled);
    std::vector<ImU32> colours;
    tooltip_after(0, 0, [&](const Painter& p) {
      const int from = p.list->VtxBuffer.Size;
      paint::highlighted_text(p, tp, 50, 40, "12", c.selected, c.enabled);
      colours.clear();
      for (int i = from; i < p.list->VtxBuffer.Size; ++i) colours.push_back(p.list->VtxBuffer[i].col);
    });
    EXPECT_EQ(std::count(colours.begin(), colours.end(), selection) > 0, c.filled);
  }
}

TEST_F(TextPaint, AlignedValueIsAnchoredByItsBox) {
  fonts::TextShaper shaper(fonts::Family::tahoma, 12);
  if (!shaper.usable()) GTEST_SKIP() << "no UI font installed";
  text::TextPainter tp(shaper);
  const auto [w, h] = tp.block_size("42 %");
  struct Case {
    std::uint16_t alignment;
    float left, top;
  };
  const Case cases[] = {
      {0x0000, 100, 50},
      {0x0201, 100 - w / 2, 50 - h},  // centred on x, bottom edge on y
      {0x0102, 100 - w, 50 - h / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    text::Rect r;
    widgets::MirrorScope span(0, 400, true);  // no mirroring for anchored boxes
    tooltip_after(0, 0, [&](const Painter& p) { r = paint::paint_text_aligned(p, tp, 100, 50, c.alignment, "42 %", {}); });
    EXPECT_FLOAT_EQ(r.left + 1, c.left) << "the bitmap keeps one pixel of margin";
    EXPECT_FLOAT_EQ(r.top, c.top);
  }
}

TEST_F(TextPaint, WrappedParagraphsJoinInTranslations) {
  fonts::TextShaper shaper(fonts::Family::tahoma, 12);
  if (!shaper.usable()) GTEST_SKIP() << "no UI font installed";
  text::TextPainter tp(shaper);
  const std::string text = "Eins zwei\ndrei vier\n\nfünf";
  struct Case {
    const char* language;
    float right;
    std::size_t lines;
  };
  const float wide = 20 + tp.width("Eins zwei drei vier") + 5;
  for (const Case& c : {Case{"en", 400, 4}, Case{"de", wide, 3}, Case{"de", 20 + tp.width("Eins zwei") + 2, 4}}) {
    SCOPED_TRACE(testing::Message() << c.language << " " << c.right);
    std::size_t lines = 0;
    widgets::UiState state;
    widgets::set_current_window_state(&state, 1);
    tooltip_after(0, 0, [&](const Painter& p) { lines = paint::wrapped_text(p, tp, 20, 30, text, {}, c.right, 14, c.language); });
    widgets::set_current_window_state(nullptr, 0);
    EXPECT_EQ(lines, c.lines);
    const auto last = state.get<text::LastCaption>(widgets::state_id(text::kLastCaption));
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->text, "fünf");
    const float last_baseline = 30 + static_cast<float>(c.lines - 1) * 14 + 1;
    EXPECT_LT(last->rect.top, last_baseline) << "painted on the last line";
    EXPECT_GT(last->rect.bottom, last_baseline);
  }
}

TEST_F(TextPaint, SentenceFieldsAndTheTooltipOfACutText) {
  fonts::TextShaper shaper(fonts::Family::tahoma, 12);
  if (!shaper.usable()) GTEST_SKIP() << "no UI font installed";
  text::TextPainter tp(shaper);
  const text::SentenceField fields[] = {{"kb", 60, 20}};
  const text::LineSlot slots[] = {{false, 10, 40, 100, 26, 4, 40}};
  const std::string short_tpl = "Limit {kb} KB/s";
  std::vector<text::PlacedField> placed;
  EXPECT_FALSE(tooltip_after(15, 36, [&](const Painter& p) {
    placed = paint::sentence(p, tp, short_tpl, {}, fields, slots);
  })) << "an uncut text offers no tooltip";
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_GE(placed[0].left, 100);
  EXPECT_EQ(placed[0].top, 26);
  EXPECT_EQ(placed[0].bottom - placed[0].top, 20);

  // The trailing text runs past the window's right edge (400 - 6): it is cut and its whole text
  // shows while the pointer rests on it.
  const std::string long_tpl = "Limit {kb} " + std::string(80, 'w');
  float tail_x = 0;
  EXPECT_TRUE(tooltip_after(380, 36, [&](const Painter& p) {
    placed = paint::sentence(p, tp, long_tpl, {}, fields, slots);
    tail_x = placed[0].right;
  }));
  EXPECT_LT(tail_x, 380);
}

// The audit names the UI language of each line it writes. The audit is decided at its first use in
// the process, so this test runs in a process of its own (as ctest runs each test).
TEST_F(TextPaint, FitAuditLinesCarryTheUiLanguage) {
  fonts::TextShaper shaper(fonts::Family::tahoma, 12);
  if (!shaper.usable()) GTEST_SKIP() << "no UI font installed";
  const auto dir = fixture::make_temp_folder("ui-fit-language");
  setenv("VORQ_FIT_AUDIT", (dir / "audit.txt").c_str(), 1);
  if (!text::fit_audit().on()) GTEST_SKIP() << "the audit was already decided in this process";
  text::set_audit_language("pt-br");
  text::TextPainter tp(shaper);
  tooltip_after(0, 0, [&](const Painter& p) { tp.paint(p.list, 380, 40, "Texto longo demais", {}); });
  text::set_audit_language("");
  const std::string audit = fixture::read_text_file(dir / "audit.txt");
  EXPECT_TRUE(audit.starts_with("pt-br\t380..")) << audit;
  unsetenv("VORQ_FIT_AUDIT");
  std::filesystem::remove_all(dir);
}


// A notice or a text area in a right-to-left UI: a Hebrew paragraph's wrapped lines all end at the
// block's right edge (the second line was left at the left edge), an English one starts at the left.
TEST_F(TextPaint, WrappedLinesOfARightToLeftParagraphEndAtTheRight) {
  fonts::TextShaper shaper(fonts::Family::tahoma, 12);
  if (!shaper.usable()) GTEST_SKIP() << "no UI font installed";
  static int page = 0;  // any texture will do: the test reads where the glyphs' quads go
  text::GlyphAtlas atlas({[](int, int, const unsigned char*) -> void* { return &page; },
                          [](void*, int, int, int, int, const unsigned char*) {}, [](void*) {}});
  text::TextPainter tp(shaper, &atlas);
  struct Case {
    const char* text;
    bool from_right;
  };
  const Case cases[] = {
      {"\xd7\x94\xd7\xa9\xd7\x99\xd7\x9c\xd7\x95\xd7\x91 \xd7\xa2\xd7\x9d \xd7\x94\xd7\x93\xd7\xa4\xd7\x93\xd7\xa4\xd7\x9f "
       "\xd7\x90\xd7\x99\xd7\xa0\xd7\x95 \xd7\x9e\xd7\x95\xd7\x92\xd7\x93\xd7\xa8 \xd7\x91\xd7\x9e\xd7\x97\xd7\xa9\xd7\x91 "
       "\xd7\x94\xd7\x96\xd7\x94 \xd7\x90\xd7\x9c Zaro Download.",
       true},
      {"Browser integration isn't set up on this computer, so no browser can reach it yet.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::map<int, std::pair<float, float>> lines;  // top -> painted left, right
    std::size_t count = 0;
    tooltip_after(0, 0, [&](const Painter& p) {
      widgets::MirrorScope span(0, 400, true);
      const int from = p.list->VtxBuffer.Size;
      count = winui::paint_wrapped_lines(p, tp, 20, 40, c.text, palette::Colour::rgb(0, 0, 0), 180, 14);
      lines.clear();
      for (int i = from; i + 3 < p.list->VtxBuffer.Size; i += 4) {  // a quad a glyph
        const ImVec2 a = p.list->VtxBuffer[i].pos, b = p.list->VtxBuffer[i + 2].pos;
        const int line = static_cast<int>(std::lround(((a.y + b.y) / 2 - 36) / 14));
        auto [it, fresh] = lines.try_emplace(line, a.x, b.x);
        it->second = {std::min(it->second.first, a.x), std::max(it->second.second, b.x)};
      }
    });
    ASSERT_GE(count, 2u);
    ASSERT_EQ(lines.size(), count) << "a glyph on each line";
    // The block is mirrored to 220..380.
    for (const auto& [line, edges] : lines) {
      SCOPED_TRACE(line);
      if (c.from_right) {
        EXPECT_NEAR(edges.second, 380, 4);
      } else {
        EXPECT_NEAR(edges.first, 220, 4);
      }
    }
  }
}

}  // namespace
