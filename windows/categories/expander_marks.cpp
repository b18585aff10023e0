/*
 * Paints a tree row's expander from single square cells, either as a chevron or as a classic nine
 * by nine box with a plus or minus. Chevrons come from masks of blend strengths, mixed at paint
 * time from the tree's and the mark's colours, while the box has fixed colours. Every cell is
 * mirrored by itself, which flips the whole shape in a right-to-left UI.
 */
#include "windows/categories/expander_marks.h"

#include <algorithm>
#include <cmath>

namespace chrome {
namespace {

using palette::Colour;

// The strength at which `chevron_dot` returns the bare background, so such cells need no painting.
constexpr std::uint8_t _ = 32;  // a blank cell

constexpr ChevronMaskCollapsed kCollapsed{{
    {201, 149, 35, _, _, _},
    {141, 217, 151, 35, _, _},
    {33, 141, 217, 151, 35, _},
    {_, 33, 141, 217, 151, 34},
    {_, _, 34, 187, 217, 74},
    {_, 33, 141, 217, 141, 33},
    {33, 141, 217, 141, 33, _},
    {141, 217, 141, 33, _, _},
    {201, 141, 33, _, _, _},
}};

constexpr ChevronMaskExpanded kExpanded{{
    {236, 173, 35, _, _, _, 33, 163, 236},
    {163, 255, 176, 35, _, 33, 164, 255, 163},
    {33, 164, 255, 168, 34, 164, 255, 164, 33},
    {_, 33, 164, 255, 219, 255, 164, 33, _},
    {_, _, 33, 164, 255, 164, 33, _, _},
    {_, _, _, 33, 83, 33, _, _, _},
}};

std::uint8_t blend(std::uint8_t bg, std::uint8_t fg, float t) {
  const float v = std::round(static_cast<float>(bg) + (static_cast<float>(fg) - static_cast<float>(bg)) * t);
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

// A square `unit` wide at window position (x, y), mirrored as one cell.
void cell(const paint::Painter& p, float x, float y, float unit, Colour colour) {
  // Mirroring the whole interval yields the cell's new left edge, so the square is still built
  // rightwards from it.
  const float left = widgets::mirror_interval(x, unit).first;
  paint::fill_rect_snapped(p, widgets::RectF{left, y, left + unit, y + unit}, colour);
}

template <class Mask>
void paint_mask(const paint::Painter& p, const Mask& mask, float x, float y, Colour tree, Colour mark, float unit) {
  for (std::size_t r = 0; r < mask.size(); ++r) {
    for (std::size_t c = 0; c < mask[r].size(); ++c) {
      if (mask[r][c] == _) continue;
      cell(p, x + static_cast<float>(c) * unit, y + static_cast<float>(r) * unit, unit, chevron_dot(mask[r][c], tree, mark));
    }
  }
}

}  // namespace

const ChevronMaskCollapsed& chevron_collapsed() { return kCollapsed; }
const ChevronMaskExpanded& chevron_expanded() { return kExpanded; }

Colour chevron_dot(std::uint8_t v, Colour background, Colour mark) {
  // Maps 32 to 0 and 255 to 1. A strength of 217 gives 185 / 223, about 0.83, so a white
  // background and a black mark blend to 43 per channel.
  const float t = (static_cast<float>(v) - 32.0f) / 223.0f;
  return Colour::rgb(blend(background.r(), mark.r(), t), blend(background.g(), mark.g(), t),
                     blend(background.b(), mark.b(), t));
}

ClassicBox classic_box(bool expanded) {
  // The border loop and the seven inner rows together set all 81 cells, so none keeps its initial
  // zero.
  ClassicBox box{};
  for (std::size_t r = 0; r < 9; ++r) {
    for (std::size_t c = 0; c < 9; ++c) {
      const bool edge_row = r == 0 || r == 8, edge_col = c == 0 || c == 8;
      if (edge_row && edge_col) box[r][c] = 0xBABBBC;
      else if (edge_row || edge_col) box[r][c] = 0x919191;
    }
  }
  // Inside: rows and columns 2 to 8 counted from 1, here 1 to 7 from 0.
  const auto fill_row = [&](std::size_t r, std::uint32_t colour) {
    for (std::size_t c = 1; c <= 7; ++c) box[r][c] = colour;
  };
  const auto bar = [&](std::size_t r, std::uint32_t ends) {
    box[r][1] = box[r][7] = ends;
    for (std::size_t c = 2; c <= 6; ++c) box[r][c] = 0x4B63A7;
  };
  if (expanded) {
    for (std::size_t r = 1; r <= 3; ++r) fill_row(r, 0xFAFBFB);
    bar(4, 0xEDEDEC);
    fill_row(5, 0xEDEDEC);
    fill_row(6, 0xE3E3E3);
    fill_row(7, 0xE3E3E3);
  } else {
    const std::uint32_t shades[7] = {0xFCFCFC, 0xFCFCFC, 0xFAFBFB, 0xFAFBFB, 0xEDEDEC, 0xE3E3E3, 0xE3E3E3};
    for (std::size_t r = 1; r <= 7; ++r) fill_row(r, shades[r - 1]);
    // The upright of the plus goes over the shaded rows and must follow them, or the fill would
    // erase it. It leaves out row 4, which the bar draws.
    for (std::size_t r : {2, 3, 5, 6}) box[r][4] = 0x294272;
    bar(4, 0xFAFBFB);
  }
  return box;
}

void paint_expander(const paint::Painter& p, float x, float y, bool expanded, bool chevrons, Colour tree, Colour mark,
                    float unit) {
  if (chevrons) {
    // Clears a 16 by 16 field to the tree's colour first, because the masks skip their blank cells
    // and anything drawn there would show through. Both chevrons fit inside: the field spans 11 to
    // 27 units, the collapsed mark 16 to 22 and the expanded one 14 to 23.
    const float left = widgets::mirror_interval(x + 11 * unit, 16 * unit).first;
    paint::fill_rect_snapped(p, widgets::RectF{left, y, left + 16 * unit, y + 16 * unit}, tree);
    if (expanded) paint_mask(p, kExpanded, x + 14 * unit, y + 5 * unit, tree, mark, unit);
    else paint_mask(p, kCollapsed, x + 16 * unit, y + 4 * unit, tree, mark, unit);
    return;
  }
  // No field is cleared here, as the box covers each of its own cells, from 15 to 24 units across
  // and 4 to 13 down.
  const ClassicBox box = classic_box(expanded);
  for (std::size_t r = 0; r < 9; ++r)
    for (std::size_t c = 0; c < 9; ++c)
      cell(p, x + (15 + static_cast<float>(c)) * unit, y + (4 + static_cast<float>(r)) * unit, unit,
           Colour::hex(box[r][c]));
}

}  // namespace chrome
