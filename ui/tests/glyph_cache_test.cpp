// The one glyph cache and the window's glyph atlas: every script's glyphs are painted as quads of
// cached glyph images, and many distinct texts keep both within their bounds.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/utf8.h"
#include "ui/fonts/glyph_cache.h"
#include "ui/fonts/text_shaper.h"
#include "ui/tests/toolkit_context.h"
#include "ui/text/glyph_atlas.h"
#include "ui/text/text_painter.h"
#include "ui/theme/apply_theme.h"

namespace {

using fonts::GlyphCache;
using fonts::GlyphImage;
using fonts::GlyphKey;

GlyphImage blank(int bytes) {
  GlyphImage g;
  g.width = bytes;
  g.height = 1;
  g.alpha.assign(static_cast<std::size_t>(bytes), 1);
  return g;
}

TEST(GlyphCache, DropsTheLeastRecentlyUsedWithinItsBytes) {
  GlyphCache probe(1 << 20);
  (void)probe.get({1, 1, 1}, [] { return blank(100); });
  const std::size_t cost = probe.bytes();  // one entry of 100 pixels with its bookkeeping

  GlyphCache cache(3 * cost);
  const GlyphKey a{1, 768, 10}, b{1, 768, 11}, c{2, 768, 10}, d{1, 832, 10};
  for (const GlyphKey& k : {a, b, c}) (void)cache.get(k, [] { return blank(100); });
  (void)cache.get(a, [] { return blank(100); });  // a is used again: b is now the oldest
  (void)cache.get(d, [] { return blank(100); });
  EXPECT_TRUE(cache.contains(a));
  EXPECT_FALSE(cache.contains(b));
  EXPECT_TRUE(cache.contains(c));
  EXPECT_TRUE(cache.contains(d));
  EXPECT_EQ(cache.rasterised(), 4u) << "a hit rasterises nothing";
  EXPECT_LE(cache.bytes(), cache.budget());

  // A glyph larger than the whole budget is still handed out, alone.
  const GlyphImage& big = cache.get({3, 768, 1}, [] { return blank(10000); });
  EXPECT_EQ(big.alpha.size(), 10000u);
  EXPECT_EQ(cache.size(), 1u);
}

// Textures as numbered pages; every upload is kept to be read back.
struct FakeTextures {
  struct Upload {
    int x, y, width, height;
    std::vector<unsigned char> rgba;
  };
  std::uintptr_t next = 0x1000;
  std::set<void*> alive;
  std::map<std::tuple<void*, int, int>, Upload> uploads;
  int created = 0;

  text::TextureCalls calls() {
    return {[this](int, int, const unsigned char*) {
              ++created;
              void* t = reinterpret_cast<void*>(next += 0x10);
              alive.insert(t);
              return t;
            },
            [this](void* t, int x, int y, int w, int h, const unsigned char* rgba) {
              EXPECT_TRUE(alive.contains(t)) << "an upload into a dropped texture";
              uploads[{t, x, y}] = Upload{x, y, w, h, std::vector<unsigned char>(rgba, rgba + 4 * w * h)};
            },
            [this](void* t) { EXPECT_EQ(alive.erase(t), 1u) << "a texture dropped twice"; }};
  }
};

// Painting before the window can make textures (a context without a window) leaves nothing behind
// that would keep the glyph blank once textures can be made.
TEST(GlyphAtlas, NothingIsRememberedWithoutATexture) {
  FakeTextures textures;
  bool window = false;
  text::TextureCalls calls = textures.calls();
  text::GlyphAtlas atlas({[&](int w, int h, const unsigned char* rgba) { return window ? calls.create(w, h, rgba) : nullptr; },
                          calls.update, calls.destroy});
  const GlyphImage ink = blank(6);
  const auto image = [&]() -> const GlyphImage& { return ink; };
  EXPECT_EQ(atlas.glyph({1, 768, 5}, false, image).texture, nullptr);
  EXPECT_EQ(atlas.pages(), 0u);
  atlas.upload();
  window = true;
  EXPECT_NE(atlas.glyph({1, 768, 5}, false, image).texture, nullptr);
  EXPECT_EQ(atlas.pages(), 1u);
}

struct Quad {
  void* texture;
  ImVec2 p0, p1, uv0, uv1;
};

class GlyphPaint : public zdtest::ToolkitContextTest {
 protected:
  // One frame running `body` on a window's draw list; the quads it added, then the atlas uploads as
  // the window does before drawing.
  template <typename Body>
  std::vector<Quad> frame(text::GlyphAtlas& atlas, Body body) {
    ImGui::GetIO().DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(800, 600));
    ImGui::Begin("glyphs", nullptr, ImGuiWindowFlags_NoDecoration);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const int from = list->VtxBuffer.Size;
    body(list);
    std::vector<Quad> quads;
    for (int i = from; i + 3 < list->VtxBuffer.Size; i += 4) {
      const ImDrawVert& a = list->VtxBuffer[i];
      const ImDrawVert& c = list->VtxBuffer[i + 2];
      quads.push_back({nullptr, a.pos, c.pos, a.uv, c.uv});
    }
    // Each quad's texture from the draw commands that hold its indices (6 a quad).
    std::size_t q = 0;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      for (unsigned n = 0; n < cmd.ElemCount; n += 6) {
        const unsigned first = list->IdxBuffer[static_cast<int>(cmd.IdxOffset + n)];
        if (first >= static_cast<unsigned>(from) && q < quads.size()) quads[q++].texture = cmd.TextureId;
      }
    }
    ImGui::End();
    ImGui::EndFrame();
    atlas.upload();
    return quads;
  }
};

TEST_F(GlyphPaint, EveryScriptIsDrawnFromCachedGlyphs) {
  fonts::TextShaper shaper(fonts::Family::tahoma, 12);
  if (!shaper.usable()) GTEST_SKIP() << "no UI font installed";
  const std::uint32_t main_face = fonts::face_number(shaper.face_files().front());
  struct Case {
    const char* text;
    bool rtl;
    int fallback;  // 1: drawn (partly) from a fallback face, 0: all from the main face, -1: as the face allows
  };
  const Case cases[] = {
      {"Downloads", false, 0},
      {"Загрузки", false, 0},
      {"הורדות", true, -1},
      {"التنزيلات", true, -1},
      {"下载完成", false, 1},
      {"ab العربية 下载", false, 1},
  };
  const bool heavy = theme::heavy_text_coverage(ImGui::GetCurrentContext());
  const palette::Colour ink = palette::Colour::hex(0x202020);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakeTextures textures;
    text::GlyphAtlas atlas(textures.calls(), 256, 2);
    text::TextPainter painter(shaper, &atlas);
    const fonts::LineLayout layout = shaper.line(c.text, c.rtl);
    ASSERT_FALSE(layout.glyphs.empty());
    bool any_fallback = false;
    for (const fonts::LineGlyph& g : layout.glyphs) {
      EXPECT_NE(g.key.glyph, 0u) << "a glyph the faces lack";
      EXPECT_EQ(g.key.size, 12u * 64);
      any_fallback |= g.key.face != main_face;
    }
    if (c.fallback >= 0) {
      EXPECT_EQ(any_fallback, c.fallback == 1);
    }

    text::Rect painted;
    const auto quads = frame(atlas, [&](ImDrawList* list) { painted = painter.paint(list, 40, 30, c.text, ink, c.rtl); });
    EXPECT_FLOAT_EQ(painted.right - painted.left, static_cast<float>(layout.width)) << "measured as drawn";
    EXPECT_FLOAT_EQ(layout.advance, shaper.width(c.text));

    // One quad per inked glyph, in order, each showing exactly the cached image.
    std::size_t q = 0;
    for (const fonts::LineGlyph& g : layout.glyphs) {
      ASSERT_TRUE(fonts::glyph_cache().contains(g.key));
      const GlyphImage& image = shaper.glyph_image(g.key);
      if (image.width == 0 || image.height == 0) continue;
      ASSERT_LT(q, quads.size());
      const Quad& quad = quads[q++];
      EXPECT_FLOAT_EQ(quad.p0.x, painted.left + static_cast<float>(g.x + image.left));
      EXPECT_FLOAT_EQ(quad.p0.y, painted.top + static_cast<float>(g.y - image.top));
      EXPECT_FLOAT_EQ(quad.p1.x - quad.p0.x, static_cast<float>(image.width));
      EXPECT_GE(quad.p0.x, painted.left);
      EXPECT_LE(quad.p1.x, painted.right);
      EXPECT_GE(quad.p0.y, painted.top);
      EXPECT_LE(quad.p1.y, painted.bottom);
      const int x = static_cast<int>(std::lround(quad.uv0.x * 256)) - 1;
      const int y = static_cast<int>(std::lround(quad.uv0.y * 256)) - 1;
      const auto up = textures.uploads.find({quad.texture, x, y});
      ASSERT_NE(up, textures.uploads.end()) << "the quad shows no uploaded glyph";
      ASSERT_EQ(up->second.width, image.width + 2);
      for (int row = 0; row < image.height; ++row) {
        for (int col = 0; col < image.width; ++col) {
          const std::size_t at = (static_cast<std::size_t>(row + 1) * static_cast<std::size_t>(up->second.width) +
                                  static_cast<std::size_t>(col + 1)) * 4 + 3;
          ASSERT_EQ(up->second.rgba[at],
                    theme::text_alpha(image.alpha[static_cast<std::size_t>(row * image.width + col)], heavy));
        }
      }
    }
    EXPECT_EQ(q, quads.size());

    // Painting it again rasterises and uploads nothing: the same quads from the same places.
    const std::uint64_t rasterised = fonts::glyph_cache().rasterised();
    const std::size_t uploads = textures.uploads.size();
    const auto again = frame(atlas, [&](ImDrawList* list) { painter.paint(list, 40, 30, c.text, ink, c.rtl); });
    EXPECT_EQ(fonts::glyph_cache().rasterised(), rasterised);
    EXPECT_EQ(textures.uploads.size(), uploads);
    ASSERT_EQ(again.size(), quads.size());
    for (std::size_t i = 0; i < quads.size(); ++i) {
      EXPECT_EQ(again[i].texture, quads[i].texture);
      EXPECT_EQ(again[i].uv0.x, quads[i].uv0.x);
    }
  }
}

// Distinct texts of ever new CJK characters, a frame each: the cache stays within its bytes, the
// atlas reuses its pages (the one drawn from longest ago) without making textures anew, and what a
// frame draws always sits in a live page. Only a frame that draws from every page gets more, and
// they go once frames no longer draw from them.
TEST_F(GlyphPaint, ManyDistinctTextsStayWithinTheBounds) {
  fonts::TextShaper shaper(fonts::Family::tahoma, 16);
  if (!shaper.usable()) GTEST_SKIP() << "no UI font installed";
  GlyphCache cache(64 << 10);
  FakeTextures textures;
  text::GlyphAtlas atlas(textures.calls(), 128, 2);
  char32_t next = 0x4E00;
  // One frame's glyphs: `count` new ideographs and the frame's number.
  const auto frame_of = [&](int number, int count) {
    std::string line = std::to_string(number) + " ";
    for (int i = 0; i < count; ++i) utf8::append(line, next++);
    const fonts::LineLayout layout = shaper.line(line);
    std::vector<const text::AtlasGlyph*> placed;
    std::set<std::uint32_t> inked;  // the frame's distinct glyphs
    for (const fonts::LineGlyph& g : layout.glyphs) {
      const text::AtlasGlyph& a =
          atlas.glyph(g.key, false, [&]() -> const GlyphImage& { return shaper.glyph_image(g.key, cache); });
      EXPECT_LE(cache.bytes(), cache.budget());
      if (a.width == 0) continue;  // the blank space
      placed.push_back(&a);
      inked.insert(g.key.glyph);
    }
    for (const text::AtlasGlyph* a : placed) {
      EXPECT_NE(a->texture, nullptr);
      EXPECT_TRUE(textures.alive.contains(a->texture)) << "a glyph of this frame in a dropped page";
    }
    std::set<std::tuple<void*, float, float>> spots;
    std::set<void*> pages;
    for (const text::AtlasGlyph* a : placed) {
      spots.insert({a->texture, a->u0, a->v0});
      pages.insert(a->texture);
    }
    EXPECT_EQ(spots.size(), inked.size()) << "two glyphs of one frame share a place";
    atlas.upload();
    return pages.size();
  };
  std::size_t most = 0;
  for (int number = 0; number < 300; ++number) {
    frame_of(number, 12);
    most = std::max(most, atlas.pages());
  }
  EXPECT_GT(cache.rasterised(), cache.size()) << "old glyphs were dropped";
  EXPECT_LT(cache.size(), 300u * 12);
  EXPECT_LE(most, 3u) << "one extra page at most, for frames that drew from every page";
  EXPECT_LE(textures.created, 10) << "pages are reused, not made anew for each frame";

  EXPECT_GT(frame_of(300, 150), 2u) << "more than two pages' worth in one frame";
  EXPECT_GT(atlas.pages(), 2u);
  for (int number = 301; number < 400 && atlas.pages() > 2; ++number) frame_of(number, 0);
  EXPECT_EQ(atlas.pages(), 2u);
  EXPECT_EQ(textures.alive.size(), 2u) << "the extra pages are dropped";
}

}  // namespace

namespace {

// Every glyph of the text rasterised into `cache`; the faces (their numbers) they came from.
std::set<std::uint32_t> paint_into(const fonts::TextShaper& shaper, std::string_view text, GlyphCache& cache) {
  std::set<std::uint32_t> faces;
  for (const fonts::LineGlyph& g : shaper.line(text).glyphs) {
    (void)shaper.glyph_image(g.key, cache);
    faces.insert(g.key.face);
  }
  return faces;
}

}  // namespace

// A language no longer shown lets go of its script's faces: once they are dropped the shapers keep
// only their own faces, the cache none of the other faces' glyphs, and a text that needs such a
// face again opens it anew and draws as before.
TEST(GlyphCache, TheFacesOfALanguageNoLongerShownGoWithTheirGlyphs) {
  GlyphCache cache(8 << 20);
  const fonts::TextShaper ui(fonts::Family::ui, 16.0f);
  const fonts::TextShaper bold(fonts::Family::tahoma_bold, 16.0f);
  ASSERT_TRUE(ui.usable());
  const std::uint32_t own = fonts::face_number(ui.face_files().front());
  const std::set<std::uint32_t> latin = paint_into(ui, "Downloads", cache);
  ASSERT_EQ(latin, std::set<std::uint32_t>{own});
  std::set<std::uint32_t> others;
  for (const char* text : {"日本語のダウンロード", "العربية", "हिन्दी"}) {
    for (const fonts::TextShaper* s : {&ui, &bold}) {
      for (std::uint32_t face : paint_into(*s, text, cache))
        if (face != own && face != fonts::face_number(bold.face_files().front())) others.insert(face);
    }
  }
  ASSERT_FALSE(others.empty()) << "no fallback face drew the other scripts";
  ASSERT_GT(ui.face_files().size(), 1u);
  const std::size_t glyphs = cache.size();

  fonts::drop_fallback_faces(cache);
  EXPECT_EQ(ui.face_files().size(), 1u);
  EXPECT_EQ(bold.face_files().size(), 1u);
  EXPECT_LT(cache.size(), glyphs);
  for (const char* text : {"日本語のダウンロード", "العربية", "हिन्दी"}) {
    for (const fonts::LineGlyph& g : ui.line(text).glyphs) {
      if (g.key.face == own) continue;
      EXPECT_FALSE(cache.contains(g.key)) << text << ": face " << g.key.face << " glyph " << g.key.glyph;
    }
  }
  fonts::drop_fallback_faces(cache);  // the faces just opened to look go again
  // The main face's glyphs stay: English needs them.
  const std::uint64_t rasterised = cache.rasterised();
  (void)paint_into(ui, "Downloads", cache);
  EXPECT_EQ(cache.rasterised(), rasterised);

  const fonts::LineLayout again = ui.line("日本語のダウンロード");
  EXPECT_GT(ui.face_files().size(), 1u);
  EXPECT_TRUE(std::any_of(again.glyphs.begin(), again.glyphs.end(), [&](const fonts::LineGlyph& g) {
    return g.key.face != own && !ui.glyph_image(g.key, cache).alpha.empty();
  }));
}
