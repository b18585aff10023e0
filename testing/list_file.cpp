/*
 * Builds the JSON of a list file in memory; the caller puts the result of the first function into
 * the item array it hands to the second.
 */
#include "testing/list_file.h"

#include <algorithm>

namespace fixture {

using Json = nlohmann::json;

Json stored_download(const StoredDownload& d) {
  return Json{{"id", d.id},
              {"url", d.url},
              {"file_name", d.dest.filename().string()},
              {"dest", d.dest.string()},
              {"size", d.size ? Json(*d.size) : Json(nullptr)},
              {"downloaded", d.downloaded},
              {"status", d.status},
              {"category", d.category},
              {"description", ""},
              {"last_try", nullptr},
              {"error", nullptr},
              {"resumable", nullptr},
              {"checksum", nullptr},
              {"added", "Dec 18 13:39:59 2026"},
              {"own_limit", nullptr},
              {"video", nullptr},
              {"torrent", nullptr},
              {"log", Json::array()},
              {"name_from_url", false}};
}

Json list_file(const Json& settings, const Json& items) {
  Json all{{"language_asked", true}, {"show_start_dialog", false}};
  // Keys given here replace the defaults of the same name, and the other defaults stay. Null is
  // skipped, since update() throws on anything but an object.
  if (settings.is_object()) all.update(settings);
  std::uint64_t next_id = 1;
  // Ids 9 and 4 give 10, in either order; no items give 1. An item without an id counts as 0 and
  // changes nothing.
  for (const Json& item : items) next_id = std::max(next_id, item.value("id", std::uint64_t{0}) + 1);
  return Json{{"version", 3}, {"next_id", next_id}, {"items", items}, {"settings", all}};
}

}  // namespace fixture
