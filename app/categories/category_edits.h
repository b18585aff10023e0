#pragma once
// The changes of categories: an accepted editor form applied, a category's own folder set or
// cleared, a category deleted (its downloads moved to General) and the five editable built-in
// categories brought back as shipped. Each changes the settings record given and publishes the
// two category lists process-wide (store/category_model.h). UI thread.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/categories/category_form.h"

namespace categories {

// The edit record of a built-in category, appended empty when it has none.
settings::BuiltinEdit& category_entry(settings::Settings& settings, settings::BuiltinCategory category);

// Applies a form the editor accepted (name and folder trimmed, types in their stored form) and
// gives the category that was changed or made. `base`: the base download folder.
settings::Category apply_edits(settings::Settings& settings, const CategoryForm& form, const std::filesystem::path& base);

// Records the category's own folder, or clears it with none.
void set_category_folder(settings::Settings& settings, const settings::Category& category,
                         const std::optional<std::string>& folder);

// Deletes the category (never General or Torrents) and moves its downloads to General.
void delete_category(settings::Settings& settings, const settings::Category& category,
                     std::vector<app::ListEntry>& items);

// Compressed, Documents, Music, Programs and Video get their names, file types and folders back
// and are no longer deleted; custom categories, General and Torrents stay as they are.
void restore_builtins(settings::Settings& settings);

// The translated question asked before restore_builtins.
[[nodiscard]] std::string restore_question();

}  // namespace categories
