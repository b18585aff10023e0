#include "store/automation_rows.h"

#include <nlohmann/json.hpp>

namespace automation {
namespace {

using Json = nlohmann::ordered_json;

// Compact; bytes that are not UTF-8 become U+FFFD instead of failing the answer.
std::string compact(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

std::string row_text(const DownloadInfo& row) {
  Json j;
  j["id"] = row.id;
  j["file"] = row.file;
  j["url"] = row.url;
  j["path"] = row.path;
  j["status"] = row.status;
  j["size"] = row.size ? Json(*row.size) : Json(nullptr);
  j["downloaded"] = row.downloaded;
  j["speed"] = row.speed;
  j["added"] = row.added ? Json(*row.added) : Json(nullptr);
  j["category"] = row.category;
  if (row.error) j["error"] = *row.error;
  return compact(j);
}

std::string row_text(const QueueInfo& row) {
  Json j;
  j["name"] = row.name;
  j["running"] = row.running;
  j["ids"] = row.ids;
  return compact(j);
}

std::string row_text(const CategoryInfo& row) {
  Json j;
  j["key"] = row.key;
  j["name"] = row.name;
  return compact(j);
}

std::string row_text(const SkippedEntry& row) {
  Json j;
  j["id"] = row.id;
  j["why"] = row.why;
  return compact(j);
}

}  // namespace automation
