/*
 * Draws the boxed, scrolling tables, either with columns the caller describes or as the fixed
 * three-column connection list. Both go through the same steps in each frame: table_box paints the
 * background, the captions go on top, scroll_position settles the first visible row, and the rows
 * from there on are painted inside a clip rectangle. That first row is kept between frames in
 * ImGui's window storage. Box, scrolling and cell painting are shared, so an offset changed there
 * moves both tables.
 */
#include "windows/progress/connection_table.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include <fmt/format.h>

#include "i18n/placeholders.h"
#include "texts/ui_language.h"
#include "ui/controls/check_box.h"
#include "ui/controls/context_menus.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/wheel_scroll.h"
#include "ui/icons/file_icons.h"
#include "ui/paint/full_text.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/node_table.h"
#include "ui/widgets/node_windows.h"
#include "windows/dialogs/body_parts.h"
#include "windows/progress/body_paint.h"

namespace progress {
namespace {

using theme::Role;
// Row height and the top of the first row, in points. table_box writes the same 299 for its bottom
// edge, so the two have to change together.
constexpr float kRow = 17, kTop = 299;

struct BoxShape {
  float header_right;  // last column of the header band
  float rows_right;    // right edge of the rows area
};

// The frame, the field, the header band with its separators and captions.
void table_box(dialog::BodyContext& b, float x, float y, int k, BoxShape shape, std::span<const float> separators) {
  const theme::ThemePalette& palette = theme::current_palette();
  // Six visible rows give 299 + 17 * 6 = 401. The fills below run from back to front, each
  // covering part of the one before, so their order matters.
  const float bottom = 299 + kRow * static_cast<float>(k);
  fill_points(b, x + 17, y + 273, x + 530, y + bottom, palette[Role::list_frame]);
  fill_points(b, x + 18, y + 274, x + 528, y + bottom - 2, palette[Role::field]);
  fill_points(b, x + 19, y + 275, x + shape.header_right, y + 298, palette[Role::header]);
  for (const float s : separators) fill_points(b, x + s, y + 275, x + s, y + 298, palette[Role::header_sep]);
}

// The first visible row, kept under `memory` in the window's storage, clamped to the rows; the
// wheel over the rows and the scroll bar move it.
std::size_t scroll_position(dialog::BodyContext& b, ImGuiID memory, float x, float y, int k, float rows_right,
                            std::size_t rows) {
  ImGuiStorage* storage = ImGui::GetStateStorage();
  // The largest allowed first row: 10 rows with 6 visible give 4. The comparison comes first
  // because the unsigned subtraction would wrap when there are fewer rows than places.
  const std::size_t most = rows > static_cast<std::size_t>(k) ? rows - static_cast<std::size_t>(k) : 0;
  // The list may have shrunk since the last frame, so the stored value is clamped before use: a
  // stored 4 becomes 2 when 8 rows are left.
  auto first = static_cast<std::int64_t>(std::clamp<std::int64_t>(storage->GetInt(memory, 0), 0, std::int64_t(most)));
  // ImGui's hover test knows nothing of right-to-left layout, so the rectangle is mirrored before
  // it is compared with the pointer.
  const widgets::RectF area = widgets::mirror_rect(rect_points(b, x + 19, y + kTop, x + rows_right, y + kTop + kRow * k - 2));
  if (ImGui::IsMouseHoveringRect({area.min_x, area.min_y}, {area.max_x, area.max_y}, false)) {
    first += winui::wheel_rows(memory, b.pt(kRow), static_cast<float>(k));
    first = std::clamp<std::int64_t>(first, 0, std::int64_t(most));
  }
  if (rows > static_cast<std::size_t>(k)) {
    // The table's own id is pushed so that two tables in one window get different scroll bar ids.
    ImGui::PushID(static_cast<int>(memory));
    const ImGuiID bar = ImGui::GetID("bar");
    ImGui::PopID();
    // The bar works on a fractional offset; the result is rounded back to a whole row, so the top
    // row is not left half scrolled.
    float offset = static_cast<float>(first);
    const widgets::RectF r =
        widgets::mirror_rect(rect_points(b, x + 511, y + 275, x + 528, y + 275 + kRow * k + 22 + 1));
    if (winui::scroll_bar(bar, r, true, static_cast<float>(rows), static_cast<float>(k), 1, offset, b.scale))
      first = std::clamp<std::int64_t>(std::llround(offset), 0, std::int64_t(most));
  }
  // Written back in each frame, so a position clamped by a shorter list stays there when the list
  // grows again.
  storage->SetInt(memory, static_cast<int>(first));
  return static_cast<std::size_t>(first);
}

// A cell's text cut at `right`, copyable under its key, whole as the tooltip when cut; painted as
// `shown` when given (the text in direction isolates), its node then showing that.
void paint_cell(dialog::BodyContext& b, float x, float baseline, float right, const std::string& text,
                const std::string& key, const std::string* shown = nullptr) {
  // The label is painted first because the copyable zone needs its final rectangle and whether it
  // was cut. The zone gets the plain text, so the direction isolates in `shown` do not reach it.
  const paint::Label l = paint::label_elided(b.painter, b.text, b.at_x(x), b.at_y(baseline), shown ? *shown : text,
                                             theme::current_palette()[Role::text], b.at_x(right), b.right_to_left);
  const winui::TextResponse cell =
      winui::copyable_text({l.rect.left, l.rect.top, l.rect.right, l.rect.bottom}, key, text, l.cut);
  if (widgets::NodeTable* nodes = widgets::current_nodes(); nodes && shown)
    if (widgets::Node* node = nodes->recorded(cell.id)) node->text = l.text;
}

winui::RowKey row_key(std::string_view id_text, std::uint64_t id_number, std::size_t row) {
  // Three 8-byte fields: hash of the table's name, its number, the row index. std::hash is only
  // dependable within one run of the program, so the key must not be stored. The index is part of
  // it, so a key belongs to a position and not to a file.
  winui::RowKey key{};
  const std::uint64_t h = std::hash<std::string_view>{}(id_text);
  std::memcpy(key.data(), &h, 8);
  std::memcpy(key.data() + 8, &id_number, 8);
  const std::uint64_t r = row;
  std::memcpy(key.data() + 16, &r, 8);
  return key;
}

}  // namespace

TableToggle connection_table(dialog::BodyContext& b, float x, float y, std::string_view id_text,
                             std::uint64_t id_number, std::span<const TableColumn> columns,
                             std::span<const float> separators, std::span<const Row> rows, bool check_column,
                             std::optional<std::span<const bool>> checks, int visible_rows) {
  const BoxShape shape{527, 527};
  table_box(b, x, y, visible_rows, shape, separators);
  const theme::ThemePalette& palette = theme::current_palette();
  for (const TableColumn& c : columns)
    b.text.paint(b.painter.list, b.at_x(x + c.offset), b.at_y(y + 290), c.caption, palette[Role::text], b.right_to_left);

  // Name and number together make the id, so each table remembers its own scroll position.
  const ImGuiID memory = ImGui::GetID(fmt::format("torrent-table:{}:{}", id_text, id_number).c_str());
  const std::size_t first = scroll_position(b, memory, x, y, visible_rows, shape.rows_right, rows.size());
  TableToggle out;
  const widgets::RectF clip =
      widgets::mirror_rect(rect_points(b, x + 19, y + kTop, x + shape.rows_right, y + kTop + kRow * visible_rows - 2));
  // The row area is 2 points shorter than its rows (100 points for six rows of 17), so the last
  // row is trimmed here to keep it off the frame. The pop after the loop must stay paired with
  // this push.
  b.painter.list->PushClipRect({clip.min_x, clip.min_y}, {clip.max_x, clip.max_y}, true);
  for (std::size_t i = first; i < rows.size() && i < first + static_cast<std::size_t>(visible_rows); ++i) {
    const float top = y + kTop + kRow * static_cast<float>(i - first);
    for (std::size_t cell = 0; cell < rows[i].size(); ++cell) {
      // Each cell starts at its column's offset; a cell beyond the described columns falls back to
      // 25.
      float cx = x + (cell < columns.size() ? columns[cell].offset : 25);
      if (cell == 0 && check_column) {
        // A row without a matching check state gets no box, and its icon then stands where the box
        // would have been.
        if (checks && i < checks->size()) {
          // A local copy: a click is reported through the result and the caller's states stay as
          // they were, so the caller has to apply the change.
          bool value = (*checks)[i];
          // The tick mirrors its box itself, as every row tick does.
          if (winui::row_check(b.painter, b.at_x(cx - 4), b.at_y(top + 2), value, rows[i][0], row_key(id_text, id_number, i)))
            out = {true, i};
          // With an offset of 25 the box is drawn at 21, the icon at 25 + 17 - 4 = 38 and the name
          // at 25 + 17 + 16 = 58.
          cx += 17;
        }
        fileicons::paint_file_icon_at(b.painter, fileicons::FileName{rows[i][0]}, b.at_x(cx - 4), b.at_y(top), b.pt(16));
        cx += 16;
      }
      // Text ends 4 points before the separator that closes its column; a cell with no separator
      // of its own may run to 520.
      const float right = x + (cell < separators.size() ? separators[cell] - 4 : 520);
      // A file name reads left to right in a line of either direction, its extension at its end,
      // as the download list shows it.
      const std::string file_name = cell == 0 && check_column ? intl::isolate_ltr(rows[i][0]) : std::string();
      paint_cell(b, cx, top + 12, right, rows[i][cell], fmt::format("{}:{}:{}:{}", id_text, id_number, i, cell),
                 file_name.empty() ? nullptr : &file_name);
    }
  }
  b.painter.list->PopClipRect();
  return out;
}

void web_connection_list(dialog::BodyContext& b, std::span<const Row> rows) {
  constexpr int k = 6;
  const float separators[] = {48, 148, 498};
  // Header and rows end by 511, where the scroll bar begins, so the bar does not cover them.
  table_box(b, 0, 0, k, {510, 511}, separators);
  const theme::ThemePalette& palette = theme::current_palette();
  const std::string number = std::string(i18n::tr("N."));
  // A caption wider than the 21 points between 25 and its limit at 46 starts 4 points further
  // left, which gives it 25.
  const float number_x = b.text.width(number) / b.scale > 21 ? 21 : 25;
  const struct {
    std::string caption;
    float x, right;
  } heads[] = {{number, number_x, 46}, {std::string(i18n::tr("Downloaded")), 55, 146}, {std::string(i18n::tr("Info")), 155, 496}};
  for (const auto& h : heads) {
    const paint::Label shown = paint::label_with_tip(b.painter, b.text, b.at_x(h.x), b.at_y(290), h.caption, palette[Role::text],
                                                     b.at_x(h.right), paint::full_text_id({"connections-head", fmt::format("{}", h.x)}));
    dialogs::record_text(shown.rect, h.caption, false, shown.text);
  }

  const ImGuiID memory = ImGui::GetID("conn-scroll");
  const std::size_t first = scroll_position(b, memory, 0, 0, k, 511, rows.size());
  const widgets::RectF clip = widgets::mirror_rect(rect_points(b, 19, kTop, 511, kTop + kRow * k - 2));
  b.painter.list->PushClipRect({clip.min_x, clip.min_y}, {clip.max_x, clip.max_y}, true);
  for (std::size_t i = first; i < rows.size() && i < first + k; ++i) {
    const float top = kTop + kRow * static_cast<float>(i - first);
    // Three cells are read without a check, so each row passed in must have at least that many.
    const Row& r = rows[i];
    // The keys use the connection's shown number instead of the row index, so they stay with the
    // connection when the list scrolls or changes order.
    paint_cell(b, 33, top + 12, 46, r[0], fmt::format("conn-n:{}", r[0]));
    paint_cell(b, 56, top + 12, 146, r[1], fmt::format("conn-bytes:{}", r[0]));
    paint_cell(b, 155, top + 12, 507, r[2], fmt::format("conn:{}", r[0]));
  }
  b.painter.list->PopClipRect();
}

}  // namespace progress
