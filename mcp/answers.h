#pragma once
// The running program's automation answers as the MCP server reads them (the list answer and the
// error answer), and the list result that list_downloads gives back to the assistant. Readers take
// the reply text whole: one JSON value, white space around it, nothing else. Pure, any thread.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mcp {

struct DownloadInfo {
  std::uint64_t id = 0;
  std::string file;
  std::string url;
  std::string path;
  std::string status;
  std::optional<std::uint64_t> size;
  std::uint64_t downloaded = 0;
  std::uint64_t speed = 0;
  std::optional<std::string> added;
  std::string category;
  std::optional<std::string> error;
};

struct QueueInfo {
  std::string name;
  bool running = false;
  std::vector<std::uint64_t> ids;
};

struct CategoryInfo {
  std::string key;
  std::string name;
};

struct ListAnswer {
  std::vector<DownloadInfo> downloads;
  std::uint64_t speed = 0;
  std::vector<QueueInfo> queues;
  std::vector<CategoryInfo> categories;
  std::optional<std::uint64_t> free;
};

struct ErrorAnswer {
  std::string error;
  std::optional<std::string> code;
};

// The error text is "{description} at line {line} column {column}".
std::expected<ListAnswer, std::string> read_list_answer(std::string_view text);
std::expected<ErrorAnswer, std::string> read_error_answer(std::string_view text);

// {"downloads":[...],"matching":N,"speed":N}: compact, members sorted by key, `error` left out
// when none, `size` and `added` written as null when none.
std::string write_list_result(const std::vector<DownloadInfo>& downloads, std::uint64_t matching, std::uint64_t speed);

}  // namespace mcp
