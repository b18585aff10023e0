#include "windows/main/status_strip.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "app/list/list_facts.h"
#include "app/list/list_ops.h"
#include "texts/ui_language.h"
#include "ui/fonts/text_shaper.h"
#include "ui/paint/full_text.h"
#include "ui/text/text_painter.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/node_table.h"
#include "ui/widgets/node_windows.h"
#include "ui/window/zoom.h"

namespace mainwin {
namespace {

using theme::Role;

// The text node of one line, with the rectangle it was painted in.
void record_line(std::string_view author_id, std::string_view whole, std::string_view shown, const text::Rect& painted) {
  widgets::NodeTable* table = widgets::current_nodes();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (!table || !window) return;
  const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
  widgets::Node node;
  node.id = window->GetID(std::string(author_id).c_str());
  node.role = widgets::NodeRole::text;
  node.name = std::string(whole);
  node.author_id = std::string(author_id);
  node.text = std::string(shown);
  node.rect = {painted.left * scale, painted.top * scale, (painted.right - painted.left) * scale,
               (painted.bottom - painted.top) * scale};
  node.enabled = true;
  table->record(std::move(node));
}

}  // namespace

std::string strip_count_text(std::size_t shown, std::size_t selected) {
  std::string text =
      i18n::catalogue().translate_plural(i18n::current_language(), shown, "{n} download", "{n} downloads");
  if (selected >= 2) {
    text += "   ";
    text += i18n::catalogue().translate_plural(i18n::current_language(), selected, "{n} selected", "{n} selected");
  }
  return text;
}

StripPlaces strip_places(const widgets::RectF& strip) {
  const float middle = std::round((strip.min_x + strip.max_x) / 2);
  return {.count_x = strip.min_x + kStripTextInset,
          .count_limit = std::max(middle, strip.min_x + kStripTextInset),
          .running_end = strip.max_x - kStripEndInset,
          .middle_y = strip.max_y - kStripLineAboveBottom};
}

StripTexts strip_texts(const app::App& app, std::size_t shown) {
  // Counted in the pass over the list, not by a search of the list for each selected id.
  app::ListFacts scratch;
  const std::size_t selected = app::current_list_facts(app, scratch).selected;
  return {strip_count_text(shown, selected), app::running_status_text(app)};
}

void draw_status_strip(const StripTexts& texts, text::TextPainter& tp, const fonts::TextShaper& shaper,
                       const widgets::RectF& strip) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (!window) return;
  const float zoom = window::zoom_factor();
  const paint::Painter p{window->DrawList, ImGui::GetIO().DisplayFramebufferScale.x};
  const palette::Colour colour = theme::current_palette()[Role::text];
  const StripPlaces at = strip_places(strip);
  // The line's block centred on the middle; painting takes the baseline less one.
  const fonts::LineLayout line = shaper.line("0");
  const float baseline = std::round(at.middle_y * zoom - line.height / 2.0f + line.baseline) - 1;

  // Lines of a right-to-left UI are laid out from the right, so a translation's numbers and
  // words keep their order.
  struct Paragraphs {
    text::TextPainter& tp;
    ~Paragraphs() { tp.set_right_to_left(false); }
  } const paragraphs{tp};
  tp.set_right_to_left(widgets::in_mirror_span());
  const paint::Label count = paint::label_with_tip(p, tp, at.count_x * zoom, baseline, texts.count, colour,
                                                   at.count_limit * zoom, paint::full_text_id({"strip-left"}));
  record_line("strip-left", texts.count, count.cut ? "" : texts.count, count.rect);
  if (!texts.running) return;
  // What the count leaves: its painted end (logical) and the gap.
  const float count_end = at.count_x * zoom + (count.rect.right - count.rect.left);
  const paint::Label running = paint::label_elided_at(p, tp, at.running_end * zoom - 1, baseline, *texts.running,
                                                      colour, count_end + kStripGap * zoom);
  record_line("strip-right", *texts.running, running.cut ? "" : *texts.running, running.rect);
}

}  // namespace mainwin
