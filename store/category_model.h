#pragma once
// The category model: the seven built-in categories with their file types, the user's own
// categories and edits of the built-in ones (process-wide copies of the settings' lists, each
// behind its own reader-writer lock), the category of a file name, each category's folder, name
// and description, lookups by name, and the capped log list of a download. Any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/settings.h"
#include "store/list_records.h"

namespace model {

using settings::BuiltinCategory;
using settings::BuiltinEdit;
using settings::Category;
using settings::CustomCategory;

// A category's file-type list: split at white space, commas and semicolons; leading "*." pairs and
// then dots dropped; empty pieces dropped; letter case kept.
[[nodiscard]] std::vector<std::string> file_type_tokens(std::string_view text);
// file_type_tokens with ASCII lower-cased.
[[nodiscard]] std::vector<std::string> parse_types(std::string_view text);
// Each type with its ASCII letters in upper case.
[[nodiscard]] std::vector<std::string> upper_types(const std::vector<std::string>& types);

void set_custom_categories(const std::vector<CustomCategory>& list);
void set_builtin_edits(const std::vector<BuiltinEdit>& list);
[[nodiscard]] std::optional<CustomCategory> custom_category(std::uint32_t id);
[[nodiscard]] std::optional<BuiltinEdit> builtin_edit(const Category& category);

// "General", "Compressed", ...: the key of a built-in category.
[[nodiscard]] std::string_view english_name(BuiltinCategory category);

[[nodiscard]] std::vector<std::string> default_types(const Category& category);
[[nodiscard]] std::vector<std::string> category_types(const Category& category);
// Upper-case ASCII, joined by single spaces.
[[nodiscard]] std::string join_types(const std::vector<std::string>& types);
[[nodiscard]] std::string default_types_text(const Category& category);
[[nodiscard]] std::string category_description(const Category& category);
[[nodiscard]] std::string builtin_title(const Category& category);
[[nodiscard]] std::string category_name(const Category& category);
[[nodiscard]] std::string category_title(const Category& category);
[[nodiscard]] bool is_deleted(const Category& category);
// Compressed … Torrents (deleted ones left out), then every custom category; General is not in it.
[[nodiscard]] std::vector<Category> category_list();
[[nodiscard]] std::vector<Category> all_categories();
[[nodiscard]] Category category_for_file(std::string_view file_name);
// Whether an extension (lower-case, without the dot) is one of the category's types: a type
// ending in "*" matches every extension that begins with the rest ("r0*": "r0", "r00"), any other
// type only itself; types are compared lower-cased.
[[nodiscard]] bool category_type_matches(std::string_view extension, const Category& category);

[[nodiscard]] std::filesystem::path category_folder(const Category& category, const std::filesystem::path& base);
[[nodiscard]] std::filesystem::path category_target_folder(const Category& category,
                                                           const std::filesystem::path& base);
[[nodiscard]] std::filesystem::path category_folder_with_edits(
    const Category& category, const std::filesystem::path& base,
    const std::vector<settings::CategoryFolder>& category_dirs);
// A folder typed by the user: trimmed; a relative one is taken inside the home folder.
[[nodiscard]] std::filesystem::path absolute_folder_path(std::string_view text);

// (key, name) pairs: the English name or the custom name as key, category_name as name.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> category_entries(const std::vector<Category>& list);
// Exact key match among all_categories(), letter case counting.
[[nodiscard]] std::optional<Category> category_from_name(std::string_view text);
// Key ignoring ASCII case, or the shown title lower-cased.
[[nodiscard]] std::optional<Category> find_category(const std::vector<Category>& list, std::string_view text);

// Appends (time, text), first dropping the oldest entries so that at most 50 remain.
void push_history(std::vector<store::LogEntry>& log, std::int64_t time, std::string text);

}  // namespace model
