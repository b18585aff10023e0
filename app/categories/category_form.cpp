/*
 * Conversions between a category and the plain values the editor works with. A category becomes an
 * integer code plus a custom id and comes back through form_category; titles, types and the list
 * of categories are read from the process-wide model, so they reflect what was last published.
 */
#include "app/categories/category_form.h"

#include "core/lower_case.h"
#include "store/category_model.h"

namespace categories {

std::optional<settings::Category> form_category(const CategoryForm& form) {
  // Tested before the range check and the cast, since 7 is no built-in value: codes 0 to 6 are
  // cast, while -1 and 8 give none.
  if (form.code == kCustomCode) return settings::CustomCategoryId{form.custom_id};
  if (form.code < 0 || form.code > kCustomCode) return std::nullopt;
  return static_cast<settings::BuiltinCategory>(form.code);
}

int category_code(const settings::Category& category) {
  if (const auto* b = std::get_if<settings::BuiltinCategory>(&category)) return static_cast<int>(*b);
  return kCustomCode;
}

std::string shown_title(const settings::Category& category) { return model::category_title(category); }

CategoryForm edit_form_for(const settings::Category& category, std::string_view folder) {
  CategoryForm form{.name = shown_title(category), .types = {}, .folder = std::string(folder),
                    .code = category_code(category), .custom_id = 0, .focused = false};
  if (const auto* custom = std::get_if<settings::CustomCategoryId>(&category)) {
    form.custom_id = custom->id;
    const auto record = model::custom_category(custom->id);
    // A custom category no longer in the model yields an empty types box instead of a failure.
    form.types = record ? record->types : std::string();
    return form;
  }
  form.types = model::category_description(category);
  return form;
}

// For example "*.zip, .RAR;7z" becomes "zip RAR 7z".
std::string extensions_text(std::string_view text) {
  std::string out;
  for (const std::string& piece : model::file_type_tokens(text)) {
    if (!out.empty()) out += ' ';
    out += piece;
  }
  return out;
}

std::vector<std::string> tree_entries() {
  // General is put in by hand because category_list is not relied on to hold it.
  std::vector<std::string> out{model::category_title(settings::BuiltinCategory::general)};
  for (const settings::Category& c : model::category_list()) out.push_back(model::category_title(c));
  return out;
}

// Spaces are not trimmed here, so "Music " and "music" differ.
bool names_equal(std::string_view a, std::string_view b) { return utf8::to_lower(a) == utf8::to_lower(b); }

}  // namespace categories
