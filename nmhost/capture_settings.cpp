/*
 * Reads the capture settings out of the list store's JSON text. read_rules finds the settings
 * value, read_settings lays its fields over default_rules, and upgrade_rules then replaces an
 * outdated type list. The first field that can't be read ends the work with that error, and the
 * fields read so far are dropped.
 */
#include "nmhost/capture_settings.h"

#include "core/json_read.h"
#include "core/json_value.h"
#include "ipc/capture_rules.h"

#include <algorithm>
#include <array>

namespace capture {
namespace {

using json::Value;
using Fault = std::expected<void, json::Error>;

// Passes one read's result on: the value is moved into the field, or the error is returned and the
// field stays as it was.
template <class T>
Fault take(std::expected<T, json::Error> read, T& into) {
  if (!read) return std::unexpected(std::move(read.error()));
  into = std::move(*read);
  return {};
}

// Reads one [name, ticked] pair. The indexes 0 and 1 rest on the tuple reader having checked for
// two items.
json::read::Read<std::pair<std::string, bool>> browser_entry(const Value& v) {
  auto items = json::read::tuple(v, 2);
  if (!items) return std::unexpected(std::move(items.error()));
  auto name = json::read::text((**items)[0]);
  if (!name) return std::unexpected(std::move(name.error()));
  auto ticked = json::read::boolean((**items)[1]);
  if (!ticked) return std::unexpected(std::move(ticked.error()));
  return std::pair{std::move(*name), *ticked};
}

// A name's place here is also its place in the array form and its case number in read_field. A new
// or moved field must be changed in both, or values land in the wrong member.
constexpr std::array<std::string_view, 9> kFields{"advanced_integration", "browsers",    "auto_types",
                                                  "excluded_sites",       "excluded_addresses", "video_panel",
                                                  "video_panel_sites",    "capture_opened",     "capture_min_kb"};

Fault read_field(std::size_t i, const Value& v, CaptureRules& r) {
  switch (i) {
    case 0: return take(json::read::boolean(v), r.advanced_integration);
    case 1: return take(json::read::list(v, browser_entry), r.browsers);
    case 2: return take(json::read::text(v), r.auto_types);
    case 3: return take(json::read::text(v), r.excluded_sites);
    case 4: return take(json::read::list(v, json::read::text), r.excluded_addresses);
    case 5: return take(json::read::boolean(v), r.video_panel);
    case 6: return take(json::read::text(v), r.video_panel_sites);
    case 7: return take(json::read::boolean(v), r.capture_opened);
    // Stands for index 8, the last field. Both callers keep the index below the size of kFields.
    default: return take(json::read::integer<std::uint64_t>(v), r.capture_min_kb);
  }
}

// Object by name (unknown keys skipped) or array by position; missing fields keep their defaults.
json::read::Read<CaptureRules> read_settings(const Value& v) {
  CaptureRules rules = default_rules();
  if (v.kind() == Value::Kind::Object) {
    for (const auto& m : v.members()) {
      const auto field = std::find(kFields.begin(), kFields.end(), m.key);
      if (field == kFields.end()) continue;
      if (auto r = read_field(static_cast<std::size_t>(field - kFields.begin()), m.value, rules); !r) {
        return std::unexpected(std::move(r.error()));
      }
    }
    return rules;
  }
  if (v.kind() == Value::Kind::Array) {
    // An array may be shorter than the field list but not longer. [false] sets
    // advanced_integration alone and leaves the other eight at their defaults.
    if (v.items().size() > kFields.size()) return json::read::failure("trailing characters", v.items()[kFields.size()]);
    for (std::size_t i = 0; i < v.items().size(); ++i) {
      if (auto r = read_field(i, v.items()[i], rules); !r) return std::unexpected(std::move(r.error()));
    }
    return rules;
  }
  return json::read::failure(json::invalid_type(v, "struct CaptureRules"), v);
}

}  // namespace

CaptureRules default_rules() {
  CaptureRules rules;
  rules.auto_types = std::string(DEFAULT_TYPES);
  rules.excluded_sites = std::string(DEFAULT_EXCLUDED_SITES);
  return rules;
}

CaptureRules upgrade_rules(CaptureRules rules) {
  // An empty result means that there is nothing to replace, and the user's own list stays.
  if (auto upgraded = upgrade_type_list(rules.auto_types)) rules.auto_types = std::move(*upgraded);
  return rules;
}

std::expected<CaptureRules, std::string> read_rules(std::string_view store_text) {
  // The program's own loader skips a byte-order mark; the host reads the file the same way.
  if (store_text.starts_with("\xEF\xBB\xBF")) store_text.remove_prefix(3);
  auto store = json::parse(store_text);
  if (!store) return std::unexpected(store.error().text());
  // Points into `store`, which must stay alive until read_settings is done.
  const Value* settings = nullptr;
  if (store->kind() == Value::Kind::Object) {
    settings = store->find("settings");
  } else if (store->kind() == Value::Kind::Array) {
    // In the array form the settings are the first and only item. An empty array counts as a store
    // without settings and isn't an error.
    if (store->items().size() > 1) return std::unexpected(json::Error{"trailing characters", store->items()[1].position()}.text());
    if (!store->items().empty()) settings = &store->items()[0];
  } else {
    return std::unexpected(json::Error{json::invalid_type(*store, "struct Stored"), store->position()}.text());
  }
  // The defaults already hold the built-in type list, so they skip the upgrade.
  if (!settings) return default_rules();
  auto rules = read_settings(*settings);
  if (!rules) return std::unexpected(rules.error().text());
  return upgrade_rules(std::move(*rules));
}

}  // namespace capture
