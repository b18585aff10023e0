#include "windows/options/page_tabs.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/texts/ui_language.h"
#include "ui/controls/tab_sheet.h"
#include "ui/widgets/keyboard.h"

namespace options {
namespace {

constexpr std::array<std::string_view, 12> kCaptions{
    "General", "File types", "Save to", "Downloads", "Connection", "Proxy / Socks",
    "Sites Logins", "Accounts", "Sounds", "Regional", "Archives", "Remote",
};

// Six tabs sharing the row from 8 to 419 in English; translated captions are laid out by the sheet.
std::vector<winui::DesignedTab> row_tabs(std::span<const std::size_t> pages) {
  std::vector<winui::DesignedTab> tabs;
  constexpr float kStep = (419.0f - 8.0f) / 6.0f;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const float x0 = 8 + kStep * static_cast<float>(i);
    const float x1 = i + 1 == pages.size() ? 419 : x0 + kStep - 1;
    tabs.push_back({.caption = std::string(kCaptions[pages[i]]), .sel_x0 = x0 - 2, .sel_x1 = x1 + 2, .x0 = x0, .x1 = x1});
  }
  return tabs;
}

std::size_t order_position(std::size_t page) {
  const auto at = std::ranges::find(kTabOrder, page);
  return at == kTabOrder.end() ? 0 : static_cast<std::size_t>(at - kTabOrder.begin());
}

}  // namespace

std::size_t page_after(std::size_t page, int steps) {
  const int n = static_cast<int>(kTabOrder.size());
  const int at = (static_cast<int>(order_position(page)) + steps % n + n) % n;
  return kTabOrder[static_cast<std::size_t>(at)];
}

std::optional<std::size_t> page_tabs(dialog::BodyContext& b, std::size_t page) {
  const std::span<const std::size_t> row_a(kTabOrder.data(), 6);
  const std::span<const std::size_t> row_b(kTabOrder.data() + 6, 6);
  const bool a_in_front = page < 5 || page == 11;
  const std::span<const std::size_t> front = a_in_front ? row_a : row_b;
  const std::span<const std::size_t> back = a_in_front ? row_b : row_a;
  const std::size_t in_front = static_cast<std::size_t>(std::ranges::find(front, page) - front.begin());
  const intl::Catalogue& catalogue = i18n::catalogue();
  const intl::LanguageIndex language = i18n::current_language();

  std::optional<std::size_t> chosen;
  // The back row first: its own page band lies under the front row's tabs and the page frame.
  ImGui::PushID("opt-tab-back");
  const std::vector<winui::DesignedTab> back_tabs = row_tabs(back);
  if (const auto got = winui::tab_sheet(b.at_x(0), {b.at_x(6), b.at_y(7), b.at_x(424), b.at_y(47)}, back_tabs,
                                        back_tabs.size(), catalogue, language))
    chosen = back[*got];
  ImGui::PopID();
  ImGui::PushID("opt-tab-front");
  const std::vector<winui::DesignedTab> front_tabs = row_tabs(front);
  if (const auto got = winui::tab_sheet(b.at_x(0), {b.at_x(6), b.at_y(25), b.at_x(424), b.at_y(470)}, front_tabs,
                                        in_front, catalogue, language))
    chosen = front[*got];
  ImGui::PopID();
  if (chosen) return chosen;

  const widgets::TabSwitch keys = widgets::tab_switch_keys(widgets::current_input());
  if (keys.next) return page_after(page, 1);
  if (keys.previous) return page_after(page, -1);
  return std::nullopt;
}

}  // namespace options
