#pragma once
// The picture of a file's type in a list, dialog or panel: the theme's icon set first, then the
// desktop's own picture (looked up off the UI thread), then our built-in drawing. UI thread.
#include <cstdint>
#include <string_view>

#include "ui/icons/file_kind.h"
#include "ui/paint/primitives.h"

namespace fileicons {

// The nearest whole pixel size of `r` (edges snapped to pixels), 1 to 512.
[[nodiscard]] std::uint32_t icon_pixel_size(const paint::RectF& r, float pixels_per_point);

// The catalogue id the built-in picture of `kind` is drawn with ("ft-pdf", "cat-folder" ...).
[[nodiscard]] std::string_view builtin_icon_id(const FileKind& kind);

void paint_file_icon(const paint::Painter& p, const FileIconRequest& request, const paint::RectF& r);
// The square of `side` points at (x, y), mirrored inside the innermost span in a right-to-left UI.
void paint_file_icon_at(const paint::Painter& p, const FileIconRequest& request, float x, float y, float side);
// The built-in pictures by name: "computer" and "network-workgroup" for the panel of where a
// download comes from, "drag-out" for the place a finished file is dragged from; another name
// paints the picture of a file of no known type.
void paint_named_icon(const paint::Painter& p, std::string_view name, const paint::RectF& r);

}  // namespace fileicons
