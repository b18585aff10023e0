#pragma once
// The rows of the automation interface's answers, as compact JSON texts in declared key order.
// Written only, never stored.

#include <cstdint>
#include <optional>
#include <string>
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

[[nodiscard]] std::string row_text(const DownloadInfo& row);
[[nodiscard]] std::string row_text(const QueueInfo& row);
[[nodiscard]] std::string row_text(const CategoryInfo& row);
[[nodiscard]] std::string row_text(const SkippedEntry& row);

}  // namespace automation
