/*
 * Measures a text as one line or as wrapped lines, reserves its box at the layout cursor, then
 * paints it and reports it as a label if the item is accepted. The cursor is read before ItemSize,
 * which moves it.
 */
#include "ui/paint/text_item.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/text/style_shapers.h"
#include "ui/text/word_wrap.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/item_add.h"

namespace paint {

text::Rect text_item(std::string_view text, const TextItem& how) {
  const fonts::TextShaper& shaper = text::style_shaper(how.style);
  text::TextPainter painter(shaper);
  const std::vector<std::string> lines =
      how.wrap_width > 0 ? text::wrap_text(shaper, text, how.wrap_width) : std::vector<std::string>{std::string(text)};
  // One height, measured from an empty block, spaces all the lines evenly.
  const float line_height = painter.block_size("").second;
  float widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, shaper.width(line));
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Aligned to its end, the item spans the room the layout has left on the line.
  const float width = how.align_end ? std::max(widest, ImGui::GetContentRegionAvail().x) : widest;
  const ImRect box(at, ImVec2(at.x + width, at.y + line_height * static_cast<float>(lines.size())));
  ImGui::ItemSize(box);
  const text::Rect r{box.Min.x, box.Min.y, box.Max.x, box.Max.y};
  // The layout space is already taken, so a rejected item skips only painting and reporting, and
  // what follows keeps its place.
  if (!widgets::item_add(box, 0)) return r;
  const palette::Colour colour =
      theme::current_palette()[how.enabled ? theme::Role::text : theme::Role::text_disabled];
  ImDrawList* list = ImGui::GetWindowDrawList();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const float left = how.align_end ? box.Max.x - shaper.width(lines[i]) : box.Min.x;
    painter.paint_box(list, left, box.Min.y + line_height * static_cast<float>(i), lines[i], colour, how.right_to_left);
  }
  winui::widget_info_label(widgets::NodeRole::text, text, how.enabled);
  return r;
}

}  // namespace paint
