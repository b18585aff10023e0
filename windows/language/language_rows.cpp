/*
 * Builds the chooser's rows and their texts from the catalogue and the language table.
 * language_rows yields codes only; language_names and row_flag look each code up again, so a Row
 * is a plain value tied to no table entry. A Row without a code stands for the catalogue's default
 * language in both lookups.
 */
#include "windows/language/language_rows.h"

#include <algorithm>
#include <functional>
#include <unicode/unistr.h>

#include "texts/language_names.h"
#include "texts/language_order.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"

namespace langpick {
namespace {

// Goes through ICU rather than byte by byte, so letters outside ASCII change too: "РУС" becomes
// "рус".
std::string lower(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))).toLower().toUTF8String(out);
  return out;
}

std::string trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const std::size_t first = text.find_first_not_of(kSpace);
  // Text of spaces alone ends here; substr would throw on npos.
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

const i18n::UiLanguage* default_entry() {
  const intl::Catalogue& catalogue = i18n::catalogue();
  return i18n::find_language_entry(catalogue.language_code(catalogue.default_language()));
}

}  // namespace

std::vector<Row> language_rows(const app::LanguageWindow& state) {
  const std::string query = lower(trimmed(state.search));
  const intl::Catalogue& catalogue = i18n::catalogue();
  std::vector<i18n::UiLanguage> candidates;
  for (const intl::LanguageIndex language : catalogue.offered_languages()) {
    const i18n::UiLanguage* entry = i18n::find_language_entry(catalogue.language_code(language));
    if (!entry) continue;
    // A lambda, so the lookup runs only when the tests before it in the || chain have failed. The
    // query is not empty by then, so the empty string of a missing name cannot match.
    const auto in_ui = [&] { return i18n::english_style() ? std::string() : i18n::language_name_in_ui(entry->code).value_or(""); };
    const bool match = query.empty() || lower(entry->native_name).contains(query) ||
                       lower(entry->english_name).contains(query) || std::string(entry->code).contains(query) ||
                       lower(in_ui()).contains(query);
    // Two catalogue languages may lead to the same table entry, which is listed once.
    if (match && std::ranges::none_of(candidates, [&](const i18n::UiLanguage& c) { return c.code == entry->code; }))
      candidates.push_back(*entry);
  }
  std::vector<Row> rows;
  if (!state.ask_mode && query.empty()) rows.emplace_back(std::nullopt);
  for (const i18n::UiLanguage* entry : i18n::chooser_order(candidates)) rows.emplace_back(std::string(entry->code));
  return rows;
}

RowNames language_names(const Row& row) {
  if (!row) {
    const intl::Catalogue& catalogue = i18n::catalogue();
    const intl::LanguageIndex ui = i18n::current_language();
    if (const i18n::UiLanguage* entry = default_entry()) {
      // Isolated so that a right-to-left name cannot reorder the brackets and words around it.
      const std::string native = intl::isolate_first_strong(entry->native_name);
      return {intl::fill_placeholders(catalogue.translate(ui, "System language ({language})"), {{"language", native}}), {}};
    }
    return {std::string(catalogue.translate(ui, "System language")), {}};
  }
  const i18n::UiLanguage* entry = i18n::find_language_entry(*row);
  // A code without a table entry is shown as itself.
  if (!entry) return {*row, {}};
  RowNames names{intl::isolate_first_strong(entry->native_name), {}};
  // The second name in the UI language ("Japanisch" in German), the English one where CLDR has none.
  const std::optional<std::string> in_ui = i18n::english_style() ? std::nullopt : i18n::language_name_in_ui(entry->code);
  // The plain names are compared, before isolation adds its invisible marks.
  if (in_ui && *in_ui != entry->native_name) names.secondary = intl::isolate_first_strong(*in_ui);
  else if (!in_ui && entry->english_name != entry->native_name) names.secondary = intl::isolate_ltr(entry->english_name);
  return names;
}

std::string row_label(const RowNames& names) {
  return names.secondary.empty() ? names.primary : names.primary + ", " + names.secondary;
}

std::string row_flag(const Row& row) {
  const i18n::UiLanguage* entry = row ? i18n::find_language_entry(*row) : default_entry();
  return entry ? std::string(entry->flag) : std::string();
}

}  // namespace langpick
