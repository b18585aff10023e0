#include "app/requests/answer_rows.h"

#include <charconv>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/json_text.h"
#include "core/utf8.h"

namespace app {

namespace {

void append_number(std::string& out, std::uint64_t n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

void append_key(std::string& out, std::string_view key_with_quotes_and_colon) { out += key_with_quotes_and_colon; }

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  if (!utf8::valid(text)) {
    // Rare: the JSON library's own replacement of the bad bytes, as every other answer has it.
    out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return;
  }
  json::append_string(out, text);
}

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

std::string_view parent_folder(const std::string& target, std::string& made) {
  // A plain text: no doubled slash, no slash at its end, no "." or ".." for a name, which the
  // path's own parsing keeps or drops in its own ways.
  const std::size_t slash = target.rfind('/');
  const bool plain = !target.empty() && target.back() != '/' && target.find("//") == std::string::npos &&
                     target.find("/.") == std::string::npos && !target.starts_with('.');
  if (plain) {
    if (slash == std::string::npos) return {};
    if (slash == 0) return std::string_view(target).substr(0, 1);
    return std::string_view(target).substr(0, slash);
  }
  made = std::filesystem::path(target).parent_path().string();
  return made;
}

}  // namespace app
