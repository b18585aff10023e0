#pragma once
// The download rows of the list answer written straight into one text, a long list without a
// JSON tree or a text per row: the same compact JSON as automation::row_text (keys in its order,
// bytes that are not UTF-8 as U+FFFD).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace app {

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

// `text` as a JSON string, quotes included.
void append_json_string(std::string& out, std::string_view text);

void append_download_row(std::string& out, const DownloadRowView& row);
void append_queue_row(std::string& out, std::string_view name, bool running, std::span<const std::uint64_t> ids);

// The folder of `target` as std::filesystem::path::parent_path gives it, without a path made for
// it when the text is a plain one.
[[nodiscard]] std::string_view parent_folder(const std::string& target, std::string& made);

}  // namespace app
