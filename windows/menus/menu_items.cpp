/*
 * Builds menu items from plain lists: one text per queue, column or size is translated or
 * formatted, has its "&" doubled and is interned, so an item carries just a view. An item's value
 * is its index in the source list, except for sizes, where it is the size itself. The interned set
 * is shared by the process and nothing here removes from it, so it grows with each distinct label.
 */
#include "windows/menus/menu_items.h"

#include <array>
#include <set>

#include "app/list/column_defaults.h"
#include "app/queues/queue_names.h"
#include "process/process_values.h"
#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"

namespace menus {

namespace {

// The position is the column number that column_items delivers as the value, so the order must
// follow the list's columns. A caption left out would become an empty label, not a compile error.
constexpr std::array<std::string_view, app::kColumnCount> kColumnCaptions{
    "File Name", "Queue",   "Size",  "Status", "Time left", "Transfer rate", "Last Try Date",
    "Description", "Added", "Source", "Peers", "Share ratio"};

std::string_view label(std::string_view translated) { return intern_text(escape_ampersands(translated)); }

}  // namespace

// "A & B" becomes "A && B". Doubling twice would show two, so pass raw text.
std::string escape_ampersands(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

std::string_view intern_text(std::string_view text) {
  auto& interned = process::interned_texts();
  // The lock covers both the insertion and the reading of the element. For a text already kept,
  // emplace returns the existing element.
  const std::lock_guard lock(interned.mutex);
  // Elements of a std::set never move, so the view stays valid for the life of the process.
  return *interned.value.emplace(text).first;
}

std::vector<MenuItem> queue_command_items(std::span<const store::Queue> queues, std::span<const bool> running,
                                          QueueMenu menu) {
  const auto pattern = i18n::tr(menu == QueueMenu::start ? "Start {queue}" : "Stop {queue}");
  std::vector<MenuItem> items;
  items.reserve(queues.size());
  for (std::size_t i = 0; i < queues.size(); ++i) {
    // A queue without a flag counts as idle: with three queues and two flags, the third can be
    // started but not stopped.
    const bool is_running = i < running.size() && running[i];
    // The name goes in before label() doubles the "&", so a queue shown as "R&D" gives "Start
    // R&&D".
    const auto text = intl::fill_placeholders(pattern, {{"queue", app::shown_queue_name(queues[i].name)}});
    items.push_back(MenuItem{.kind = ItemKind::command,
                             .enabled = menu == QueueMenu::start ? !is_running : is_running,
                             .label = label(text),
                             .value = i});
  }
  return items;
}

std::vector<MenuItem> column_items(std::span<const bool> visible) {
  std::vector<MenuItem> items;
  items.reserve(kColumnCaptions.size());
  for (std::size_t c = 0; c < kColumnCaptions.size(); ++c) {
    const auto text = i18n::catalogue().translate_in_context(i18n::current_language(), "column", kColumnCaptions[c]);
    // Column 0 is checked and disabled whatever `visible` says; a column beyond the end of
    // `visible` is unchecked.
    items.push_back(MenuItem{.kind = ItemKind::check,
                             .enabled = c != 0,
                             .checked = c == 0 || (c < visible.size() && visible[c]),
                             .label = label(text),
                             .value = c});
  }
  return items;
}

std::vector<MenuItem> interface_size_items(std::span<const std::uint32_t> sizes, std::uint32_t current) {
  std::vector<MenuItem> items;
  items.reserve(sizes.size());
  // The divisor is 100.0 so that 125 gives 1.25; an integer division would give 1.
  for (const auto size : sizes)
    items.push_back(MenuItem{.kind = ItemKind::radio,
                             .checked = size == current,
                             .label = label(i18n::format_percent(size / 100.0, 0)),
                             .value = size});
  return items;
}

}  // namespace menus
