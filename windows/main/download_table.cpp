/*
 * Turns the App's downloads into rows of text and paints them as a four-column table under a fixed
 * header. `table_rows` gathers the strings without the toolkit; `draw_download_table` measures
 * them anew on each call, settles the columns, then draws the header and a scrolling child window.
 * Column 0 is the name, 1 the size, 2 the status and 3 the progress: headers, widths and cells all
 * rely on that order. While a node table is current, the table's node is recorded first and the
 * rows' nodes after it.
 */
#include "windows/main/download_table.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <string_view>

#include <fmt/format.h>

#include "app/app.h"
#include "app/list/row_texts.h"
#include "app/list/rows_in_order.h"
#include "app/texts/number_texts.h"
#include "app/texts/ui_language.h"
#include "ui/text/elide.h"
#include "ui/text/text_painter.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/node_windows.h"

namespace mainwin {
namespace {

using palette::Colour;
using theme::Role;

ImU32 im_colour(Colour c) { return c.value; }

// Left edges in screen pixels and full widths, padding on both sides included, by column index.
struct Columns {
  std::array<float, 4> left{};
  std::array<float, 4> width{};
};

// The three right-hand columns as wide as their widest text; the name takes what is left, at
// least a third of the table.
Columns layout(const std::vector<TableRow>& rows, const std::array<std::string_view, 4>& headers,
               const text::TextPainter& painter, float left, float width, float padding) {
  // All rows are measured, not just those in view, so the columns keep their places while the user
  // scrolls.
  std::array<float, 4> need{};
  for (std::size_t c = 0; c < 4; ++c) need[c] = painter.width(headers[c]);
  for (const TableRow& row : rows) {
    need[1] = std::max(need[1], painter.width(row.size));
    need[2] = std::max(need[2], painter.width(row.status));
    need[3] = std::max(need[3], painter.width(row.progress));
  }
  Columns out;
  float rest = width;
  for (std::size_t c = 1; c < 4; ++c) {
    out.width[c] = need[c] + 2 * padding;
    rest -= out.width[c];
  }
  // With padding 6 and texts 60, 80 and 40 wide the right columns take 72, 92 and 52. A table 600
  // wide leaves the name 384; one 240 wide would leave 24, so the name gets 80 and the columns add
  // up to 296, more than the table.
  out.width[0] = std::max(rest, width / 3);
  float x = left;
  for (std::size_t c = 0; c < 4; ++c) {
    out.left[c] = x;
    x += out.width[c];
  }
  return out;
}

}  // namespace

std::vector<TableRow> table_rows(const app::App& app) {
  std::vector<TableRow> rows;
  // The rows of the current view, in the list's order.
  for (const app::ListEntry* entry : app::rows_in_order(app)) {
    const store::Item& item = entry->item;
    const app::RowTexts texts = app::row_texts(item, app::RowFacts{});
    TableRow row;
    row.id = item.id;
    row.name = texts.file_name;
    row.size = texts.size;
    row.status = texts.status;
    row.selected = app.selection.contains(item.id);
    // An unknown or zero size never reaches the division: such a row shows full progress once
    // complete and an empty cell before that. More bytes than the size, say 1500 of 1000, count as
    // 1.0.
    if (item.size && *item.size > 0) {
      const double done = std::min(1.0, static_cast<double>(item.downloaded) / static_cast<double>(*item.size));
      row.progress = i18n::format_percent(done, 0);
    } else if (item.status == store::DownloadStatus::complete) {
      row.progress = i18n::format_percent(1.0, 0);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string row_value(const TableRow& row) { return fmt::format("{}\t{}\t{}", row.size, row.status, row.progress); }

void draw_download_table(const std::vector<TableRow>& rows, text::TextPainter& painter, float row_height) {
  const auto& pal = theme::current_palette();
  const std::array<std::string_view, 4> headers{i18n::tr("File name"), i18n::tr("Size"), i18n::tr("Status"),
                                                i18n::tr("Progress")};
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  // Rounded to whole pixels: a row 24 high gets a padding of 7, and a text block 16 high starts 4
  // below the row's top.
  const float padding = std::round(row_height * 0.3f);
  const float text_top = std::round((row_height - painter.block_size("Ag").second) / 2);
  const Columns cols = layout(rows, headers, painter, origin.x, avail.x, padding);

  ImDrawList* list = ImGui::GetWindowDrawList();
  // The header stays while the rows scroll under it.
  list->AddRectFilled(origin, ImVec2(origin.x + avail.x, origin.y + row_height), im_colour(pal[Role::header]));
  list->AddLine(ImVec2(origin.x, origin.y + row_height - 1), ImVec2(origin.x + avail.x, origin.y + row_height - 1),
                im_colour(pal[Role::header_line]));
  for (std::size_t c = 0; c < 4; ++c) {
    // The other three columns were sized to hold their captions, so the cut matters mainly for the
    // name's.
    const std::string caption = text::elide_to_width(painter.measure(), headers[c], cols.width[c] - 2 * padding);
    painter.paint_box(list, cols.left[c] + padding, origin.y + text_top, caption, pal[Role::text]);
    if (c > 0) {
      list->AddLine(ImVec2(cols.left[c], origin.y + 2), ImVec2(cols.left[c], origin.y + row_height - 2),
                    im_colour(pal[Role::header_sep]));
    }
  }
  // May be null; then no node is recorded and the drawing goes on unchanged.
  widgets::NodeTable* nodes = widgets::current_nodes();
  if (nodes) {
    widgets::Node table;
    table.id = ImGui::GetID("download-table");
    table.role = widgets::NodeRole::table;
    table.name = std::string(i18n::tr("Downloads"));
    table.author_id = "download-table";
    table.value = fmt::format("{}", rows.size());
    table.rect = {origin.x, origin.y, avail.x, avail.y};
    nodes->record(std::move(table));
  }

  ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + row_height));
  // Pushed before the child begins, since the child paints its background with the colour in force
  // at that moment.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImGui::ColorConvertU32ToFloat4(im_colour(pal[Role::list])));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  // An area shorter than the header would give a negative height, which the toolkit reads as a
  // distance from the region's far edge; it is held at 0.
  ImGui::BeginChild("rows", ImVec2(avail.x, std::max(0.0f, avail.y - row_height)), false);
  ImDrawList* rows_list = ImGui::GetWindowDrawList();
  // This position moves with the scrolling, the child's own does not. With the child at y 100,
  // rows 20 high and 50 scrolled away, `top.y` is 50: row 0 ends at 70 and is skipped, row 2 spans
  // 90 to 110 and is painted.
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const ImVec2 clip_min = ImGui::GetWindowPos();
  const float clip_bottom = clip_min.y + ImGui::GetWindowHeight();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TableRow& row = rows[i];
    const float y = top.y + static_cast<float>(i) * row_height;
    if (nodes) {
      widgets::Node node;
      // Built from the download's id, not its index, so a row keeps its node id when the order
      // changes.
      node.id = ImGui::GetID(fmt::format("row-{}", row.id).c_str());
      node.role = widgets::NodeRole::list_option;
      node.name = row.name;
      node.author_id = fmt::format("download-{}", row.id);
      node.text = row.name;
      node.value = row_value(row);
      node.rect = {origin.x, y, avail.x, row_height};
      node.position = static_cast<unsigned>(i + 1);
      node.set_size = static_cast<unsigned>(rows.size());
      node.selected = row.selected;
      nodes->record(std::move(node));
    }
    // Skips the painting only: the node is recorded above, so rows out of sight can still be read.
    // A row partly in view is painted and clipped by the child.
    if (y + row_height < clip_min.y || y > clip_bottom) continue;
    rows_list->AddLine(ImVec2(origin.x, y + row_height - 1), ImVec2(origin.x + avail.x, y + row_height - 1),
                       im_colour(pal[Role::list_grid]));
    const std::array<const std::string*, 4> cells{&row.name, &row.size, &row.status, &row.progress};
    for (std::size_t c = 0; c < 4; ++c) {
      const float room = cols.width[c] - 2 * padding;
      // A file name keeps its extension in sight; the other cells fit their column.
      const std::string shown = c == 0 ? text::middle_elide_to_width(painter.measure(), *cells[c], room)
                                       : text::elide_to_width(painter.measure(), *cells[c], room);
      painter.paint_box(rows_list, cols.left[c] + padding, y + text_top, shown, pal[Role::text]);
    }
  }
  // Painting into the draw list takes up no layout space, so this claims the rows' full height,
  // 2000 for 100 rows of 20; without it the child would have nothing to scroll.
  ImGui::Dummy(ImVec2(avail.x, static_cast<float>(rows.size()) * row_height));
  ImGui::EndChild();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
}

}  // namespace mainwin
