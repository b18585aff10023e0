#pragma once
// The rows of the automation interface's answers, as compact JSON texts in declared key order.
// Written only, never stored.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace automation {

struct DownloadInfo {
  std::uint64_t id = 0;
  std::string file, url, path, status;
  std::optional<std::uint64_t> size;  // null while unknown
  std::uint64_t downloaded = 0;
  std::uint64_t speed = 0;
  std::optional<std::string> added;  // null when unknown
  std::string category;
  std::optional<std::string> error;  // the key only when there is an error text
};
struct QueueInfo {
  std::string name;
  bool running = false;
  std::vector<std::uint64_t> ids;
};
struct CategoryInfo {
  std::string key, name;
};
struct SkippedEntry {
  std::uint64_t id = 0;
  std::string why;  // "not running", "complete", "already running", "no such download"
};

// A download's row seen where it stands (a long list's answer makes no copy of each text).
struct DownloadRowView {
  std::uint64_t id = 0;
  std::string_view file, url, path, status;
  std::optional<std::uint64_t> size;  // null while unknown
  std::uint64_t downloaded = 0;
  std::uint64_t speed = 0;
  const std::optional<std::string>* added = nullptr;  // null when unknown (none or empty optional)
  std::string_view category;
  std::optional<std::string_view> error;  // the key only when there is an error text
};

// The rows written straight onto `out`, without a JSON tree or a text per row.
void append_download_row(std::string& out, const DownloadRowView& row);
void append_queue_row(std::string& out, std::string_view name, bool running, std::span<const std::uint64_t> ids);
// `text` as a JSON string, quotes included; bytes that are not UTF-8 as U+FFFD.
void append_json_string(std::string& out, std::string_view text);

[[nodiscard]] std::string row_text(const DownloadInfo& row);
[[nodiscard]] std::string row_text(const QueueInfo& row);
[[nodiscard]] std::string row_text(const CategoryInfo& row);
[[nodiscard]] std::string row_text(const SkippedEntry& row);

}  // namespace automation
