/*
 * Changes to categories are written into the settings record that is passed in, and the custom
 * list and the built-in edits are then copied to the process-wide model. Built-in categories are
 * never removed from anything: a sparse edit record holds what differs from the shipped state,
 * while a custom category is a full record of its own. Folder overrides follow the same split, by
 * English name for built-ins and inside the record for custom ones. Code that asks the model about
 * a category just changed has to publish first.
 */
#include "app/categories/category_edits.h"

#include <algorithm>
#include <array>

#include "texts/ui_language.h"
#include "core/ascii.h"
#include "i18n/placeholders.h"
#include "store/category_model.h"

namespace categories {
namespace {

using settings::BuiltinCategory;
using settings::Category;

// The built-ins that can be restored; General and Torrents are left out, matching is_fixed below.
constexpr std::array kEditable{BuiltinCategory::compressed, BuiltinCategory::documents, BuiltinCategory::music,
                               BuiltinCategory::programs, BuiltinCategory::video};

bool is_fixed(BuiltinCategory b) { return b == BuiltinCategory::general || b == BuiltinCategory::torrents; }

void publish(const settings::Settings& settings) {
  model::set_custom_categories(settings.custom_categories);
  model::set_builtin_edits(settings.builtin_categories);
}

// A folder without its trailing separators; the root folder stays itself.
std::string without_trailing_separators(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Null when the id is unknown, for example after the category was deleted. The pointer aims into
// the vector, so it must not be kept across an insertion or removal.
settings::CustomCategory* custom_record(settings::Settings& settings, std::uint32_t id) {
  const auto found = std::ranges::find(settings.custom_categories, id, &settings::CustomCategory::id);
  return found == settings.custom_categories.end() ? nullptr : &*found;
}

// A record with no name, no types and no deletion mark says nothing, so it goes. This invalidates
// references obtained from category_entry, hence it runs only after the last write through them.
void drop_empty_edits(settings::Settings& settings) {
  std::erase_if(settings.builtin_categories, [](const settings::BuiltinEdit& e) {
    return !e.name && !e.types && !e.deleted;
  });
}

// Values equal to the shipped ones are stored as none, so an untouched built-in keeps following
// the UI language and the shipped types.
void apply_builtin_name_and_types(settings::Settings& settings, BuiltinCategory b, const CategoryForm& form) {
  const std::string english(model::english_name(b));
  settings::BuiltinEdit& edit = category_entry(settings, b);
  // The form shows the title in the UI language, so the translated name counts as unchanged just
  // as the English one does; an emptied name box also returns to the default.
  const bool default_name = form.name.empty() || form.name == english || form.name == i18n::tr(english);
  edit.name = default_name ? std::nullopt : std::optional<std::string>(form.name);
  const std::string shipped = extensions_text(model::default_types_text(b));
  // Only letter case is ignored: with "zip rar" shipped, "ZIP RAR" is no edit but "rar zip" is
  // stored as one.
  edit.types = ascii::iequals(form.types, shipped) ? std::nullopt : std::optional<std::string>(form.types);
  drop_empty_edits(settings);
}

}  // namespace

// The reference lasts until the next record is appended or erased. A caller that leaves the new
// record empty should have it dropped again.
settings::BuiltinEdit& category_entry(settings::Settings& settings, BuiltinCategory category) {
  const auto found = std::ranges::find(settings.builtin_categories, category, &settings::BuiltinEdit::category);
  if (found != settings.builtin_categories.end()) return *found;
  return settings.builtin_categories.emplace_back(settings::BuiltinEdit{.category = category});
}

Category apply_edits(settings::Settings& settings, const CategoryForm& form, const std::filesystem::path& base) {
  Category category = BuiltinCategory::general;
  if (form.code < 0) {
    std::uint32_t largest = 0;
    for (const auto& c : settings.custom_categories) largest = std::max(largest, c.id);
    // One above the largest id in use: ids 1 and 4 give 5. The number of a deleted category can
    // come round again, which is why delete_category moves that category's downloads to General.
    const std::uint32_t id = largest + 1;
    settings.custom_categories.push_back({.id = id, .name = form.name, .types = form.types, .folder = std::nullopt});
    category = settings::CustomCategoryId{id};
  } else if (const auto known = form_category(form)) {
    category = *known;
    if (const auto* custom = std::get_if<settings::CustomCategoryId>(&category)) {
      if (auto* record = custom_record(settings, custom->id)) {
        record->name = form.name;
        record->types = form.types;
      }
    } else if (const auto b = std::get<BuiltinCategory>(category); !is_fixed(b)) {
      // For General and Torrents the form's name and types are ignored; only the folder further
      // down takes effect.
      apply_builtin_name_and_types(settings, b, form);
    }
  }
  // The folder lookup below gets no settings, only the category, so a custom category made a
  // moment ago must be in the model before it is asked for.
  publish(settings);

  // A folder equal to the category's default clears the override, so the category follows later
  // changes of the base folder.
  const std::string folder = without_trailing_separators(form.folder);
  // Both sides lose trailing separators before they are compared, so "/data/Music/" equals
  // "/data/Music".
  const std::string shipped = without_trailing_separators(model::category_folder(category, base).string());
  set_category_folder(settings, category, folder.empty() || folder == shipped ? std::nullopt
                                                                               : std::optional<std::string>(folder));
  publish(settings);
  return category;
}

// A custom category keeps its folder in its own record and is published here; a built-in one gets
// an entry in category_dirs, which the caller reads from the settings.
void set_category_folder(settings::Settings& settings, const Category& category,
                         const std::optional<std::string>& folder) {
  if (const auto* custom = std::get_if<settings::CustomCategoryId>(&category)) {
    settings::CustomCategory* record = custom_record(settings, custom->id);
    if (record == nullptr || record->folder == folder) return;
    record->folder = folder;
    model::set_custom_categories(settings.custom_categories);
    return;
  }
  const std::string english(model::english_name(std::get<BuiltinCategory>(category)));
  // Erasing before appending keeps at most one entry per name. The key is the English name, so it
  // survives a change of UI language or a renamed category.
  std::erase_if(settings.category_dirs, [&](const settings::CategoryFolder& f) { return f.name == english; });
  if (folder) settings.category_dirs.push_back({.name = english, .folder = *folder});
}

// A built-in category is only marked deleted, keeping its other edits, whereas a custom record is
// erased. Downloads of either are then moved to General so that none refers to a category that is
// gone.
void delete_category(settings::Settings& settings, const Category& category, std::vector<app::ListEntry>& items) {
  if (const auto* b = std::get_if<BuiltinCategory>(&category)) {
    if (is_fixed(*b)) return;
    category_entry(settings, *b).deleted = true;
  } else {
    const std::uint32_t id = std::get<settings::CustomCategoryId>(category).id;
    std::erase_if(settings.custom_categories, [id](const settings::CustomCategory& c) { return c.id == id; });
  }
  publish(settings);
  for (app::ListEntry& entry : items)
    if (entry.item.category == category) entry.item.category = BuiltinCategory::general;
}

void restore_builtins(settings::Settings& settings) {
  const auto editable = [](BuiltinCategory b) { return std::ranges::find(kEditable, b) != kEditable.end(); };
  // Dropping the whole record undoes the name, the types and the deletion mark in one step.
  std::erase_if(settings.builtin_categories, [&](const settings::BuiltinEdit& e) { return editable(e.category); });
  std::erase_if(settings.category_dirs, [&](const settings::CategoryFolder& f) {
    return std::ranges::any_of(kEditable, [&](BuiltinCategory b) { return f.name == model::english_name(b); });
  });
  publish(settings);
}

std::string restore_question() {
  std::string names;
  for (BuiltinCategory b : kEditable) {
    if (!names.empty()) names += ", ";
    names += i18n::tr(model::english_name(b));
  }
  // The names are filled in after the sentence is translated, so a translation can place them
  // where its grammar needs them.
  return intl::fill_placeholders(
      i18n::tr("Bring back {names} as they were shipped: their names, file types and folders? Your own categories, "
               "General and Torrents stay as they are. Downloads already moved to General stay there."),
      {{"names", names}});
}

}  // namespace categories
