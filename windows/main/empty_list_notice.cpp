/*
 * Chooses the wording for a list that shows no row, places it and draws it, handing back an action
 * when its link is clicked. `notice_texts` and `notice_places` are pure; the places are in points,
 * left to right, and `empty_list_notice` applies the zoom and the mirroring as it draws. Nothing
 * is kept from one frame to the next.
 */
#include "windows/main/empty_list_notice.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "app/list/column_filters.h"
#include "app/list/list_ops.h"
#include "ui/controls/link.h"
#include "ui/text/style_shapers.h"
#include "ui/text/text_painter.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/mirror.h"
#include "ui/window/zoom.h"

namespace mainwin {
namespace {

using theme::Role;

constexpr float kCircleRadius = 19;

}  // namespace

// The order matters: filters over an empty list still give "No downloads yet", because the view
// then holds nothing for them to hide.
NoticeTexts notice_texts(bool filter_active, bool view_has_downloads, bool list_empty) {
  if (filter_active && view_has_downloads) {
    return {"No downloads match the filters", "The column filters hide every download in this view.",
            "Clear all filters", app::ActionKind::ClearFilters};
  }
  if (list_empty) {
    return {"No downloads yet", "The downloads you add, or drop on this window, show here.", "Add new download",
            app::ActionKind::AddUrl};
  }
  return {"No downloads here", "This category or queue holds no downloads yet.", "Show all downloads",
          app::ActionKind::ShowAll};
}

NoticePlaces notice_places(const widgets::RectF& list) {
  const float middle_y = (list.min_y + list.max_y) / 2;
  // A list from y 100 to 500 has its middle at 300: the anchor is 241, the circle 261, the title
  // 307, the text 328 and the link 355. From 100 to 200 the middle would give 91, above the list,
  // so the anchor stays at 116.
  const float anchor = std::max(list.min_y + 16, middle_y - 59);
  NoticePlaces at;
  at.x = (list.min_x + list.max_x) / 2;
  at.circle_y = anchor + 20;
  at.title_y = anchor + 66;
  at.text_y = at.title_y + 21;
  at.link_y = at.text_y + 27;
  return at;
}

std::optional<app::Action> empty_list_notice(const app::App& app, const widgets::RectF& list, std::size_t shown) {
  if (shown != 0) return std::nullopt;
  const app::ColumnFlags visible = app::visible_columns(app.columns ? app.columns->visible : std::vector<bool>{});
  const bool filtered = app::filters_act(app.column_filters, visible);
  // Whether the column filters hide what the category or queue holds (a walk only while they act).
  const bool view_has_downloads =
      filtered && std::ranges::any_of(app.items, [&](const app::ListEntry& entry) {
        // One download in the view settles it, so the walk stops at the first match.
        return app::view_matches(app, app.view, entry.item);
      });
  const NoticeTexts texts = notice_texts(filtered, view_has_downloads, app.items.empty());
  const float zoom = window::zoom_factor();
  const NoticePlaces at = notice_places(list);
  const theme::ThemePalette& pal = theme::current_palette();
  const theme::Theme& t = theme::current_theme();

  // A window of its own over the list's middle, drawn after the list and so above it.
  const widgets::RectF box = widgets::mirror_rect(
      {list.min_x * zoom, (at.circle_y - kCircleRadius - 2) * zoom, list.max_x * zoom, (at.link_y + 8) * zoom});
  // The box starts 2 points above the circle's top and ends 8 below the link's baseline, leaving
  // room for the line and the letters' tails.
  ImGui::SetCursorScreenPos(ImVec2(box.min_x, box.min_y));
  ImGui::BeginChild("empty-notice", ImVec2(box.max_x - box.min_x, box.max_y - box.min_y), false,
                    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImU32 muted = palette::straight_rgba(pal[Role::text_muted]);

  // The circle and the arrow in it, in the notice text's colour.
  const float cx = widgets::mirror_interval(at.x * zoom, 0).first, cy = at.circle_y * zoom;
  draw->AddCircle(ImVec2(cx, cy), kCircleRadius * zoom, muted, 48, 1.5f * zoom);
  draw->AddLine(ImVec2(cx, cy - 10 * zoom), ImVec2(cx, cy + 9 * zoom), muted, 1.5f * zoom);
  // The head's two strokes meet at the shaft's lower end, 9 points below the centre. The figure is
  // symmetric, so mirroring the centre alone is enough.
  draw->AddLine(ImVec2(cx - 7 * zoom, cy + 2 * zoom), ImVec2(cx, cy + 9 * zoom), muted, 1.5f * zoom);
  draw->AddLine(ImVec2(cx + 7 * zoom, cy + 2 * zoom), ImVec2(cx, cy + 9 * zoom), muted, 1.5f * zoom);

  // The title in bold, the text under it, both centred; painting takes the baseline less one.
  const auto centred = [&](text::TextPainter& tp, std::string_view line, float baseline, Role colour) {
    tp.paint(draw, at.x * zoom - tp.width(line) / 2, baseline * zoom - 1, line, pal[colour], widgets::in_mirror_span(), false);
  };
  text::TextPainter bold(text::shaper(fonts::Family::arial_bold, t.sizes[theme::Size::font_ui_bold]));
  text::TextPainter plain(text::shaper(fonts::Family::ui, t.sizes[theme::Size::font_ui]));
  centred(bold, text::translate(texts.title), at.title_y, Role::text);
  centred(plain, text::translate(texts.text), at.text_y, Role::text_muted);
  // Measured on the translation although the link is handed the English text, so the centring
  // holds only while the link shows that same translation.
  const float link_x = at.x * zoom - plain.width(text::translate(texts.link)) / 2;
  const bool clicked = winui::link(plain, link_x, at.link_y * zoom, texts.link, "empty-action");
  // Comes before either return, as a child once begun must be ended whether or not the link was
  // clicked.
  ImGui::EndChild();
  if (!clicked) return std::nullopt;
  return app::Action{.kind = texts.action};
}

}  // namespace mainwin
