#include "windows/options/page_tabs.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include <imgui.h>

#include "texts/ui_language.h"
#include "ui/controls/tab_sheet.h"
#include "ui/widgets/keyboard.h"

namespace options {
namespace {

constexpr std::array<std::string_view, 12> kCaptions{
    "General", "File types", "Save to", "Downloads", "Connection", "Proxy / Socks",
    "Sites Logins", "Accounts", "Sounds", "Regional", "Archives", "Remote",
};

// Six tabs sharing the row from 8 to 419 in every language: each as wide as its translated caption
// and 16 pt, the room left shared out evenly; captions that do not fit are cut to a common width.
std::vector<winui::DesignedTab> row_tabs(const text::TextMeasure& m, float scale, std::span<const std::size_t> pages,
                                         const intl::Catalogue& catalogue, intl::LanguageIndex language) {
  constexpr float kLeft = 8, kRight = 419, kSpace = kRight - kLeft;
  std::vector<float> needs;
  for (const std::size_t page : pages)
    needs.push_back(std::ceil(m.width(catalogue.translate(language, kCaptions[page])) / scale) + 16);
  float total = 0;
  for (const float need : needs) total += need;
  const float extra = std::floor((kSpace - total) / static_cast<float>(needs.size()));
  const float cap = winui::width_cap(needs, kSpace);
  std::vector<winui::DesignedTab> tabs;
  float x = kLeft;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const float x1 = i + 1 == pages.size() ? kRight : x + (extra >= 0 ? needs[i] + extra : std::min(needs[i], cap));
    tabs.push_back({.caption = std::string(kCaptions[pages[i]]), .sel_x0 = x - (x == kLeft ? 2 : 1), .sel_x1 = x1 + 2,
                    .x0 = x, .x1 = x1, .fitted = true});
    x = x1;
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

std::optional<std::size_t> page_tabs(dialog::BodyContext& b, std::size_t shown) {
  // The keys first, so that the strip shows the page they chose in the same frame and its tab
  // takes over the keyboard from a control of the page left (a tab sheet's Ctrl+Tab).
  const widgets::TabSwitch keys = widgets::tab_switch_keys(widgets::current_input());
  std::optional<std::size_t> keyed;
  if (keys.next) {
    keyed = page_after(shown, 1);
  } else if (keys.previous) {
    keyed = page_after(shown, -1);
  }
  const std::size_t page = keyed.value_or(shown);
  const std::span<const std::size_t> row_a(kTabOrder.data(), 6);
  const std::span<const std::size_t> row_b(kTabOrder.data() + 6, 6);
  const bool a_in_front = page < 5 || page == 11;
  const std::span<const std::size_t> front = a_in_front ? row_a : row_b;
  const std::span<const std::size_t> back = a_in_front ? row_b : row_a;
  const std::size_t in_front = static_cast<std::size_t>(std::ranges::find(front, page) - front.begin());
  const intl::Catalogue& catalogue = i18n::catalogue();
  const intl::LanguageIndex language = i18n::current_language();

  std::optional<std::size_t> chosen;
  // Each row keeps its own ids wherever it stands, so a request made to a tab of one row never
  // reaches the tab that takes its place when the rows swap.
  const char* back_id = a_in_front ? "opt-tab-row-b" : "opt-tab-row-a";
  const char* front_id = a_in_front ? "opt-tab-row-a" : "opt-tab-row-b";
  // The back row first: its own page band lies under the front row's tabs and the page frame.
  ImGui::PushID(back_id);
  const std::vector<winui::DesignedTab> back_tabs = row_tabs(b.text.measure(), b.scale, back, catalogue, language);
  if (const auto got = winui::tab_sheet(b.at_x(0), {b.at_x(6), b.at_y(7), b.at_x(424), b.at_y(47)}, back_tabs,
                                        back_tabs.size(), catalogue, language))
    chosen = back[*got];
  ImGui::PopID();
  ImGui::PushID(front_id);
  const std::vector<winui::DesignedTab> front_tabs = row_tabs(b.text.measure(), b.scale, front, catalogue, language);
  if (const auto got = winui::tab_sheet(b.at_x(0), {b.at_x(6), b.at_y(25), b.at_x(424), b.at_y(470)}, front_tabs,
                                        in_front, catalogue, language, true))
    chosen = front[*got];
  ImGui::PopID();
  // A tab clicked in the same frame wins over the keys.
  return chosen ? chosen : keyed;
}

}  // namespace options
