/*
 * Keeps the process-wide lists of custom categories and of edits to the built-in ones, and answers
 * from them which category a file belongs to, what it is called, which types it takes and which
 * folder it uses. The two setters replace a whole list and raise a shared counter. Lookups return
 * copies made under a lock, with edits taking precedence over the built-in defaults. Matching a
 * file name goes through a table held per thread, which is rebuilt when the counter has moved.
 */
#include "store/category_model.h"
#include "core/ascii.h"
#include "core/lower_case.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <shared_mutex>

#include "texts/ui_language.h"
#include "engine/files/naming.h"
#include "ipc/data_folder.h"
#include "store/internal/unicode.h"

namespace model {
namespace {


// Indexed by the enumerator's numeric value, so the order must follow BuiltinCategory. The same
// words serve as keys, as folder names and as the text given for translation; changing one changes
// all three.
constexpr std::array<std::string_view, 7> kEnglish = {"General", "Compressed", "Documents", "Music",
                                                      "Programs", "Video",     "Torrents"};
// The general category is left out because it is the fallback when no type matches. The order here
// is also the order of trial, so an extension claimed by two of these goes to the earlier one.
constexpr std::array<BuiltinCategory, 6> kTyped = {BuiltinCategory::compressed, BuiltinCategory::documents,
                                                   BuiltinCategory::music,      BuiltinCategory::programs,
                                                   BuiltinCategory::video,      BuiltinCategory::torrents};

// Extensions without the dot; a star at the end makes a prefix pattern for pattern_takes. Torrents
// has no types of its own, so a file name leads there only if an edit gives it some.
std::vector<std::string> builtin_types(BuiltinCategory c) {
  switch (c) {
    case BuiltinCategory::compressed:
      return {"zip", "rar", "r0*", "r1*", "arj", "gz", "sit", "sitx", "sea", "ace", "bz2", "7z"};
    case BuiltinCategory::documents: return {"doc", "pdf", "ppt", "pps", "docx", "pptx"};
    case BuiltinCategory::music: return {"mp3", "wav", "wma", "mpa", "ram", "ra", "aac", "aif", "m4a", "tsa"};
    case BuiltinCategory::programs: return {"exe", "msi"};
    case BuiltinCategory::video:
      return {"avi", "mpg", "mpe", "mpeg", "asf", "wmv", "mov", "qt", "rm",
              "mp4", "flv", "m4v", "webm", "ogv", "ogg", "mkv", "ts",  "tsv"};
    case BuiltinCategory::general:
    case BuiltinCategory::torrents: return {};
  }
  return {};
}

// Each list has its own lock, and no function here holds both at once, so there is no lock order
// to keep.
struct Lists {
  std::shared_mutex custom_lock;
  std::vector<CustomCategory> custom;
  std::shared_mutex edits_lock;
  std::vector<BuiltinEdit> edits;
};
Lists& lists() {
  static Lists l;
  return l;
}
// Counts the changes of either list (category_for_file's table follows it).
std::atomic<std::uint64_t> g_types_generation{1};

// Returns a copy so that the lock is released before callers loop. Their loop bodies may call
// custom_category, which takes the same lock, and a shared_mutex must not be locked again by a
// thread that already holds it.
std::vector<CustomCategory> customs() {
  const std::shared_lock lock(lists().custom_lock);
  return lists().custom;
}

// The key: the English name of a built-in category, the name of a custom one.
std::string key_of(const Category& c) {
  // A built-in category keeps its key when an edit renames it: Music shown as "Songs" still has
  // the key "Music". The key of a custom category changes with its name.
  if (const auto* b = std::get_if<BuiltinCategory>(&c)) return std::string(english_name(*b));
  return category_name(c);
}

std::string trim(std::string_view text) {
  const auto words_start = text.find_first_not_of(" \t\r\n\f\v");
  if (words_start == std::string_view::npos) return {};
  const auto words_end = text.find_last_not_of(" \t\r\n\f\v");
  return std::string(text.substr(words_start, words_end - words_start + 1));
}

}  // namespace

// Strips the leading marks but keeps the case: "*.ZIP" gives "ZIP". A piece made only of marks,
// such as "*.", gives nothing.
std::vector<std::string> file_type_tokens(std::string_view text) {
  std::vector<std::string> out;
  for (std::string piece : store::detail::split_words(text, ",;")) {
    std::string_view p = piece;
    while (p.starts_with("*.")) p.remove_prefix(2);
    while (p.starts_with('.')) p.remove_prefix(1);
    if (!p.empty()) out.emplace_back(p);
  }
  return out;
}

std::vector<std::string> parse_types(std::string_view text) {
  std::vector<std::string> out = file_type_tokens(text);
  for (std::string& type : out) type = ascii::lower(type);
  return out;
}

// Only a to z are changed, so the bytes of other UTF-8 letters pass through intact.
std::vector<std::string> upper_types(const std::vector<std::string>& types) {
  std::vector<std::string> out;
  for (const std::string& t : types) {
    std::string upper = t;
    for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    out.push_back(std::move(upper));
  }
  return out;
}

// The list is copied before locking, and the swapped-out one is destroyed after the lock is
// released, since locals go in reverse order. Readers therefore wait only for the swap. The
// counter must rise after the swap, or a thread could build its table from the old list and mark
// it as current.
void set_custom_categories(const std::vector<CustomCategory>& list) {
  std::vector<CustomCategory> copy = list;
  const std::unique_lock lock(lists().custom_lock);
  lists().custom.swap(copy);
  g_types_generation.fetch_add(1, std::memory_order_acq_rel);
}

void set_builtin_edits(const std::vector<BuiltinEdit>& list) {
  std::vector<BuiltinEdit> copy = list;
  const std::unique_lock lock(lists().edits_lock);
  lists().edits.swap(copy);
  g_types_generation.fetch_add(1, std::memory_order_acq_rel);
}

// An id no longer in the list gives nullopt, which callers must expect: the name becomes "?", the
// types are empty and the folder falls back to the base.
std::optional<CustomCategory> custom_category(std::uint32_t id) {
  const std::shared_lock lock(lists().custom_lock);
  for (const CustomCategory& c : lists().custom) {
    if (c.id == id) return c;
  }
  return std::nullopt;
}

std::optional<BuiltinEdit> builtin_edit(const Category& category) {
  const auto* b = std::get_if<BuiltinCategory>(&category);
  if (b == nullptr) return std::nullopt;  // edits name built-in categories only
  const std::shared_lock lock(lists().edits_lock);
  for (const BuiltinEdit& e : lists().edits) {
    if (e.category == *b) return e;
  }
  return std::nullopt;
}

std::string_view english_name(BuiltinCategory category) { return kEnglish[static_cast<std::size_t>(category)]; }

// For a custom category the defaults are simply its stored types, as edits do not apply to it.
std::vector<std::string> default_types(const Category& category) {
  if (const auto* custom = std::get_if<settings::CustomCategoryId>(&category)) {
    auto c = custom_category(custom->id);
    return c ? parse_types(c->types) : std::vector<std::string>{};
  }
  return builtin_types(std::get<BuiltinCategory>(category));
}

// An edit that holds an empty types text still counts and leaves the category without types; an
// edit without a types text, such as a mere renaming, keeps the defaults.
std::vector<std::string> category_types(const Category& category) {
  if (auto edit = builtin_edit(category); edit && edit->types) return parse_types(*edit->types);
  return default_types(category);
}

// The types zip and r0* become "ZIP R0*".
std::string join_types(const std::vector<std::string>& types) {
  std::string out;
  for (const std::string& t : upper_types(types)) {
    if (!out.empty()) out += ' ';
    out += t;
  }
  return out;
}

std::string default_types_text(const Category& category) { return join_types(default_types(category)); }

// General and torrents get a fixed sentence whatever their types; the others list the types in
// effect, edits included.
std::string category_description(const Category& category) {
  if (category == Category{BuiltinCategory::general})
    return std::string(i18n::tr("The file types that are not listed in any other category"));
  if (category == Category{BuiltinCategory::torrents})
    return std::string(i18n::tr("Torrent downloads (magnet links and .torrent files)"));
  return join_types(category_types(category));
}

std::string builtin_title(const Category& category) {
  const auto* b = std::get_if<BuiltinCategory>(&category);
  return b == nullptr ? std::string() : std::string(i18n::tr(english_name(*b)));
}

// Not translated, unlike category_title; a name set by an edit wins in both.
std::string category_name(const Category& category) {
  if (const auto* custom = std::get_if<settings::CustomCategoryId>(&category)) {
    auto c = custom_category(custom->id);
    return c ? c->name : "?";
  }
  if (auto edit = builtin_edit(category); edit && edit->name) return *edit->name;
  return std::string(english_name(std::get<BuiltinCategory>(category)));
}

std::string category_title(const Category& category) {
  if (std::holds_alternative<settings::CustomCategoryId>(category)) return category_name(category);
  if (auto edit = builtin_edit(category); edit && edit->name) return *edit->name;
  return builtin_title(category);
}

// Deletion is a mark in an edit, so a custom category never counts as deleted here; it just leaves
// its list.
bool is_deleted(const Category& category) {
  auto edit = builtin_edit(category);
  return edit && edit->deleted;
}

// Built-in categories come first here, while type_table tries the custom ones first.
std::vector<Category> category_list() {
  std::vector<Category> out;
  for (BuiltinCategory b : kTyped) {
    if (!is_deleted(b)) out.emplace_back(b);
  }
  for (const CustomCategory& c : customs()) out.emplace_back(settings::CustomCategoryId{c.id});
  return out;
}

std::vector<Category> all_categories() {
  std::vector<Category> out{BuiltinCategory::general};
  for (Category& c : category_list()) out.push_back(std::move(c));
  return out;
}

namespace {

// Whether a type pattern in lower case ("zip", "r0*") takes a lower-case extension.
bool pattern_takes(std::string_view pattern, std::string_view extension) {
  // The pattern "r0*" takes "r01" and also "r0" itself, but not "r10".
  if (!pattern.empty() && pattern.back() == '*') return extension.starts_with(pattern.substr(0, pattern.size() - 1));
  return pattern == extension;
}

// The categories a file's extension is matched against, in the order they are tried (the custom
// ones first, then the typed built-in ones not deleted), each with its types in lower case. Made
// again on a thread once the categories changed since, rather than for every file named.
struct TypeTable {
  // The shared counter starts at 1, so 0 makes a thread's first call build the table.
  std::uint64_t generation = 0;
  std::vector<std::pair<Category, std::vector<std::string>>> rows;
};

// The reference is to the calling thread's own table, so no lock is needed while reading it. A
// later call on that thread may clear the rows.
const TypeTable& type_table() {
  thread_local TypeTable table;
  // Read before the lists. If a setter runs during the rebuild, the table carries the older number
  // and is made again on the next call.
  const std::uint64_t now = g_types_generation.load(std::memory_order_acquire);
  if (table.generation == now) return table;
  table.rows.clear();
  const auto add = [&](Category category) {
    std::vector<std::string> patterns = category_types(category);
    for (std::string& pattern : patterns) pattern = ascii::lower(pattern);
    table.rows.emplace_back(std::move(category), std::move(patterns));
  };
  // Custom categories go first, so one that lists zip takes "a.zip" ahead of the built-in
  // compressed category.
  for (const CustomCategory& c : customs()) add(settings::CustomCategoryId{c.id});
  for (BuiltinCategory b : kTyped)
    if (!is_deleted(b)) add(b);
  // Set last, so a rebuild broken off by an exception leaves the table marked as stale.
  table.generation = now;
  return table;
}

}  // namespace

// Only the part after the last dot counts: "site.tar.gz" is looked up as "gz" and lands in
// compressed. A name without a dot is general.
Category category_for_file(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return BuiltinCategory::general;
  const std::string extension = ascii::lower(file_name.substr(dot + 1));
  for (const auto& [category, patterns] : type_table().rows)
    if (std::ranges::any_of(patterns, [&](const std::string& pattern) { return pattern_takes(pattern, extension); }))
      return category;
  return BuiltinCategory::general;
}

// The extension must come in lower case and without its dot, since only the patterns are lowered
// here.
bool category_type_matches(std::string_view extension, const Category& category) {
  return std::ranges::any_of(category_types(category),
                             [&](const std::string& type) { return pattern_takes(ascii::lower(type), extension); });
}

// Built-in folders use the English name whatever the interface language or a renaming, so the
// folder stays the same. A custom name is free text and is made fit for a file name first.
std::filesystem::path category_folder(const Category& category, const std::filesystem::path& base) {
  if (const auto* custom = std::get_if<settings::CustomCategoryId>(&category)) {
    auto c = custom_category(custom->id);
    return c ? base / naming::sanitize_file_name(c->name) : base;
  }
  const auto b = std::get<BuiltinCategory>(category);
  return b == BuiltinCategory::general ? base : base / std::string(english_name(b));
}

// A custom category's own folder is used as stored, without the base.
std::filesystem::path category_target_folder(const Category& category, const std::filesystem::path& base) {
  if (const auto* custom = std::get_if<settings::CustomCategoryId>(&category)) {
    if (auto c = custom_category(custom->id); c && c->folder) return std::filesystem::path(*c->folder);
  }
  return category_folder(category, base);
}

// A folder chosen in the settings wins for built-in categories, matched by English name; the first
// entry with that name is taken.
std::filesystem::path category_folder_with_edits(const Category& category, const std::filesystem::path& base,
                                                 const std::vector<settings::CategoryFolder>& category_dirs) {
  if (const auto* b = std::get_if<BuiltinCategory>(&category)) {
    for (const settings::CategoryFolder& choice : category_dirs) {
      if (choice.name == english_name(*b)) return absolute_folder_path(choice.folder);
    }
  }
  return category_target_folder(category, base);
}

// Relative text is placed under the home folder: "Videos" and "~/Videos" give the same path, and
// blank text gives the home folder itself. If the home folder is unknown, the path stays relative.
std::filesystem::path absolute_folder_path(std::string_view text) {
  const std::string kept = trim(text);
  std::string_view trimmed = kept;
  // "~" and "~/..." name the home folder, as the windows show it.
  if (trimmed == "~") trimmed = {};
  // The slash goes along with the tilde; left in place, it would make the rest look like an
  // absolute path.
  if (trimmed.starts_with("~/")) trimmed.remove_prefix(2);
  const std::filesystem::path folder(trimmed);
  if (folder.is_absolute()) return folder;
  const auto home = ipc::profile_dir();
  return home ? *home / folder : folder;
}

std::vector<std::pair<std::string, std::string>> category_entries(const std::vector<Category>& list) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const Category& c : list) out.emplace_back(key_of(c), category_name(c));
  return out;
}

// The key must match exactly, case included. Deleted built-in categories are not found, and a
// built-in category wins over a custom one with the same key.
std::optional<Category> category_from_name(std::string_view text) {
  for (const Category& c : all_categories()) {
    if (key_of(c) == text) return c;
  }
  return std::nullopt;
}

std::optional<Category> find_category(const std::vector<Category>& list, std::string_view text) {
  const std::string lower = ascii::lower(text);
  for (const Category& c : list) {
    if (ascii::lower(key_of(c)) == lower || utf8::to_lower(category_title(c)) == text) return c;
  }
  return std::nullopt;
}

// Makes room before adding, so the log ends at the cap even if it came in longer: with a cap of
// 100 and 103 entries, the 4 oldest go, 99 stay and the new one makes 100.
void push_history(std::vector<store::LogEntry>& log, std::int64_t time, std::string text) {
  if (log.size() >= store::kLogCap) log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(log.size() - store::kLogCap + 1));
  log.push_back(store::LogEntry{time, std::move(text)});
}

}  // namespace model
