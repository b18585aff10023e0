// A line of mixed scripts painted in a real window (a private Xvfb, both renderers) from the glyph
// atlas while each frame also paints a thousand new glyphs, so the atlas starts over every frame.
// The window's picture is kept as an artefact; each script's stretch of the line must hold ink.
#include <gtest/gtest.h>
#include <imgui.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fmt/format.h>
#include <functional>
#include <thread>

#include "core/utf8.h"
#include "testing/child_process.h"
#include "testing/temp_folder.h"
#include "testing/xvfb.h"
#include "testing/font_frame.h"
#include "ui/tests/main_window_test.h"
#include "ui/fonts/text_shaper.h"
#include "ui/renderer/start_loop.h"
#include "ui/text/text_painter.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"

namespace {

using namespace renderer;

constexpr std::string_view kMixed = "Save Сохранить שמור 保存 حفظ";

struct Band {
  const char* script;
  char32_t from, to;  // the script's characters
  float left = 1e9f, right = -1e9f;  // where its glyphs went on the screen
};

// Paints the mixed line in red and, each frame, a thousand new CJK characters in grey: more
// glyphs than the atlas's pages hold. At frame 4 it records where the line and each script's
// glyphs went.
class MixedLine {
 public:
  MixedLine(std::vector<Band>& bands, text::Rect& line) : bands_(bands), line_(line), shaper_(fonts::Family::tahoma, 24) {}
  void draw(int frame) {
    if (!painter_) painter_ = std::make_unique<text::TextPainter>(shaper_);
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    for (int row = 0; row < 100; ++row) {
      std::string churn;
      for (int i = 0; i < 10; ++i) utf8::append(churn, static_cast<char32_t>(0x4E00 + ((frame - 1) * 1000 + row * 10 + i) % 20000));
      painter_->paint(list, 20 + static_cast<float>(row % 4) * 260, 110 + static_cast<float>(row / 4) * 30, churn,
                      palette::Colour::hex(0x808080));
    }
    const text::Rect r = painter_->paint(list, 20, 40, kMixed, palette::Colour::hex(0xff0000));
    if (frame != 4) return;
    line_ = r;
    for (const text::PlacedGlyph& g : shaper_.layout(kMixed, false)) {
      for (Band& b : bands_) {
        if (g.character < b.from || g.character > b.to) continue;
        b.left = std::min(b.left, r.left + 1 + g.x);
        b.right = std::max(b.right, r.left + 1 + g.x + g.advance);
      }
    }
  }

 private:
  std::vector<Band>& bands_;
  text::Rect& line_;
  fonts::TextShaper shaper_;
  std::unique_ptr<text::TextPainter> painter_;
};

class GlyphWindow : public zdtest::MainWindowTest<::testing::TestWithParam<RendererCode>> {
 protected:
  GlyphWindow() : MainWindowTest("ui-glyph-window") {}
};

TEST_P(GlyphWindow, MixedScriptsLineFromTheAtlas) {
  if (!fonts::TextShaper(fonts::Family::tahoma, 24).usable()) GTEST_SKIP() << "no UI font installed";
  const RendererCode code = GetParam();
  const auto shot = fresh_artefact(fmt::format("glyphs-mixed-{}.png", renderer_file_name(code)));
  std::vector<Band> bands{{"Latin", U'A', U'z'},
                          {"Cyrillic", U'\u0400', U'\u04FF'},
                          {"Hebrew", U'\u0590', U'\u05FF'},
                          {"CJK", U'\u4E00', U'\u9FFF'},
                          {"Arabic", U'\u0600', U'\u06FF'}};
  text::Rect line;
  std::vector<int> red;
  auto ran = run_main(code, [&] {
    auto mixed = std::make_shared<MixedLine>(bands, line);
    return std::make_unique<zdtest::ProbeFrame>(
        [mixed](int frame) { mixed->draw(frame); },
        [&] {
          import_window("Zaro Download 0.5.2", shot);
          for (const Band& b : bands) {
            const int left = static_cast<int>(b.left), width = static_cast<int>(b.right - b.left) + 1;
            const std::string count = run_tool(
                {"/usr/bin/convert", shot.string(), "-crop",
                 fmt::format("{}x{}+{}+{}", width, static_cast<int>(line.bottom - line.top), left, static_cast<int>(line.top)),
                 "+repage", "-fx", "r>0.8 && g<0.2 && b<0.2 ? 1 : 0", "-format", "%[fx:mean*w*h]", "info:"});
            red.push_back(std::atoi(count.c_str()));
          }
        },
        4);
  });
  ASSERT_TRUE(ran) << ran.error();
  ASSERT_EQ(red.size(), bands.size());
  for (std::size_t i = 0; i < bands.size(); ++i) {
    EXPECT_LT(bands[i].left, bands[i].right) << bands[i].script << " is on the line";
    EXPECT_GT(red[i], 30) << bands[i].script << ": no ink where its glyphs go";
  }
}

// A dialog window paints text for a few frames and closes: its atlas goes with it, the main
// window's stays.
class GlyphDialog : public fixture::FontFrame {
 public:
  explicit GlyphDialog(fonts::TextShaper& shaper) : FontFrame(shaper) {}
  void draw() override { painter().paint(ImGui::GetBackgroundDrawList(), 10, 20, "Удалить загрузку? 削除", palette::Colour::hex(0xffffff)); }
};

class OpensGlyphDialog : public fixture::FontFrame {
 public:
  explicit OpensGlyphDialog(std::vector<std::size_t>& atlases) : FontFrame(fonts::Family::tahoma, 12), atlases_(atlases) {}
  void draw() override {
    window::repaint_after(std::chrono::milliseconds(20));  // it counts frames, and an idle window sleeps
    painter().paint(ImGui::GetBackgroundDrawList(), 10, 20, "Downloads", palette::Colour::hex(0xffffff));
    ++frames_;
    if (frames_ == 2) {
      dialog_ = window::open_window(zdtest::dialog_options("Glyph dialog", 320, 200),
                                    std::make_unique<GlyphDialog>(shaper()));
    }
    if (frames_ == 6) {
      atlases_.push_back(text::window_glyph_atlases());
      window::close_window(dialog_);
    }
    if (frames_ == 9) {
      atlases_.push_back(text::window_glyph_atlases());
      window::request_close();
    }
  }

 private:
  std::vector<std::size_t>& atlases_;
  int frames_ = 0;
  std::uint64_t dialog_ = 0;
};

TEST_P(GlyphWindow, DialogAtlasGoesWithItsWindow) {
  if (!fonts::TextShaper(fonts::Family::tahoma, 12).usable()) GTEST_SKIP() << "no UI font installed";
  std::vector<std::size_t> atlases;
  const std::size_t before = text::window_glyph_atlases();  // what toolkit contexts without a window left
  auto ran = run_main(GetParam(), [&] { return std::make_unique<OpensGlyphDialog>(atlases); });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(atlases, (std::vector<std::size_t>{before + 2, before + 1}))
      << "one atlas a window, forgotten when the window closes";
  EXPECT_EQ(text::window_glyph_atlases(), before) << "the main window's goes with it too";
}

INSTANTIATE_TEST_SUITE_P(Renderers, GlyphWindow, ::testing::Values(kOpenGl, kAnyAdapter));

}  // namespace
