/*
 * Turns an edit box's history and a combo box's choices into menu items whose value is the index
 * in the list given. History is shortened but not translated, while choices are translated and
 * keep their full length.
 */
#include "windows/menus/popup_items.h"

#include <algorithm>

#include "texts/ui_language.h"
#include "core/utf8.h"

namespace winui {

namespace {

// Head, ellipsis and tail make 36 + 1 + 35 = 72, so a shortened entry is exactly as long as the
// limit.
constexpr std::size_t kHistoryLimit = 72;
constexpr std::size_t kHistoryHead = 36;
constexpr std::size_t kHistoryTail = 35;

// Byte offsets where each character starts; a malformed byte counts as one character.
std::vector<std::size_t> char_starts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size();) {
    starts.push_back(at);
    // At least one byte forward, or a length of 0 would loop forever.
    at += std::max<std::size_t>(utf8::sequence_length(text, at), 1);
  }
  return starts;
}

std::string shortened(std::string_view entry) {
  const auto starts = char_starts(entry);
  // Counts characters, not bytes, so no cut falls inside one. With 73 characters, the tail starts
  // at 73 - 35 = 38 and characters 36 and 37 give way to the ellipsis.
  if (starts.size() <= kHistoryLimit) return std::string(entry);
  std::string out(entry.substr(0, starts[kHistoryHead]));
  out += "\u2026";
  out += entry.substr(starts[starts.size() - kHistoryTail]);
  return out;
}

}  // namespace

std::vector<menus::MenuItem> history_items(std::span<const std::string> entries) {
  std::vector<menus::MenuItem> items;
  items.reserve(entries.size());
  // Shortened before doubling, so an "&&" pair is never split and counts as one character.
  for (std::size_t i = 0; i < entries.size(); ++i)
    items.push_back(menus::MenuItem{.label = menus::intern_text(menus::escape_ampersands(shortened(entries[i]))),
                                    .value = i});
  return items;
}

// A `current` past the end checks nothing.
std::vector<menus::MenuItem> choice_items(std::span<const std::string_view> choices, std::size_t current) {
  std::vector<menus::MenuItem> items;
  items.reserve(choices.size());
  for (std::size_t i = 0; i < choices.size(); ++i)
    items.push_back(menus::MenuItem{.kind = menus::ItemKind::radio,
                                    .checked = i == current,
                                    .label = menus::intern_text(menus::escape_ampersands(i18n::tr(choices[i]))),
                                    .value = i});
  return items;
}

}  // namespace winui
