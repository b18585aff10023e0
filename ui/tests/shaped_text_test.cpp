// The one text path: what the text rules measure is what the painter draws, in every script; an
// Arabic caption is joined and laid out right to left; right-to-left paragraphs end at their right
// edge; the classic look's label widths; styles and fonts at the zoom factor.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "ui/fonts/font_install.h"
#include "ui/fonts/text_shaper.h"
#include "ui/paint/full_text.h"
#include "ui/paint/text_painters.h"
#include "ui/text/elide.h"
#include "ui/text/classic_width.h"
#include "ui/text/glyph_atlas.h"
#include "ui/text/label_layout.h"
#include "ui/text/style_shapers.h"
#include "ui/text/text_painter.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/toolkit_styles.h"
#include "ui/window/zoom.h"

namespace {

// An atlas whose textures are tokens: what is drawn is seen in the draw list's vertices.
text::TextureCalls token_textures() {
  static int token = 0;
  return {[](int, int, const unsigned char*) -> void* { return &token; }, [](void*, int, int, int, int, const unsigned char*) {},
          [](void*) {}};
}

// A frame of a toolkit context, its draw list and the vertices painted into it.
class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    window::set_zoom_factor(1.0f);
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1000, 600);
    io.IniFilename = nullptr;
    io.DeltaTime = 1.0f / 60;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1000, 600));
    ImGui::Begin("texts", nullptr, ImGuiWindowFlags_NoDecoration);
    list_ = ImGui::GetWindowDrawList();
  }
  void TearDown() override {
    ImGui::End();
    ImGui::EndFrame();
    ImGui::DestroyContext(context_);
    window::set_zoom_factor(1.0f);
  }

  struct Ink {
    float left = std::numeric_limits<float>::max(), right = std::numeric_limits<float>::lowest();
    std::vector<ImVec2> corners;  // the top-left corner of each glyph quad, in drawing order
  };
  // What `paint` adds to the draw list.
  template <typename Paint>
  Ink ink(Paint paint) {
    const int from = list_->VtxBuffer.Size;
    paint(list_);
    Ink out;
    for (int i = from; i < list_->VtxBuffer.Size; ++i) {
      out.left = std::min(out.left, list_->VtxBuffer[i].pos.x);
      out.right = std::max(out.right, list_->VtxBuffer[i].pos.x);
      if ((i - from) % 4 == 0) out.corners.push_back(list_->VtxBuffer[i].pos);
    }
    return out;
  }

  ImGuiContext* context_ = nullptr;
  ImDrawList* list_ = nullptr;
  text::GlyphAtlas atlas_{token_textures()};
};

struct ScriptLine {
  const char* name;
  const char* text;
};

const ScriptLine kLines[] = {
    {"latin", "Downloads"},
    {"hebrew", "קובץ עריכה תצוגה"},
    {"arabic", "ملف تحرير عرض التنزيلات"},
    {"hindi", "फ़ाइल संपादन दृश्य डाउनलोड"},
    {"thai", "ไฟล์ แก้ไข มุมมอง"},
    {"cjk", "文件 编辑 ダウンロード 파일"},
    {"mixed", "Save «קובץ» as ملف 12 — फ़ाइल 文件"},
};

using MeasuredIsDrawn = Frame;

TEST_F(MeasuredIsDrawn, EveryScriptIsCutAndDrawnByOneWidth) {
  const fonts::TextShaper& shaper = text::shaper(fonts::Family::ui, 13);
  if (!shaper.usable()) GTEST_SKIP() << "no UI font installed";
  text::TextPainter painter(shaper, &atlas_);
  for (const ScriptLine& line : kLines) {
    SCOPED_TRACE(line.name);
    for (const fonts::ShapedGlyph& g : shaper.shape(line.text)) {
      EXPECT_NE(g.glyph, 0u) << "a face lacks U+" << std::hex << static_cast<unsigned>(g.character);
    }
    const float width = shaper.width(line.text);
    // The text rules cut by the same width the line is drawn with.
    EXPECT_FALSE(text::label_elided(shaper, 100, line.text, 100 + width).cut);
    EXPECT_TRUE(text::label_elided(shaper, 100, line.text, 100 + width - 1).cut);
    const Ink drawn = ink([&](ImDrawList* list) { painter.paint(list, 100, 50, line.text, palette::kBlack, false, false); });
    ASSERT_FALSE(drawn.corners.empty());
    // The ink spans the measured width up to the outer glyphs' side bearings.
    EXPECT_NEAR(drawn.right - drawn.left, width, 2.0f) << "ink " << drawn.left << ".." << drawn.right;
    EXPECT_NEAR(drawn.left, 100, 2.0f);
  }
}

TEST_F(MeasuredIsDrawn, ArabicCaptionIsJoinedAndRunsRightToLeft) {
  const fonts::TextShaper& shaper = text::shaper(fonts::Family::ui, 13);
  if (!shaper.usable()) GTEST_SKIP() << "no UI font installed";
  const std::string caption = "تحميل";  // five letters that all join
  const auto glyphs = shaper.shape(caption);
  ASSERT_FALSE(glyphs.empty());
  const auto letters = text::characters(caption);
  std::size_t differing = 0;
  for (const std::string_view letter : letters) {
    const auto alone = shaper.shape(letter);
    ASSERT_EQ(alone.size(), 1u);
    const auto in_word = std::find_if(glyphs.begin(), glyphs.end(),
                                      [&](const fonts::ShapedGlyph& g) { return g.character == text::first_char(letter); });
    ASSERT_NE(in_word, glyphs.end());
    if (in_word->glyph != alone[0].glyph) ++differing;
  }
  EXPECT_EQ(differing, letters.size()) << "every letter takes its joined form, none its isolated one";

  // The first letter is drawn rightmost: the line's last quad, right of all others.
  text::TextPainter painter(shaper, &atlas_);
  const Ink drawn = ink([&](ImDrawList* list) { painter.paint(list, 100, 50, caption, palette::kBlack, true, false); });
  ASSERT_EQ(drawn.corners.size(), glyphs.size());
  const auto first = std::find_if(glyphs.begin(), glyphs.end(),
                                  [&](const fonts::ShapedGlyph& g) { return g.character == text::first_char(caption); });
  const std::size_t at = static_cast<std::size_t>(first - glyphs.begin());
  for (std::size_t i = 0; i < drawn.corners.size(); ++i) {
    if (i == at) continue;
    EXPECT_LT(drawn.corners[i].x, drawn.corners[at].x) << "glyph " << i;
  }
}

TEST_F(MeasuredIsDrawn, CutLabelOfARightToLeftUiKeepsItsExtensionAtItsEnd) {
  const fonts::TextShaper& shaper = text::shaper(fonts::Family::ui, 13);
  if (!shaper.usable()) GTEST_SKIP() << "no UI font installed";
  // No spaces: every glyph leaves a quad.
  const std::string name = "שם_קובץ_ארוך_מאוד_שאינו_נכנס_בעמודה.tar.gz";
  const float full = shaper.width(name);
  for (const bool right_to_left : {false, true}) {
    SCOPED_TRACE(right_to_left);
    text::TextPainter painter(shaper, &atlas_);
    painter.set_right_to_left(right_to_left);
    const Ink drawn = ink([&](ImDrawList* list) {
      const paint::Label label = paint::full_text_label(paint::Painter{list, 1}, painter, 100, 50, name,
                                                        palette::kBlack, 100 + full * 0.6f, 1);
      EXPECT_TRUE(label.cut);
    });
    // The line's first letter ("ש") is its rightmost glyph only when laid out from the right; from
    // the left, the extension's letters end the line.
    const auto shaped = shaper.shape(text::middle_elide_to_width(shaper, name, full * 0.6f), right_to_left);
    ASSERT_EQ(shaped.size(), drawn.corners.size());
    std::size_t rightmost = 0;
    for (std::size_t i = 0; i < drawn.corners.size(); ++i) {
      if (drawn.corners[i].x > drawn.corners[rightmost].x) rightmost = i;
    }
    EXPECT_EQ(shaped[rightmost].character == U'ש', right_to_left);
  }
}

TEST_F(MeasuredIsDrawn, RightToLeftParagraphLinesEndAtTheRightEdge) {
  const fonts::TextShaper& shaper = text::shaper(fonts::Family::ui, 13);
  if (!shaper.usable()) GTEST_SKIP() << "no UI font installed";
  text::TextPainter painter(shaper, &atlas_);
  const char* paragraph = "הקובץ הורד בהצלחה אל תיקיית ההורדות שלך, ואפשר לפתוח אותו עכשיו או מאוחר יותר.";
  constexpr float kLeft = 100, kRight = 300, kTop = 50, kLineHeight = 40;
  std::size_t lines = 0;
  const Ink drawn = ink([&](ImDrawList* list) {
    lines = paint::wrapped_text(paint::Painter{list, 1}, painter, kLeft, kTop, paragraph, palette::kBlack, kRight,
                                kLineHeight, "he", true);
  });
  ASSERT_GE(lines, 3u);
  for (std::size_t i = 0; i < lines; ++i) {
    const float band = kTop + kLineHeight * static_cast<float>(i);
    float right = std::numeric_limits<float>::lowest(), left = std::numeric_limits<float>::max();
    for (int v = 0; v < list_->VtxBuffer.Size; ++v) {
      const ImVec2 p = list_->VtxBuffer[v].pos;
      if (p.y < band - kLineHeight / 2 || p.y > band + kLineHeight / 2) continue;
      right = std::max(right, p.x);
      left = std::min(left, p.x);
    }
    SCOPED_TRACE(i);
    EXPECT_NEAR(right, kRight, 2.0f);
    EXPECT_GE(left, kLeft - 2.0f);
  }
  EXPECT_LE(drawn.right, kRight + 2.0f);
}

// The shaper keeps the shapes of recent texts: a text met again, in either direction, after
// thousands of others have turned its memory over and after fallback faces were opened for other
// scripts, has the glyphs a new shaper gives it.
TEST(KeptShapes, ATextShapedAgainHasTheGlyphsOfAFreshShape) {
  const fonts::TextShaper kept(fonts::Family::ui, 13);
  if (!kept.usable()) GTEST_SKIP() << "no UI font installed";
  // Glyph for glyph, each from the same font file (the shapers open their fallbacks in their own order).
  const auto same = [](const fonts::TextShaper& one, const std::vector<fonts::ShapedGlyph>& a,
                       const fonts::TextShaper& other, const std::vector<fonts::ShapedGlyph>& b) {
    const auto files = one.face_files(), other_files = other.face_files();
    return std::ranges::equal(a, b, [&](const fonts::ShapedGlyph& x, const fonts::ShapedGlyph& y) {
      return files.at(static_cast<std::size_t>(x.face)) == other_files.at(static_cast<std::size_t>(y.face)) &&
             x.glyph == y.glyph && x.character == y.character && x.x == y.x && x.y_offset == y.y_offset &&
             x.advance == y.advance && x.cluster == y.cluster && x.right_to_left == y.right_to_left;
    });
  };
  for (const bool rtl : {false, true}) {
    for (const ScriptLine& line : kLines) (void)kept.shape(line.text, rtl);
  }
  for (int i = 0; i < 5000; ++i) (void)kept.width("row " + std::to_string(i));
  for (const bool rtl : {false, true}) {
    for (const ScriptLine& line : kLines) {
      SCOPED_TRACE(std::string(line.name) + (rtl ? " right to left" : ""));
      const fonts::TextShaper fresh(fonts::Family::ui, 13);
      const std::vector<fonts::ShapedGlyph> first = kept.shape(line.text, rtl);
      ASSERT_FALSE(first.empty());
      EXPECT_TRUE(same(kept, first, fresh, fresh.shape(line.text, rtl)));
      EXPECT_TRUE(same(kept, kept.shape(line.text, rtl), kept, first));
      EXPECT_EQ(kept.line(line.text, rtl).glyphs.size(), first.size());
    }
    EXPECT_EQ(kept.width("row 7"), fonts::TextShaper(fonts::Family::ui, 13).width("row 7"));
  }
}

TEST(ClassicWidths, WholePixelsOfTheUiFaceAtTwelveMeasuredOnceAndNotZoomed) {
  window::set_zoom_factor(1.0f);
  const fonts::TextShaper face(fonts::Family::ui, 12);
  if (!face.usable()) GTEST_SKIP() << "no UI font installed";
  const char* labels[] = {"&File", "Downloads", "Загрузки", "التنزيلات", "ダウンロード"};
  // On a thread of its own, whose kept widths start empty: the test thread's are what the tests
  // before this one (or its repeat) measured.
  std::thread([&] {
    for (const char* label : labels) {
      SCOPED_TRACE(label);
      const std::uint64_t before = text::classic_widths_measured();
      const std::uint32_t width = text::classic_text_width(label);
      EXPECT_EQ(width, static_cast<std::uint32_t>(std::lround(face.width(label))));
      EXPECT_GT(width, 0u);
      window::set_zoom_factor(2.0f);
      EXPECT_EQ(text::classic_text_width(label), width) << "a label's width is measured once, unzoomed";
      window::set_zoom_factor(1.0f);
      EXPECT_EQ(text::classic_widths_measured(), before + 1);
      EXPECT_EQ(text::ClassicMeasure().width(label), static_cast<float>(width));
    }
  }).join();
}

TEST(ZoomedText, StylesScaleFromTheThemeAndNeverCompound) {
  window::set_zoom_factor(1.0f);
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::SetCurrentContext(context);
  theme::apply_theme(context);
  const ImGuiStyle themed = ImGui::GetStyle();
  for (const float zoom : {2.0f, 1.5f, 2.0f, 1.0f}) {
    SCOPED_TRACE(zoom);
    window::set_zoom_factor(zoom);
    theme::follow_zoom(context);
    theme::follow_zoom(context);  // a second look at the same zoom changes nothing
    const ImGuiStyle& now = ImGui::GetStyle();
    EXPECT_EQ(now.FramePadding.x, std::floor(themed.FramePadding.x * zoom));
    EXPECT_EQ(now.ItemSpacing.y, std::floor(themed.ItemSpacing.y * zoom));
    EXPECT_EQ(now.ScrollbarSize, std::floor(themed.ScrollbarSize * zoom));
    // Colours are the theme's whatever the zoom.
    EXPECT_EQ(now.Colors[ImGuiCol_WindowBg].x, themed.Colors[ImGuiCol_WindowBg].x);
  }
  theme::forget_toolkit_styles(context);
  theme::forget_visuals(context);
  ImGui::DestroyContext(context);
  window::set_zoom_factor(1.0f);
}

TEST(ZoomedText, FontsAndShapersAreSizedByTheZoom) {
  window::set_zoom_factor(1.0f);
  fonts::install_fonts("en", false, 13, 14);
  ASSERT_NE(fonts::family_font(fonts::Family::ui), nullptr);
  const float label_at_1 = text::shaper(fonts::Family::ui, 13).width("Downloads");
  EXPECT_EQ(fonts::family_font(fonts::Family::ui)->FontSize, 13.0f);
  window::set_zoom_factor(2.0f);
  EXPECT_TRUE(fonts::apply_pending_fonts()) << "the next frame builds the set at the new zoom";
  EXPECT_EQ(fonts::family_font(fonts::Family::ui)->FontSize, 26.0f);
  EXPECT_EQ(fonts::family_font(fonts::Family::arial_bold)->FontSize, 28.0f);
  EXPECT_NEAR(text::shaper(fonts::Family::ui, 13).width("Downloads"), 2 * label_at_1, 1.0f);
  EXPECT_FALSE(fonts::apply_pending_fonts()) << "once at a zoom";
  window::set_zoom_factor(1.0f);
  EXPECT_TRUE(fonts::apply_pending_fonts());
  EXPECT_EQ(fonts::family_font(fonts::Family::ui)->FontSize, 13.0f);
}

TEST(ZoomedText, AHeavySetIsBuiltAsideWhileTheCurrentOneServes) {
  window::set_zoom_factor(1.0f);
  struct Case {
    const char* code;
    bool all;
    char32_t probe;
  };
  fonts::set_all_languages_texts({"Deutsch", "日本語", "한국어"});
  for (const Case c : {Case{"ja", false, U'フ'}, Case{"ko", false, U'한'}, Case{"de", true, U'한'}}) {
    SCOPED_TRACE(c.code);
    fonts::install_fonts("en", false, 13, 14);
    const std::uint64_t english = fonts::atlas_generation();
    ASSERT_EQ(fonts::family_font(fonts::Family::ui)->FindGlyphNoFallback(static_cast<ImWchar>(c.probe)), nullptr);
    ASSERT_TRUE(fonts::install_fonts(c.code, c.all, 13, 14));
    ASSERT_TRUE(fonts::fonts_building()) << "the set is built on another thread";
    EXPECT_EQ(fonts::atlas_generation(), english) << "the English set still serves";
    // Frames go on meanwhile: each looks for the finished set and does not wait for it.
    int frames_while_building = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fonts::fonts_building() && std::chrono::steady_clock::now() < deadline) {
      fonts::apply_pending_fonts();
      ++frames_while_building;
      if (fonts::fonts_building()) {
        EXPECT_EQ(fonts::family_font(fonts::Family::ui)->FindGlyphNoFallback(static_cast<ImWchar>(c.probe)), nullptr);
      }
    }
    ASSERT_FALSE(fonts::fonts_building());
    EXPECT_GT(frames_while_building, 1);
    EXPECT_GT(fonts::atlas_generation(), english);
    EXPECT_NE(fonts::family_font(fonts::Family::ui)->FindGlyphNoFallback(static_cast<ImWchar>(c.probe)), nullptr);
  }
}

}  // namespace

// A face drawn from its bitmap strikes is spaced by the strikes' whole-pixel advances: the
// outline's wider advances left a gap after each "m" ("Resu me", "Com pleted").
TEST(BitmapStrikes, GlyphsAdvanceByTheStrikesWholePixels) {
  for (const float pixels : {10.0f, 11.0f, 12.0f, 13.0f}) {
    const fonts::TextShaper face(fonts::Family::tahoma, pixels);
    if (!face.usable()) GTEST_SKIP() << "no dialog font installed";
    // One letter at a time: pairs may kern by fractions.
    for (const char letter : std::string_view("Resum Cpltd")) {
      SCOPED_TRACE(fmt::format("{} at {}", letter, pixels));
      const std::vector<fonts::ShapedGlyph> shaped = face.shape(std::string(1, letter));
      ASSERT_EQ(shaped.size(), 1u);
      EXPECT_EQ(shaped[0].advance, std::round(shaped[0].advance));
    }
  }
}
