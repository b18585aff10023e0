#pragma once
// The two list files of the download list, `downloads.vu2` (one block per download: "<", the
// address, its referer, cookie and User-Agent lines, ">") and `downloads.txt` (one address per
// line), and the reader that takes addresses back out of those files or of any other text (HTML,
// CSV, pasted text). Lines end in CR LF. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace transfer {

// One address found by the reader, with the request headers its block named.
struct LinkEntry {
  std::string address{};
  std::optional<std::string> cookie{};
  std::optional<std::string> referer{};
  std::optional<std::string> user_agent{};
  bool operator==(const LinkEntry&) const = default;
};

// What the writers need of one download: its address and the hand-off details it came with.
struct ExportRow {
  std::string address{};
  std::optional<std::string> referer{};
  std::optional<std::string> cookie{};
  std::optional<std::string> user_agent{};
};

// The vu2 text of the rows, in their order; empty for no rows.
[[nodiscard]] std::string export_line(const std::vector<ExportRow>& rows);
// One address per line, each ended by CR LF; empty for no rows.
[[nodiscard]] std::string export_addresses(const std::vector<ExportRow>& rows);

// The blocks of a vu2 text when it has any whose address the engine downloads; otherwise every
// distinct downloadable address found in the text, in order of first appearance, without headers.
// A UTF-8 byte-order mark at the start is skipped.
[[nodiscard]] std::vector<LinkEntry> read_link_list(std::string_view text);

}  // namespace transfer
