// JSON form of the whole list file and of its settings-only view.
#include <array>
#include <functional>
#include <system_error>
#include <optional>
#include <span>
#include <vector>

#include "settings/settings_json.h"

#include "core/utf8.h"
#include "store/internal/item_reader.h"
#include "store/internal/record_reader.h"
#include "store/internal/stored_text.h"
#include "store/internal/value_builders.h"
#include "store/list_json.h"

namespace store {
namespace {

using namespace detail;
using FC = FieldClass;

constexpr std::array<Field<ListFile>, 6> kListFields = {{
    {"version", FC::defaulted,
     [](ListFile& l, const json::Value& v) { return assign(l.version, integer<std::uint32_t>(v)); }},
    {"next_id", FC::required,
     [](ListFile& l, const json::Value& v) { return assign(l.next_id, integer<std::uint64_t>(v)); }},
    {"items", FC::required, [](ListFile& l, const json::Value& v) { return assign(l.items, list(v, read_item)); }},
    {"columns", FC::defaulted,
     [](ListFile& l, const json::Value& v) { return assign(l.columns, optional(v, read_layout)); }},
    {"settings", FC::defaulted,
     [](ListFile& l, const json::Value& v) { return assign(l.settings, settings::read_from_value(v)); }},
    {"queues", FC::defaulted, [](ListFile& l, const json::Value& v) { return assign(l.queues, list(v, read_queue)); }},
}};

struct Only {
  settings::Settings settings;
};
constexpr std::array<Field<Only>, 1> kOnlyFields = {{
    {"settings", FC::defaulted,
     [](Only& o, const json::Value& v) { return assign(o.settings, settings::read_from_value(v)); }},
}};

std::string_view without_bom(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

}  // namespace

std::expected<ListFile, json::Error> read_list_file(std::string_view text) {
  // Each item of a list file in object form is read into its record as its text is read, with no
  // tree for it: a long list never stands as a tree. The file's other forms are read from the
  // whole tree. The writer's items take a few hundred bytes of text each: the room for them is
  // made once, not step by step (a file of shorter ones only grows it).
  constexpr std::size_t kShortestItemText = 256;
  ItemReader reader(text.size() / kShortestItemText);
  auto tree = json::parse_streaming(without_bom(text), "items", reader);
  auto items = reader.finish();
  // A damaged text is named as such before any record in it.
  if (!tree) return std::unexpected(std::move(tree.error()));
  if (!items) return std::unexpected(std::move(items.error()));
  ListFile start;
  start.settings = settings::default_settings();
  auto list = read_record(*tree, "ListFile", kListFields, Forms::object_or_array, std::move(start));
  if (list && !items->empty()) list->items = std::move(*items);
  return list;
}

std::expected<settings::Settings, json::Error> read_settings_only(std::string_view text) {
  // The other members are checked as strictly but not built: a long list's items cost only their
  // reading.
  auto tree = json::parse(without_bom(text), json::ParseOptions{.only_member = "settings"});
  if (!tree) return std::unexpected(std::move(tree.error()));
  Only start{settings::default_settings()};
  auto only = read_record(*tree, "Only", kOnlyFields, Forms::object_or_array, std::move(start));
  if (!only) return std::unexpected(std::move(only.error()));
  return std::move(only->settings);
}

namespace {

// About what an item takes, so that a long list's text is not copied over and over as it grows.
constexpr std::size_t kItemGuess = 768;
// How much text a streamed list gathers before it hands it on.
constexpr std::size_t kStreamPiece = std::size_t{256} << 10;

// The file's text before its items' array, and after it.
std::string list_head(const ListFile& list) {
  return "{\n  \"version\": " + std::to_string(kListVersion) + ",\n  \"next_id\": " + std::to_string(list.next_id) +
         ",\n  \"items\": ";
}

std::string list_tail(const ListFile& list) {
  std::string out = ",\n  \"columns\": " + settings::pretty_text(optional_value(list.columns, layout_value), 1);
  std::string settings_text = settings::write_object(list.settings, 1);
  // Bad bytes can only stand inside strings, so replacing them keeps the JSON whole.
  if (!utf8::valid(settings_text)) settings_text = valid_text(settings_text);
  out += ",\n  \"settings\": " + settings_text;
  out += ",\n  \"queues\": " + settings::pretty_text(list_value(list.queues, queue_value), 1);
  out += "\n}";
  return out;
}

// One item of the items array as pretty_text lays it out at level 1, with what comes before it.
void append_item(std::string& out, const Item& item, bool first) {
  out += first ? "\n    " : ",\n    ";
  append_item_text(out, item);
}

// The items array, one item at a time and straight into `out`: a long list never holds a second
// copy of its text.
void append_items(std::string& out, std::span<const Item* const> items) {
  if (items.empty()) {
    out += "[]";
    return;
  }
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) append_item(out, *items[i], i == 0);
  out += "\n  ]";
}

}  // namespace

std::string write_list_file(const ListFile& list) {
  std::vector<const Item*> items;
  items.reserve(list.items.size());
  for (const Item& item : list.items) items.push_back(&item);
  return write_list_file(list, items);
}

std::string write_list_file(const ListFile& list, std::span<const Item* const> items) {
  std::string out;
  out.reserve(16384 + items.size() * kItemGuess);
  out += list_head(list);
  append_items(out, items);
  out += list_tail(list);
  return out;
}

std::error_code stream_list_file(const ListFile& list, std::size_t count, const ItemAt& item_at, const TextPut& put) {
  return stream_list_texts(
      list, count,
      [&item_at](std::size_t i, std::string& out) -> std::expected<bool, std::error_code> {
        const Item* item = item_at(i);
        if (item == nullptr) return false;
        append_item_text(out, *item);
        return true;
      },
      put);
}

std::error_code stream_list_texts(const ListFile& list, std::size_t count, const AppendItemText& append,
                                  const TextPut& put) {
  std::string piece = list_head(list);
  piece.reserve(kStreamPiece + 4 * kItemGuess);
  bool first = true;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t before = piece.size();
    piece += first ? "[\n    " : ",\n    ";
    auto added = append(i, piece);
    if (!added) return added.error();
    if (!*added) {
      piece.resize(before);
      continue;
    }
    first = false;
    if (piece.size() >= kStreamPiece) {
      if (auto failed = put(piece)) return failed;
      piece.clear();
    }
  }
  piece += first ? "[]" : "\n  ]";
  piece += list_tail(list);
  return put(piece);
}

}  // namespace store
