#include "ui/fonts/text_shaper.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

namespace fonts {
namespace {

struct Face {
  std::filesystem::path file;
  std::uint32_t number = 0;  // face_number(file)
  FT_Face ft = nullptr;
  hb_font_t* hb = nullptr;
};

// One library a thread, kept until the process ends (faces of static shapers may outlive the
// thread's own objects). Each is also listed here, so a thread that ended leaves its library held
// rather than lost.
FT_Library library() {
  thread_local FT_Library lib = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    static std::mutex listing;
    static auto* const all = new std::vector<FT_Library>();
    const std::lock_guard lock(listing);
    all->push_back(l);
    return l;
  }();
  return lib;
}

std::optional<Face> open_face(const std::filesystem::path& file, float pixel_size) {
  Face f;
  f.file = file;
  f.number = face_number(file);
  if (!library() || FT_New_Face(library(), file.c_str(), 0, &f.ft) != 0) return std::nullopt;
  FT_Set_Char_Size(f.ft, 0, static_cast<FT_F26Dot6>(std::lround(pixel_size * 64)), 72, 72);
  f.hb = hb_ft_font_create_referenced(f.ft);
  // Light hinting keeps the outline's advances; a face with a bitmap strike at this size draws its
  // glyphs from the strike, whose advances are whole pixels and often narrower ("m" of 11-pixel
  // Tahoma: 8 against 9.24), so the shaping takes the advances of the loaded glyphs then, or a
  // gap opens after each such glyph.
  FT_Int32 flags = FT_LOAD_TARGET_LIGHT;
  if (FT_HAS_FIXED_SIZES(f.ft)) {
    const FT_UInt probe = FT_Get_Char_Index(f.ft, 'm');
    if (probe != 0 && FT_Load_Glyph(f.ft, probe, FT_LOAD_TARGET_LIGHT) == 0 &&
        f.ft->glyph->format == FT_GLYPH_FORMAT_BITMAP) {
      flags = FT_LOAD_DEFAULT;
    }
  }
  hb_ft_font_set_load_flags(f.hb, flags);
  return f;
}

// The HarfBuzz font holds a reference of its own to the FreeType face: both go.
void close_face(Face& f) {
  hb_font_destroy(f.hb);
  FT_Done_Face(f.ft);
}

struct Run {
  std::int32_t start = 0, length = 0;  // byte offsets in the UTF-8 text
  bool rtl = false;
};

// The bidi runs in visual order, as byte ranges.
std::vector<Run> visual_runs(std::string_view text, bool base_rtl) {
  std::vector<Run> runs;
  UErrorCode status = U_ZERO_ERROR;
  std::u16string u16;
  std::vector<std::int32_t> byte_of;  // UTF-16 index -> byte offset
  for (std::int32_t i = 0, n = static_cast<std::int32_t>(text.size()); i < n;) {
    const std::int32_t at = i;
    UChar32 c = 0;
    U8_NEXT(text.data(), i, n, c);
    if (c < 0) c = 0xFFFD;
    if (c > 0xFFFF) {
      u16 += static_cast<char16_t>(U16_LEAD(c));
      u16 += static_cast<char16_t>(U16_TRAIL(c));
      byte_of.push_back(at);
      byte_of.push_back(at);
    } else {
      u16 += static_cast<char16_t>(c);
      byte_of.push_back(at);
    }
  }
  byte_of.push_back(static_cast<std::int32_t>(text.size()));
  UBiDi* bidi = ubidi_open();
  ubidi_setPara(bidi, reinterpret_cast<const UChar*>(u16.data()), static_cast<std::int32_t>(u16.size()),
                base_rtl ? UBIDI_RTL : UBIDI_LTR, nullptr, &status);
  const std::int32_t count = U_SUCCESS(status) ? ubidi_countRuns(bidi, &status) : 0;
  for (std::int32_t r = 0; U_SUCCESS(status) && r < count; ++r) {
    std::int32_t start = 0, length = 0;
    const UBiDiDirection dir = ubidi_getVisualRun(bidi, r, &start, &length);
    runs.push_back({byte_of[static_cast<std::size_t>(start)],
                    byte_of[static_cast<std::size_t>(start + length)] - byte_of[static_cast<std::size_t>(start)],
                    dir == UBIDI_RTL});
  }
  ubidi_close(bidi);
  if (runs.empty() && !text.empty()) runs.push_back({0, static_cast<std::int32_t>(text.size()), base_rtl});
  return runs;
}

GlyphImage render_glyph(FT_Face face, std::uint32_t glyph) {
  GlyphImage image;
  if (FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_LIGHT) != 0) return image;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return image;
  const FT_Bitmap& b = face->glyph->bitmap;
  // Embedded bitmap strikes come one bit a pixel; anything but grey or mono is skipped.
  const bool mono = b.pixel_mode == FT_PIXEL_MODE_MONO;
  if (!mono && b.pixel_mode != FT_PIXEL_MODE_GRAY) return image;
  image.left = face->glyph->bitmap_left;
  image.top = face->glyph->bitmap_top;
  image.width = static_cast<int>(b.width);
  image.height = static_cast<int>(b.rows);
  image.alpha.resize(static_cast<std::size_t>(b.width) * b.rows);
  for (unsigned row = 0; row < b.rows; ++row) {
    const unsigned char* line = b.buffer + static_cast<std::ptrdiff_t>(row) * b.pitch;
    for (unsigned col = 0; col < b.width; ++col) {
      image.alpha[static_cast<std::size_t>(row) * b.width + col] =
          mono ? ((line[col / 8] >> (7 - col % 8)) & 1 ? 255 : 0) : line[col];
    }
  }
  return image;
}

// Texts looked up by their view, without making a string of them.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using ShapedTexts = std::unordered_map<std::string, std::vector<ShapedGlyph>, TextHash, std::equal_to<>>;

// The texts shaped lately, so that a window drawing the same captions, rows and counts every
// frame shapes each of them once. Two generations: a text met again while in the older one moves
// to the newer; when the newer one is full the older one is dropped. A text shapes the same each
// time: a fallback face opened for a new character is tried after the faces already open, so it
// never takes a character from them.
struct ShapeMemo {
  static constexpr std::size_t kGeneration = 2048;
  ShapedTexts newer, older;

  const std::vector<ShapedGlyph>* find(std::string_view text) {
    if (const auto it = newer.find(text); it != newer.end()) return &it->second;
    const auto it = older.find(text);
    if (it == older.end()) return nullptr;
    auto node = older.extract(it);
    make_room();
    return &newer.insert(std::move(node)).position->second;
  }
  const std::vector<ShapedGlyph>& add(std::string_view text, std::vector<ShapedGlyph> glyphs) {
    make_room();
    return newer.emplace(std::string(text), std::move(glyphs)).first->second;
  }

 private:
  void make_room() {
    if (newer.size() < kGeneration) return;
    older = std::move(newer);
    newer.clear();
  }
};

}  // namespace

struct TextShaper::Impl {
  float pixel_size = 0;
  std::uint32_t size_64 = 0;
  bool bold = false;  // the main face is bold: so are its fallbacks
  std::vector<Face> faces;
  std::map<std::filesystem::path, int> by_file;
  ShapeMemo memo[2];  // left-to-right and right-to-left paragraphs

  Impl();
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Closes the fallback faces (the main face stays) and forgets the texts shaped with them.
  void drop_fallbacks() {
    for (std::size_t i = 1; i < faces.size(); ++i) close_face(faces[i]);
    if (faces.size() > 1) faces.resize(1);
    std::erase_if(by_file, [](const auto& entry) { return entry.second != 0; });
    for (ShapeMemo& m : memo) m = ShapeMemo{};
  }

  // The face for a character: the main face when it has the glyph, else a fallback face.
  int face_for(char32_t c) {
    if (faces.empty()) return -1;
    if (c < 0x20 || FT_Get_Char_Index(faces[0].ft, c) != 0) return 0;
    for (std::size_t i = 1; i < faces.size(); ++i) {
      if (FT_Get_Char_Index(faces[i].ft, c) != 0) return static_cast<int>(i);
    }
    auto file = fallback_file(c, bold);
    if (!file) return 0;
    if (auto it = by_file.find(*file); it != by_file.end()) return it->second;
    auto face = open_face(*file, pixel_size);
    if (!face) return 0;
    faces.push_back(*face);
    const int index = static_cast<int>(faces.size() - 1);
    by_file[*file] = index;
    return index;
  }

  void shape_piece(std::string_view text, std::int32_t start, std::int32_t length, bool rtl, int face, float& pen,
                   std::vector<ShapedGlyph>& out) {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(start), length);
    hb_buffer_guess_segment_properties(buffer);
    hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_shape(faces[static_cast<std::size_t>(face)].hb, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    for (unsigned i = 0; i < count; ++i) {
      std::int32_t at = static_cast<std::int32_t>(info[i].cluster);
      UChar32 c = 0;
      U8_NEXT(text.data(), at, static_cast<std::int32_t>(text.size()), c);
      const float advance = pos[i].x_advance / 64.0f;
      out.push_back({face, info[i].codepoint, static_cast<char32_t>(std::max(c, 0)), pen + pos[i].x_offset / 64.0f,
                     pos[i].y_offset / 64.0f, advance, info[i].cluster, rtl});
      pen += advance;
    }
    hb_buffer_destroy(buffer);
  }
};

namespace {

// Every shaper of the program, for the fallback faces' release.
std::mutex& shapers_lock() {
  static std::mutex m;
  return m;
}
std::set<TextShaper::Impl*>& all_shapers() {
  static auto* const shapers = new std::set<TextShaper::Impl*>();
  return *shapers;
}

}  // namespace

TextShaper::Impl::Impl() {
  const std::lock_guard hold(shapers_lock());
  all_shapers().insert(this);
}

TextShaper::Impl::~Impl() {
  {
    const std::lock_guard hold(shapers_lock());
    all_shapers().erase(this);
  }
  for (Face& f : faces) close_face(f);
}

void drop_fallback_faces(GlyphCache& cache) {
  std::set<std::uint32_t> open;
  {
    const std::lock_guard hold(shapers_lock());
    for (TextShaper::Impl* shaper : all_shapers()) {
      shaper->drop_fallbacks();
      for (const Face& f : shaper->faces) open.insert(f.number);
    }
  }
  cache.drop_if([&](const GlyphKey& key) { return !open.contains(key.face); });
}

TextShaper::TextShaper(const std::filesystem::path& file, float pixel_size) : impl_(std::make_unique<Impl>()) {
  impl_->pixel_size = pixel_size;
  impl_->size_64 = static_cast<std::uint32_t>(std::max(0L, std::lround(pixel_size * 64)));
  if (auto face = open_face(file, pixel_size)) {
    impl_->bold = (face->ft->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    impl_->faces.push_back(*face);
    impl_->by_file[file] = 0;
  }
}

TextShaper::TextShaper(Family family, float pixel_size)
    : TextShaper(family_file(family).value_or(std::filesystem::path()), pixel_size) {}

TextShaper::~TextShaper() = default;

bool TextShaper::usable() const { return !impl_->faces.empty(); }

std::vector<ShapedGlyph> TextShaper::shape(std::string_view text, bool right_to_left) const {
  return shaped(text, right_to_left);
}

const std::vector<ShapedGlyph>& TextShaper::shaped(std::string_view text, bool right_to_left) const {
  static const std::vector<ShapedGlyph> none;
  if (!usable() || text.empty()) return none;
  ShapeMemo& memo = impl_->memo[right_to_left ? 1 : 0];
  if (const std::vector<ShapedGlyph>* known = memo.find(text)) return *known;
  return memo.add(text, shape_now(text, right_to_left));
}

std::vector<ShapedGlyph> TextShaper::shape_now(std::string_view text, bool right_to_left) const {
  std::vector<ShapedGlyph> out;
  float pen = 0;
  for (const Run& run : visual_runs(text, right_to_left)) {
    // Split the run where the face changes, keeping each piece in the run's direction.
    std::vector<std::pair<std::int32_t, int>> pieces;  // start byte, face
    for (std::int32_t i = run.start, end = run.start + run.length; i < end;) {
      const std::int32_t at = i;
      UChar32 c = 0;
      U8_NEXT(text.data(), i, end, c);
      const int face = impl_->face_for(static_cast<char32_t>(std::max(c, 0)));
      // Marks and joiners stay with the face of what they follow.
      const bool attaches = c >= 0 && (u_getCombiningClass(c) != 0 || c == 0x200D || c == 0x200C ||
                                       (u_charType(c) == U_NON_SPACING_MARK) || (u_charType(c) == U_COMBINING_SPACING_MARK));
      if (pieces.empty() || (!attaches && pieces.back().second != face)) pieces.emplace_back(at, face);
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      const std::int32_t end = p + 1 < pieces.size() ? pieces[p + 1].first : run.start + run.length;
      ranges.emplace_back(pieces[p].first, end - pieces[p].first);
    }
    if (run.rtl) {
      for (std::size_t p = ranges.size(); p-- > 0;) {
        impl_->shape_piece(text, ranges[p].first, ranges[p].second, true, pieces[p].second, pen, out);
      }
    } else {
      for (std::size_t p = 0; p < ranges.size(); ++p) {
        impl_->shape_piece(text, ranges[p].first, ranges[p].second, false, pieces[p].second, pen, out);
      }
    }
  }
  return out;
}

float TextShaper::width(std::string_view text) const {
  float w = 0;
  for (const ShapedGlyph& g : shaped(text, false)) w += g.advance;
  return w;
}

std::vector<text::PlacedGlyph> TextShaper::layout(std::string_view text, bool right_to_left) const {
  std::vector<text::PlacedGlyph> out;
  const std::vector<ShapedGlyph>& glyphs = shaped(text, right_to_left);
  out.reserve(glyphs.size());
  for (const ShapedGlyph& g : glyphs) out.push_back({g.character, g.x, g.advance});
  return out;
}

LineLayout TextShaper::line(std::string_view text, bool right_to_left) const {
  LineLayout layout;
  const std::vector<ShapedGlyph>& glyphs = shaped(text, right_to_left);
  if (!usable()) return layout;
  // The block's height and baseline are the UI face's, whatever fallback faces draw some of its
  // glyphs: lines of every script stand at one pitch, with one baseline in their blocks.
  const FT_Face main = impl_->faces[0].ft;
  const float ascent = main->size->metrics.ascender / 64.0f, descent = -main->size->metrics.descender / 64.0f;
  float right = 0;
  for (const auto& g : glyphs) {
    right = std::max(right, g.x + g.advance);
    layout.advance += g.advance;
  }
  layout.width = static_cast<int>(std::ceil(right)) + 2;
  layout.height = static_cast<int>(std::ceil(ascent + descent)) + 2;
  layout.baseline = std::round(ascent) + 1;
  layout.glyphs.reserve(glyphs.size());
  for (const auto& g : glyphs) {
    const Face& face = impl_->faces[static_cast<std::size_t>(g.face)];
    layout.glyphs.push_back({{face.number, impl_->size_64, g.glyph},
                             static_cast<int>(std::lround(g.x)) + 1,
                             static_cast<int>(layout.baseline - static_cast<float>(std::lround(g.y_offset))),
                             g.cluster});
  }
  return layout;
}

const GlyphImage& TextShaper::glyph_image(const GlyphKey& key, GlyphCache& cache) const {
  static const GlyphImage none;
  if (key.size != impl_->size_64) return none;
  const auto face = std::find_if(impl_->faces.begin(), impl_->faces.end(),
                                 [&key](const Face& f) { return f.number == key.face; });
  if (face == impl_->faces.end()) return none;
  return cache.get(key, [&] { return render_glyph(face->ft, key.glyph); });
}

LineBitmap TextShaper::rasterise(std::string_view text, bool right_to_left) const {
  LineBitmap bitmap;
  const LineLayout layout = line(text, right_to_left);
  if (!usable()) return bitmap;
  // The block grows to hold a fallback face's glyph taller than the UI face.
  int above = 0, below = layout.height;
  for (const LineGlyph& g : layout.glyphs) {
    const GlyphImage& image = glyph_image(g.key);
    above = std::min(above, g.y - image.top);
    below = std::max(below, g.y - image.top + image.height);
  }
  bitmap.width = layout.width;
  bitmap.height = below - above;
  bitmap.baseline = layout.baseline - static_cast<float>(above);
  bitmap.alpha.assign(static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height), 0);
  for (const LineGlyph& g : layout.glyphs) {
    const GlyphImage& image = glyph_image(g.key);
    const int left = g.x + image.left, top = g.y - image.top - above;
    for (int row = 0; row < image.height; ++row) {
      const int y = top + row;
      if (y < 0 || y >= bitmap.height) continue;
      for (int col = 0; col < image.width; ++col) {
        const int x = left + col;
        if (x < 0 || x >= bitmap.width) continue;
        std::uint8_t& dst = bitmap.alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.width) +
                                         static_cast<std::size_t>(x)];
        dst = std::max(dst, image.alpha[static_cast<std::size_t>(row) * static_cast<std::size_t>(image.width) +
                                        static_cast<std::size_t>(col)]);
      }
    }
  }
  return bitmap;
}

std::vector<std::filesystem::path> TextShaper::face_files() const {
  std::vector<std::filesystem::path> out;
  for (const Face& f : impl_->faces) out.push_back(f.file);
  return out;
}

}  // namespace fonts
