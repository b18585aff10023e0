#include "ui/text/glyph_atlas.h"

#include <imgui.h>

#include <algorithm>
#include <map>

#include "ui/theme/apply_theme.h"
#include "ui/window/window_shell.h"

namespace text {
namespace {

// Each glyph keeps a transparent pixel round it, so that filtering at a fractional position never
// reads a neighbour.
constexpr int kBorder = 1;
// Frames a page beyond the limit is kept without being drawn from: a window that needs one now
// and then keeps it rather than making a texture each time.
constexpr std::uint64_t kIdleFrames = 60;

thread_local std::map<ImGuiContext*, std::unique_ptr<GlyphAtlas>> t_atlases;

TextureCalls window_calls() {
  return {[](int w, int h, const unsigned char* rgba) { return window::create_texture(w, h, rgba); },
          [](void* t, int x, int y, int w, int h, const unsigned char* rgba) { window::update_texture(t, x, y, w, h, rgba); },
          [](void* t) { window::destroy_texture(t); }};
}

}  // namespace

GlyphAtlas::GlyphAtlas(TextureCalls calls, int page_size, std::size_t page_limit)
    : calls_(std::move(calls)), page_size_(page_size), page_limit_(std::max<std::size_t>(page_limit, 1)) {}

GlyphAtlas::~GlyphAtlas() {
  for (const auto& p : pages_) calls_.destroy(p->texture);
}

bool GlyphAtlas::place_in(Page& p, int width, int height, int& x, int& y) const {
  // A shelf no more than a third taller than the glyph, else a new shelf below the last.
  for (Shelf& s : p.shelves) {
    if (s.height >= height && s.height <= height + std::max(2, height / 3) && s.x + width <= page_size_) {
      x = s.x;
      y = s.y;
      s.x += width;
      return true;
    }
  }
  if (p.next_y + height > page_size_ || width > page_size_) return false;
  p.shelves.push_back({p.next_y, height, width});
  x = 0;
  y = p.next_y;
  p.next_y += height;
  return true;
}

GlyphAtlas::Page* GlyphAtlas::new_page() {
  const std::vector<unsigned char> clear(static_cast<std::size_t>(page_size_) * static_cast<std::size_t>(page_size_) * 4, 0);
  void* texture = calls_.create(page_size_, page_size_, clear.data());
  if (!texture) return nullptr;
  pages_.push_back(std::make_unique<Page>());
  pages_.back()->texture = texture;
  return pages_.back().get();
}

void GlyphAtlas::empty(Page& p) {
  for (const Key& k : p.keys) places_.erase(k);
  p.keys.clear();
  p.shelves.clear();
  p.next_y = 0;
}

GlyphAtlas::Page* GlyphAtlas::place(int width, int height, int& x, int& y) {
  if (width > page_size_ || height > page_size_) return nullptr;
  for (const auto& p : pages_) {
    if (place_in(*p, width, height, x, y)) return p.get();
  }
  // Below the limit a new page; at it, the page drawn from longest ago, unless this frame draws
  // from every one.
  Page* oldest = nullptr;
  if (pages_.size() >= page_limit_) {
    for (const auto& p : pages_) {
      if (p->used < frame_ && (!oldest || p->used < oldest->used)) oldest = p.get();
    }
  }
  if (oldest) {
    empty(*oldest);
    return place_in(*oldest, width, height, x, y) ? oldest : nullptr;
  }
  Page* p = new_page();
  return p && place_in(*p, width, height, x, y) ? p : nullptr;
}

const AtlasGlyph& GlyphAtlas::glyph(const fonts::GlyphKey& key, bool heavy,
                                    const std::function<const fonts::GlyphImage&()>& image) {
  const Key k{key, heavy};
  if (auto it = places_.find(k); it != places_.end()) {
    if (it->second.page) it->second.page->used = frame_;
    return it->second.glyph;
  }
  const fonts::GlyphImage& img = image();
  Place place_of;
  AtlasGlyph& g = place_of.glyph;
  g.left = img.left;
  g.top = img.top;
  g.width = img.width;
  g.height = img.height;
  int x = 0, y = 0;
  const int w = img.width + 2 * kBorder, h = img.height + 2 * kBorder;
  const bool inked = img.width > 0 && img.height > 0;
  Page* page = inked ? place(w, h, x, y) : nullptr;
  // No texture (no window yet) or no room: drawn as nothing this time, not remembered.
  if (inked && !page) return unplaced_;
  if (page) {
    page->used = frame_;
    page->keys.push_back(k);
    place_of.page = page;
    g.texture = page->texture;
    const float size = static_cast<float>(page_size_);
    g.u0 = static_cast<float>(x + kBorder) / size;
    g.v0 = static_cast<float>(y + kBorder) / size;
    g.u1 = static_cast<float>(x + kBorder + img.width) / size;
    g.v1 = static_cast<float>(y + kBorder + img.height) / size;
    Staged s{g.texture, x, y, w, h, {}};
    // White everywhere, so that filtering at the edges blends towards the tint, not towards black.
    s.rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 255);
    for (int row = 0; row < h; ++row) {
      for (int col = 0; col < w; ++col) {
        const int sr = row - kBorder, sc = col - kBorder;
        const bool inside = sr >= 0 && sr < img.height && sc >= 0 && sc < img.width;
        const std::uint8_t coverage =
            inside ? img.alpha[static_cast<std::size_t>(sr) * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(sc)] : 0;
        s.rgba[(static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + static_cast<std::size_t>(col)) * 4 + 3] =
            theme::text_alpha(coverage, heavy);
      }
    }
    staged_.push_back(std::move(s));
  }
  return places_.emplace(k, place_of).first->second.glyph;
}

void GlyphAtlas::upload() {
  for (const Staged& s : staged_) calls_.update(s.texture, s.x, s.y, s.width, s.height, s.rgba.data());
  staged_.clear();
  if (pages_.size() > page_limit_) {
    // Glyphs still drawn from every page made this frame need more: the next frame places its
    // glyphs afresh from the first page (this one is drawn before anything is written), so that
    // the pages hold what one frame draws, not what is strewn over several.
    places_.clear();
    for (const auto& p : pages_) {
      p->keys.clear();
      p->shelves.clear();
      p->next_y = 0;
    }
  }
  // Pages beyond the limit go, oldest first, once no frame drew from them for a while.
  while (pages_.size() > page_limit_) {
    auto oldest = pages_.end();
    for (auto it = pages_.begin(); it != pages_.end(); ++it) {
      if ((*it)->used + kIdleFrames < frame_ && (oldest == pages_.end() || (*it)->used < (*oldest)->used)) oldest = it;
    }
    if (oldest == pages_.end()) break;
    empty(**oldest);
    calls_.destroy((*oldest)->texture);
    pages_.erase(oldest);
  }
  ++frame_;
}

void GlyphAtlas::lost() {
  for (const auto& p : pages_) calls_.destroy(p->texture);
  pages_.clear();
  staged_.clear();
  places_.clear();
}

GlyphAtlas& window_glyph_atlas() {
  auto& atlas = t_atlases[ImGui::GetCurrentContext()];
  if (!atlas) atlas = std::make_unique<GlyphAtlas>(window_calls());
  return *atlas;
}

void upload_window_glyphs(ImGuiContext* context) {
  if (auto it = t_atlases.find(context); it != t_atlases.end()) it->second->upload();
}

void window_glyphs_lost(ImGuiContext* context) {
  if (auto it = t_atlases.find(context); it != t_atlases.end()) it->second->lost();
}

void forget_window_glyphs(ImGuiContext* context) { t_atlases.erase(context); }

std::size_t window_glyph_atlases() { return t_atlases.size(); }

}  // namespace text
