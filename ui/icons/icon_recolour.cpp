/*
 * Makes icon pictures ready to take a single colour. SVG text is scanned once from left to right,
 * each colour value being replaced, copied or passed over as classify judges it, and the root tag
 * is patched afterwards. PNG pixels are decoded, whitened where nearly grey, and encoded again
 * through a memory stream. The input is never changed in place, and when a step cannot be done the
 * caller gets the same handle back.
 */
#include "ui/icons/icon_recolour.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "ui/paint/image_loader.h"

namespace themeicons {
namespace {

// The largest channel less the smallest must stay below this: (100, 110, 124) spreads 24 and is
// grey, (100, 110, 125) spreads 25 and is not.
constexpr int kGreyLimit = 25;

// U8_NEXT moves i past one code point and makes c negative at an ill-formed sequence. Empty text
// passes.
bool valid_utf8(std::string_view s) {
  std::int32_t i = 0;
  const auto n = static_cast<std::int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(s.data(), i, n, c);
    if (c < 0) return false;
  }
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool greyish(int r, int g, int b) { return std::max({r, g, b}) - std::min({r, g, b}) < kGreyLimit; }

// What a value after an attribute prefix is: a colour to replace (and its length), one to keep,
// or no colour at all.
enum class Value : std::uint8_t { none, keep, replace };
std::pair<Value, std::size_t> classify(std::string_view rest) {
  if (!rest.empty() && rest[0] == '#') {
    // run counts the '#' as well, so it is also the length the caller skips: "#1a2b3c" gives run 7
    // and digits 6.
    std::size_t run = 1;
    while (run < rest.size() && hex_digit(rest[run]) >= 0) ++run;
    const std::size_t digits = run - 1;
    std::array<int, 3> ch{};
    if (digits == 3) {
      // Times 17 doubles a digit as CSS does: 'a' is 10 and becomes 170, which is 0xaa.
      for (int i = 0; i < 3; ++i) ch[i] = hex_digit(rest[1 + i]) * 17;
    } else if (digits == 6 || digits == 8) {
      // With eight digits the last two, the alpha, take no part in the grey test but count in run,
      // so a replaced value drops them.
      for (int i = 0; i < 3; ++i) ch[i] = hex_digit(rest[1 + 2 * i]) * 16 + hex_digit(rest[2 + 2 * i]);
    } else {
      return {Value::none, 0};
    }
    return {greyish(ch[0], ch[1], ch[2]) ? Value::replace : Value::keep, run};
  }
  for (std::string_view word : {"black", "white", "gray", "grey"}) {
    if (rest.starts_with(word)) return {Value::replace, word.size()};
  }
  // Values such as "none", "url(#a)" or "red" end here and pass through letter by letter.
  return {Value::none, 0};
}

// Tried at every position of the text, so "color:" also catches the tail of "stop-color:" inside a
// style.
constexpr std::array<std::string_view, 7> kPrefixes = {"fill=\"", "stroke=\"", "fill:", "stroke:",
                                                       "stop-color=\"", "color=\"", "color:"};

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

}  // namespace

Bytes recolor_svg(const Bytes& svg, std::string_view colour) {
  if (!svg) return svg;
  const std::string_view text(reinterpret_cast<const char*>(svg->data()), svg->size());
  if (!valid_utf8(text)) return svg;
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t i = 0;
  while (i < text.size()) {
    bool advanced = false;
    for (std::string_view prefix : kPrefixes) {
      // The <= asks for at least one character after the prefix, so classify gets something to
      // judge.
      if (text.size() - i <= prefix.size() || text.compare(i, prefix.size(), prefix) != 0) continue;
      const auto [what, length] = classify(text.substr(i + prefix.size()));
      if (what == Value::none) continue;
      out.append(prefix);
      if (what == Value::replace) {
        out.append(colour);
      } else {
        out.append(text.substr(i + prefix.size(), length));
      }
      // Jumps over the old value in the input; the colour just written to out is not scanned
      // again.
      i += prefix.size() + length;
      advanced = true;
      break;
    }
    // Copying single bytes keeps multi-byte characters whole, as the prefixes are plain ASCII.
    if (!advanced) out.push_back(text[i++]);
  }
  const auto open = out.find("<svg");
  // Searched in out, after the replacements, so a root fill that was just recoloured counts as
  // present and gets no second one.
  if (open != std::string::npos) {
    const auto close = out.find('>', open);
    const std::string_view tag = std::string_view(out).substr(open, close == std::string::npos ? close : close - open);
    // The leading space keeps an attribute that merely ends in "fill", such as data-fill, from
    // passing for the root's own.
    if (tag.find(" fill=") == std::string_view::npos) {
      out.insert(open + 4, " fill=\"" + std::string(colour) + "\"");
    }
  }
  return std::make_shared<const std::vector<std::uint8_t>>(out.begin(), out.end());
}

Bytes whiten_symbolic_png(const Bytes& png) {
  // SVG text under a .png name is rasterised at the size drawn, never here at a size of its own.
  if (!png || paint::is_svg(*png)) return png;
  auto pixels = paint::decode_image(*png, 0, 0);
  if (!pixels) return png;
  for (std::size_t p = 0; p + 3 < pixels->rgba.size(); p += 4) {
    std::uint8_t* px = &pixels->rgba[p];
    if (greyish(px[0], px[1], px[2])) px[0] = px[1] = px[2] = 255;
  }
  // The surface borrows the pixel buffer instead of copying it, so pixels must outlive it. On a
  // little-endian machine ABGR8888 means bytes in the order R, G, B, A.
  std::unique_ptr<SDL_Surface, SurfaceFree> surface(SDL_CreateRGBSurfaceWithFormatFrom(
      pixels->rgba.data(), pixels->width, pixels->height, 32, pixels->width * 4, SDL_PIXELFORMAT_ABGR8888));
  if (!surface) return png;
  SDL_RWops* rw = SDL_AllocRW();
  // Written into a growing buffer through a memory stream of SDL's own.
  std::vector<std::uint8_t> encoded;
  if (rw) {
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &encoded;
    rw->size = [](SDL_RWops* ctx) -> Sint64 {
      return static_cast<Sint64>(static_cast<std::vector<std::uint8_t>*>(ctx->hidden.unknown.data1)->size());
    };
    // Only "where am I" is answered: the encoder writes straight through.
    rw->seek = [](SDL_RWops* ctx, Sint64 offset, int whence) -> Sint64 {
      if (offset != 0 || whence != RW_SEEK_CUR) return -1;
      return static_cast<Sint64>(static_cast<std::vector<std::uint8_t>*>(ctx->hidden.unknown.data1)->size());
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* ctx, const void* data, size_t size, size_t count) -> size_t {
      auto* buffer = static_cast<std::vector<std::uint8_t>*>(ctx->hidden.unknown.data1);
      const auto* bytes = static_cast<const std::uint8_t*>(data);
      buffer->insert(buffer->end(), bytes, bytes + size * count);
      // SDL expects the number of objects written, not of bytes.
      return count;
    };
    rw->close = [](SDL_RWops* ctx) -> int {
      SDL_FreeRW(ctx);
      return 0;
    };
  }
  // The last argument 1 has the encoder close the stream, which runs the close callback and frees
  // rw; it must not be freed again here.
  if (!rw || IMG_SavePNG_RW(surface.get(), rw, 1) != 0 || encoded.empty()) return png;
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(encoded));
}

}  // namespace themeicons
