/*
 * Supplies the pointer, text and column-label helpers that the list's parts share during a frame.
 * Callers work in unmirrored points, and the scale s and the mirroring are applied here on the way
 * in or out.
 */
#include "windows/list/list_pass.h"

#include <imgui.h>

#include <cmath>

#include "texts/ui_language.h"
#include "ui/text/elide.h"

namespace list {
namespace {

constexpr std::string_view kHeaders[] = {"File Name",   "Q",     "Size",   "Status", "Time left", "Transfer rate",
                                         "Last Try Date", "Description", "Added", "Source", "Peers", "Share ratio"};

}  // namespace

float ListPass::pointer_x() const { return unmirror(ImGui::GetIO().MousePos.x); }
float ListPass::pointer_y() const { return ImGui::GetIO().MousePos.y / s; }

void ListPass::text_at(float x, float box_top, std::string_view line, palette::Colour c) const {
  // Mirroring needs the line's width as well as its start, since the left edge of the mirrored
  // interval depends on both.
  tp.paint_box(p.list, widgets::mirror_interval(x * s, width(line) * s).first, box_top * s, line, c, rtl);
}

float ListPass::width(std::string_view text) const { return state.widths.width(tp, &tp.measure(), s, text) / s; }

std::pair<std::string, bool> ListPass::fitted(const std::string& text, float room) const {
  if (width(text) <= room) return {text, false};
  return {text::elide_to_width(tp.measure(), text, room * s), true};
}

std::string column_header(std::size_t column) {
  // An index past the table gives an empty text instead of a read beyond kHeaders.
  if (column >= std::size(kHeaders)) return {};
  return std::string(i18n::catalogue().translate_in_context(i18n::current_language(), "column", kHeaders[column]));
}

std::string column_name(std::size_t column) {
  if (column != 1) return column_header(column);
  return std::string(i18n::catalogue().translate_in_context(i18n::current_language(), "column", "Queue"));
}

}  // namespace list
