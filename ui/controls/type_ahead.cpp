#include "ui/controls/type_ahead.h"

#include <imgui.h>
#include <unicode/unistr.h>

#include "ui/widgets/frame_input.h"
#include "ui/widgets/keyboard.h"

namespace winui {

std::string without_control_characters(std::string_view typed) {
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(typed.data(), static_cast<std::int32_t>(typed.size())));
  icu::UnicodeString kept;
  for (std::int32_t i = 0; i < u.length();) {
    const UChar32 c = u.char32At(i);
    if (c >= 32 && !(c >= 127 && c <= 159)) kept.append(c);
    i += U16_LENGTH(c);
  }
  std::string out;
  kept.toUTF8String(out);
  return out;
}

std::string lower_case(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  u.toLower();
  std::string out;
  u.toUTF8String(out);
  return out;
}

bool type_ahead_takes(const std::optional<TypeAheadRecord>& record, std::string_view typed, double now) {
  if (typed.empty()) return false;
  if (typed.find_first_not_of(" \t\r\n") != std::string_view::npos) return true;
  return record && !record->text.empty() && now - record->at <= kTypeAheadPause;
}

TypeAheadSearch extend_type_ahead(std::optional<TypeAheadRecord>& record, std::string_view typed, double now) {
  if (!record || now - record->at > kTypeAheadPause) record = TypeAheadRecord{};
  record->text += lower_case(typed);
  record->at = now;
  // One character pressed again and again: search for it alone, from the row after the current one.
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(record->text);
  const UChar32 first = u.char32At(0);
  bool same = u.length() > 0;
  for (std::int32_t i = 0; i < u.length();) {
    const UChar32 c = u.char32At(i);
    same = same && c == first;
    i += U16_LENGTH(c);
  }
  if (!same) return {record->text, false};
  std::string one;
  u.tempSubString(0, U16_LENGTH(first)).toUTF8String(one);
  return {one, true};
}

std::optional<std::size_t> find_by_prefix(std::size_t count, const std::function<std::string(std::size_t)>& text_at,
                                          std::optional<std::size_t> current, const TypeAheadSearch& search) {
  if (count == 0 || search.text.empty()) return std::nullopt;
  std::size_t start = current.value_or(0);
  if (search.from_next && current) start = *current + 1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = (start + i) % count;
    if (lower_case(text_at(at)).starts_with(search.text)) return at;
  }
  return std::nullopt;
}

bool row_list_type_ahead(RowSelection& selection, std::string_view list_salt, std::span<const std::string> rows,
                         std::span<const std::size_t> order) {
  const std::string typed = without_control_characters(widgets::typed_text(widgets::current_input()));
  const std::size_t count = std::min(rows.size(), order.size());
  if (count == 0) return false;
  widgets::UiState& ui = widgets::ui_state();
  const widgets::WidgetId id = widgets::state_id("row-list-typed", list_salt);
  std::optional<TypeAheadRecord> record = ui.get<TypeAheadRecord>(id);
  const double now = ImGui::GetTime();
  if (!type_ahead_takes(record, typed, now)) return false;
  const TypeAheadSearch search = extend_type_ahead(record, typed, now);
  ui.set(id, *record);
  const std::optional<std::size_t> current =
      selection.has_selection ? std::optional<std::size_t>(static_cast<std::size_t>(selection.selected)) : std::nullopt;
  const auto text_at = [&](std::size_t position) {
    const std::size_t row = order[position];
    return row < rows.size() ? rows[row] : std::string();
  };
  const auto found = find_by_prefix(count, text_at, current, search);
  if (!found) return false;
  selection.has_selection = true;
  selection.selected = *found;
  selection.scroll_into_view = true;
  return true;
}

}  // namespace winui
