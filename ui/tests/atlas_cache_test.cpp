// The font atlas kept in the user's cache: a start that reads it draws exactly what a build draws
// (every glyph's metrics and texture place, the texture's every pixel), a file that is damaged,
// cut short or made for another font file is built again and written whole, and writers at the
// same time never leave part of a file.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_freetype.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "testing/scoped_env.h"
#include "testing/temp_folder.h"
#include "ui/fonts/font_install.h"
#include "ui/fonts/internal/atlas_build.h"
#include "ui/fonts/internal/atlas_file.h"

// Named: the tests are compiled in batches, and the helpers' names are common ones.
namespace atlas_cache_test {

namespace fs = std::filesystem;
using fonts::internal::AtlasInput;
using fonts::internal::AtlasSource;

// What the windows draw from an atlas: each font's metrics and glyphs as text, and the texture as
// the renderer takes it.
struct Drawn {
  std::vector<std::string> fonts;
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

std::string describe(const ImFont& f) {
  std::string out;
  char line[256];
  std::snprintf(line, sizeof line, "size %a scale %a ascent %a descent %a fallback U+%04X %a ellipsis U+%04X dot U+%04X\n",
                f.FontSize, f.Scale, f.Ascent, f.Descent, f.FallbackGlyph ? f.FallbackGlyph->Codepoint : 0u,
                f.FallbackAdvanceX, static_cast<unsigned>(f.EllipsisChar), static_cast<unsigned>(f.DotChar));
  out += line;
  for (const ImFontGlyph& g : f.Glyphs) {
    std::snprintf(line, sizeof line, "U+%04X %d%d %a  %a %a %a %a  %a %a %a %a\n", g.Codepoint, g.Visible, g.Colored,
                  g.AdvanceX, g.X0, g.Y0, g.X1, g.Y1, g.U0, g.V0, g.U1, g.V1);
    out += line;
  }
  for (int c = 0; c < f.IndexLookup.Size; ++c) {
    const ImFontGlyph* g = f.FindGlyphNoFallback(static_cast<ImWchar>(c));
    std::snprintf(line, sizeof line, "%d:%a:%u ", c, f.GetCharAdvance(static_cast<ImWchar>(c)), g ? g->Codepoint : 0xFFFFFFFFu);
    out += line;
  }
  return out;
}

Drawn drawn(ImFontAtlas& atlas) {
  Drawn out;
  for (const ImFont* f : atlas.Fonts) out.fonts.push_back(describe(*f));
  unsigned char* pixels = nullptr;
  atlas.GetTexDataAsRGBA32(&pixels, &out.width, &out.height);
  out.rgba.assign(pixels, pixels + static_cast<std::size_t>(out.width) * out.height * 4);
  char uv[128];
  std::snprintf(uv, sizeof uv, "white %a %a scale %a %a lines %a", atlas.TexUvWhitePixel.x, atlas.TexUvWhitePixel.y,
                atlas.TexUvScale.x, atlas.TexUvScale.y, atlas.TexUvLines[1].x);
  out.fonts.push_back(uv);
  return out;
}

void expect_same(const Drawn& got, const Drawn& want, const std::string& what) {
  ASSERT_EQ(got.fonts.size(), want.fonts.size()) << what;
  for (std::size_t i = 0; i < want.fonts.size(); ++i) {
    if (got.fonts[i] == want.fonts[i]) continue;
    // The first line that differs, not the whole table.
    const auto [g, w] = std::mismatch(got.fonts[i].begin(), got.fonts[i].end(), want.fonts[i].begin(), want.fonts[i].end());
    const auto line = [](const std::string& text, std::string::const_iterator at) {
      const std::size_t p = static_cast<std::size_t>(at - text.begin());
      const std::size_t from = text.rfind('\n', p == 0 ? 0 : p - 1);
      return text.substr(from == std::string::npos ? 0 : from + 1, 120);
    };
    ADD_FAILURE() << what << ", font " << i << ": " << line(got.fonts[i], g) << "\n  instead of " << line(want.fonts[i], w);
  }
  EXPECT_EQ(got.width, want.width) << what;
  EXPECT_EQ(got.height, want.height) << what;
  EXPECT_TRUE(got.rgba == want.rgba) << what << ": the textures differ";
}

class AtlasCache : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto ui = fonts::family_file(fonts::Family::ui);
    const auto bold = fonts::family_file(fonts::Family::arial_bold);
    ASSERT_TRUE(ui && bold);
    ui_file_ = folder_.path() / "ui.ttf";
    bold_file_ = folder_.path() / "bold.ttf";
    fs::copy_file(*ui, ui_file_);
    fs::copy_file(*bold, bold_file_);
  }

  // Two fonts of their own, one with a face merged into it for the arrows.
  std::vector<AtlasInput> inputs() const {
    static const ImWchar latin[] = {0x0020, 0x024F, 0x2190, 0x21FF, 0};
    static const ImWchar arrows[] = {0x2190, 0x21FF, 0};
    return {{{ui_file_, 0}, 17.5f, false, latin}, {{bold_file_, 0}, 17.5f, true, arrows}, {{bold_file_, 0}, 19, false, latin}};
  }

  AtlasSource build(ImFontAtlas& atlas, const fs::path& cache) const {
    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    return fonts::internal::build_atlas(atlas, inputs(), cache);
  }

  Drawn fresh() const {
    ImFontAtlas atlas;
    EXPECT_EQ(build(atlas, {}), AtlasSource::built);
    return drawn(atlas);
  }

  std::vector<fs::path> files() const {
    std::vector<fs::path> out;
    if (fs::exists(cache_)) {
      for (const auto& e : fs::directory_iterator(cache_)) out.push_back(e.path());
    }
    return out;
  }

  fixture::TempFolder folder_{"atlas-cache"};
  fs::path cache_ = folder_.path() / "cache";
  fs::path ui_file_, bold_file_;
};

TEST_F(AtlasCache, ReadAtlasDrawsWhatABuildDraws) {
  const Drawn want = fresh();
  ImFontAtlas first;
  ASSERT_EQ(build(first, cache_), AtlasSource::built);
  expect_same(drawn(first), want, "the build that writes the file");
  ASSERT_EQ(files().size(), 1u);

  ImFontAtlas second;
  ASSERT_EQ(build(second, cache_), AtlasSource::loaded);
  ASSERT_EQ(second.Fonts.Size, 2);
  for (const ImFont* f : second.Fonts) EXPECT_EQ(f->ContainerAtlas, &second);
  expect_same(drawn(second), want, "the atlas read");
  EXPECT_EQ(files().size(), 1u);

  // A font at another size is another atlas, in a file of its own.
  ImFontAtlas other;
  other.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  std::vector<AtlasInput> bigger = inputs();
  bigger[0].size = 18;
  EXPECT_EQ(fonts::internal::build_atlas(other, bigger, cache_), AtlasSource::built);
  EXPECT_EQ(files().size(), 2u);
}

struct Damage {
  const char* name;
  std::function<void(const fs::path& file)> apply;
};

// Changes the byte at `at` (from the file's end when negative).
void flip_byte(const fs::path& file, std::streamoff at) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  const auto way = at < 0 ? std::ios::end : std::ios::beg;
  f.seekg(at, way);
  const char c = static_cast<char>(f.get() ^ 0x10);
  f.seekp(at, way);
  f.put(c);
}

TEST_F(AtlasCache, DamagedOrCutFileIsBuiltAgainAndRewritten) {
  const Drawn want = fresh();
  std::streamoff key_size = 0;
  {
    ImFontAtlas atlas;
    ASSERT_EQ(build(atlas, cache_), AtlasSource::built);
    key_size = static_cast<std::streamoff>(fonts::internal::atlas_key(inputs(), atlas).size());
  }
  // The file: its mark and format (12 bytes), the key's length and the key, the body's length, the
  // texture's size and line coordinates (about 1 KiB), the fonts' glyphs, the texture, a checksum.
  const std::streamoff body = 20 + key_size + 8;
  const Damage damages[] = {
      {"cut in half", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }},
      {"cut by one byte", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 1); }},
      {"empty", [](const fs::path& f) { fs::resize_file(f, 0); }},
      {"a byte added", [](const fs::path& f) { std::ofstream(f, std::ios::app | std::ios::binary).put('\0'); }},
      {"the mark changed", [](const fs::path& f) { flip_byte(f, 2); }},
      {"the format changed", [](const fs::path& f) { flip_byte(f, 9); }},
      {"a byte of the key changed", [](const fs::path& f) { flip_byte(f, 25); }},
      {"a glyph changed", [=](const fs::path& f) { flip_byte(f, body + 1300); }},
      {"a texture byte changed", [](const fs::path& f) { flip_byte(f, -100); }},
      {"the checksum changed", [](const fs::path& f) { flip_byte(f, -3); }},
  };
  ASSERT_EQ(files().size(), 1u);
  const fs::path file = files()[0];
  for (const Damage& d : damages) {
    d.apply(file);
    ImFontAtlas rebuilt;
    EXPECT_EQ(build(rebuilt, cache_), AtlasSource::built) << d.name;
    expect_same(drawn(rebuilt), want, d.name);
    ImFontAtlas read;
    EXPECT_EQ(build(read, cache_), AtlasSource::loaded) << d.name << ": the file is whole again";
    expect_same(drawn(read), want, std::string(d.name) + ", read again");
    EXPECT_EQ(files(), std::vector<fs::path>{file}) << d.name;
  }
}

TEST_F(AtlasCache, ChangedFontFileIsBuiltAgain) {
  {
    ImFontAtlas atlas;
    ASSERT_EQ(build(atlas, cache_), AtlasSource::built);
  }
  // Another font under the same name: what the atlas draws must be the new font's.
  fs::copy_file(bold_file_, ui_file_, fs::copy_options::overwrite_existing);
  const Drawn want = fresh();
  ImFontAtlas atlas;
  EXPECT_EQ(build(atlas, cache_), AtlasSource::built);
  expect_same(drawn(atlas), want, "after the font file changed");
  ImFontAtlas read;
  EXPECT_EQ(build(read, cache_), AtlasSource::loaded);
  expect_same(drawn(read), want, "read after the font file changed");

  // The same bytes written again (a reinstalled package) count as a change too.
  fs::last_write_time(ui_file_, fs::last_write_time(ui_file_) + std::chrono::seconds(5));
  ImFontAtlas touched;
  EXPECT_EQ(build(touched, cache_), AtlasSource::built);
}

TEST_F(AtlasCache, WritersAtTheSameTimeLeaveAWholeFile) {
  ImFontAtlas atlas;
  ASSERT_EQ(build(atlas, cache_), AtlasSource::built);
  const std::string key = fonts::internal::atlas_key(inputs(), atlas);
  ASSERT_FALSE(key.empty());
  ASSERT_EQ(files().size(), 1u);
  const fs::path file = files()[0];
  const Drawn want = drawn(atlas);

  std::atomic<bool> failed_write = false;
  std::atomic<int> writing = 3;
  std::vector<std::thread> writers;
  for (int w = 0; w < 3; ++w) {
    writers.emplace_back([&] {
      for (int i = 0; i < 20; ++i) failed_write = failed_write || !fonts::internal::save_atlas(file, key, atlas);
      --writing;
    });
  }
  // Read for as long as they write.
  int reads = 0, whole = 0;
  while (writing > 0) {
    ImFontAtlas read;
    ++reads;
    whole += fonts::internal::load_atlas(file, key, read);
  }
  for (std::thread& t : writers) t.join();
  EXPECT_FALSE(failed_write);
  EXPECT_EQ(whole, reads) << "a reader found part of a file";
  ImFontAtlas read;
  ASSERT_TRUE(fonts::internal::load_atlas(file, key, read));
  expect_same(drawn(read), want, "after the writers");
  EXPECT_EQ(files(), std::vector<fs::path>{file}) << "no temporary file is left";
  EXPECT_FALSE(fonts::internal::load_atlas(file, key + " ", read)) << "another key";
}

TEST_F(AtlasCache, KeepsTheMostRecentlyUsedAtlases) {
  // A person's bound, whatever the suite's cache keeps.
  fixture::ScopedEnv person("VORQ_TEST_ATLAS_CACHE_KEEP", std::nullopt);
  fs::create_directories(cache_);
  const auto now = fs::file_time_type::clock::now();
  const auto make = [&](const std::string& name, std::chrono::hours age, std::size_t size) {
    std::ofstream(cache_ / name) << std::string(size, 'x');
    fs::last_write_time(cache_ / name, now - age);
  };
  for (int i = 1; i <= 8; ++i) make("atlas-old" + std::to_string(i) + ".bin", std::chrono::hours(i), 10);
  make("atlas-dead.bin.tmp-AAAAAA", std::chrono::hours(2), 10);
  make("atlas-writing.bin.tmp-BBBBBB", std::chrono::hours(0), 10);
  make("notes.txt", std::chrono::hours(50), 10);
  ImFontAtlas atlas;
  ASSERT_EQ(build(atlas, cache_), AtlasSource::built);
  std::set<std::string> left;
  for (const fs::path& f : files()) left.insert(f.filename().string());
  EXPECT_EQ(left.size(), 10u) << ::testing::PrintToString(left);
  EXPECT_FALSE(left.contains("atlas-old8.bin")) << "the least recently used goes";
  EXPECT_TRUE(left.contains("atlas-old7.bin"));
  EXPECT_FALSE(left.contains("atlas-dead.bin.tmp-AAAAAA")) << "a dead writer's file goes";
  EXPECT_TRUE(left.contains("atlas-writing.bin.tmp-BBBBBB")) << "a writer's file at work stays";
  EXPECT_TRUE(left.contains("notes.txt"));

  // Large ones: the newest stays whatever its size, older ones within the bound.
  make("atlas-big1.bin", std::chrono::hours(0), 40u << 20);
  make("atlas-big2.bin", std::chrono::hours(0), 40u << 20);
  ImFontAtlas again;
  std::vector<AtlasInput> other = inputs();
  other[0].size = 30;
  ASSERT_EQ(fonts::internal::build_atlas(again, other, cache_), AtlasSource::built);
  std::size_t atlases = 0;
  for (const fs::path& f : files()) atlases += f.extension() == ".bin";
  EXPECT_EQ(atlases, 3u) << "the two built here and one of 40 MiB: " << ::testing::PrintToString(files());

  // The test suite's bound keeps more.
  fixture::ScopedEnv suite("VORQ_TEST_ATLAS_CACHE_KEEP", "40");
  for (int i = 1; i <= 20; ++i) make("atlas-more" + std::to_string(i) + ".bin", std::chrono::hours(i), 10);
  ImFontAtlas third;
  other[0].size = 31;
  ASSERT_EQ(fonts::internal::build_atlas(third, other, cache_), AtlasSource::built);
  atlases = 0;
  for (const fs::path& f : files()) atlases += f.extension() == ".bin";
  EXPECT_EQ(atlases, 24u) << ::testing::PrintToString(files());
}

// The program's sets: installed from the cache folder of $XDG_CACHE_HOME the second time.
TEST(AtlasCacheInstall, SecondStartOfASetReadsIt) {
  fixture::TempFolder home("atlas-cache-home");
  fixture::ScopedEnv cache_home("XDG_CACHE_HOME", home.path().string());
  const fs::path folder = home.path() / "zarodownload" / "fonts";
  const auto snapshot = [] {
    Drawn out = drawn(*fonts::shared_atlas());
    out.fonts.push_back(describe(*fonts::family_font(fonts::Family::tahoma_bold)));
    return out;
  };
  fonts::install_fonts("ar", false, 12.5f, 13.5f);
  fonts::wait_for_fonts();
  const Drawn built = snapshot();
  ASSERT_TRUE(fs::is_directory(folder));
  std::vector<fs::path> kept;
  for (const auto& e : fs::directory_iterator(folder)) kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 1u);
  const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  fs::last_write_time(kept[0], long_ago);

  fonts::install_fonts("hi", false, 12.5f, 13.5f);  // another set between
  fonts::install_fonts("ar", false, 12.5f, 13.5f);
  fonts::wait_for_fonts();
  EXPECT_GT(fs::last_write_time(kept[0]), long_ago) << "the set was read from its file";
  expect_same(snapshot(), built, "the set read");
}

}  // namespace atlas_cache_test
