/*
 * Turns result rows into JSON object texts, either appended to the caller's buffer or returned as
 * strings. Download and queue rows are put together from literal key pieces and escaped values,
 * and their row_text overloads run the same append functions, so both ways give the same text.
 * Category and skipped rows go through an ordered JSON object instead. No state is kept between
 * calls, and a caller joining several rows writes the separators itself.
 */
#include "store/automation_rows.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "core/json_text.h"
#include "core/utf8.h"

namespace automation {
namespace {

using Json = nlohmann::ordered_json;

// Compact; bytes that are not UTF-8 become U+FFFD instead of failing the answer.
std::string compact(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

namespace {

// The largest 64-bit value has 20 digits, so to_chars cannot run out of room in 24. It writes no
// terminator, hence the append by pointer range.
void append_number(std::string& out, std::uint64_t n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

void append_key(std::string& out, std::string_view key_with_quotes_and_colon) { out += key_with_quotes_and_colon; }

}  // namespace

// Well-formed text skips the JSON tree; only text that fails the UTF-8 check pays for a copy and a
// dump.
void append_json_string(std::string& out, std::string_view text) {
  if (!utf8::valid(text)) {
    // Rare: the JSON library's own replacement of the bad bytes, as every other answer has it.
    out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return;
  }
  json::append_string(out, text);
}

// The keys carry their own quotes, commas and colons, so a new field needs its leading comma in
// the literal.
void append_download_row(std::string& out, const DownloadRowView& row) {
  append_key(out, "{\"id\":");
  append_number(out, row.id);
  append_key(out, ",\"file\":");
  append_json_string(out, row.file);
  append_key(out, ",\"url\":");
  append_json_string(out, row.url);
  append_key(out, ",\"path\":");
  append_json_string(out, row.path);
  append_key(out, ",\"status\":");
  append_json_string(out, row.status);
  append_key(out, ",\"size\":");
  if (row.size)
    append_number(out, *row.size);
  else
    out += "null";
  append_key(out, ",\"downloaded\":");
  append_number(out, row.downloaded);
  append_key(out, ",\"speed\":");
  append_number(out, row.speed);
  append_key(out, ",\"added\":");
  // The first star follows the pointer, the second opens the optional, so the null check has to
  // come first.
  if (row.added != nullptr && *row.added)
    append_json_string(out, **row.added);
  else
    out += "null";
  append_key(out, ",\"category\":");
  append_json_string(out, row.category);
  if (row.error) {
    append_key(out, ",\"error\":");
    append_json_string(out, *row.error);
  }
  out += '}';
}

// With ids 3 and 9 the row ends in "ids":[3,9]} and with none in "ids":[]}.
void append_queue_row(std::string& out, std::string_view name, bool running, std::span<const std::uint64_t> ids) {
  append_key(out, "{\"name\":");
  append_json_string(out, name);
  append_key(out, running ? ",\"running\":true,\"ids\":[" : ",\"running\":false,\"ids\":[");
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) out += ',';
    append_number(out, ids[i]);
  }
  out += "]}";
}

// The view only borrows the row's strings for the length of this call.
std::string row_text(const DownloadInfo& row) {
  std::string out;
  append_download_row(out, DownloadRowView{.id = row.id,
                                           .file = row.file,
                                           .url = row.url,
                                           .path = row.path,
                                           .status = row.status,
                                           .size = row.size,
                                           .downloaded = row.downloaded,
                                           .speed = row.speed,
                                           .added = &row.added,
                                           .category = row.category,
                                           .error = row.error ? std::optional<std::string_view>(*row.error) : std::nullopt});
  return out;
}

std::string row_text(const QueueInfo& row) {
  std::string out;
  append_queue_row(out, row.name, row.running, row.ids);
  return out;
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
