#pragma once
// The link grabber's lists as plain records: the names of what the user chose, and the sample
// links of the off-screen test mode. UI thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace grabber {

enum class ChosenFrom : std::uint8_t { page, link };
// One chosen entry: which list it is in and its position there.
struct ChosenEntry {
  ChosenFrom from = ChosenFrom::link;
  std::size_t index = 0;
};
// The name of each chosen entry, looked up in the page list or the link list as the entry says;
// an entry whose position is past the end of its list is left out.
[[nodiscard]] std::vector<std::string> chosen_names(std::span<const ChosenEntry> chosen,
                                                    std::span<const std::string> page_names,
                                                    std::span<const std::string> link_names);

// One row of the grabber's link list before anything is known of the link.
struct LinkRow {
  std::string address{};
  std::optional<std::string> referer{};  // the page it came from
  std::optional<std::string> cookie{};
  std::optional<std::string> user_agent{};
  bool private_window = false;
  bool operator==(const LinkRow&) const = default;
};
// One row per (address, page it came from) pair; the other fields empty.
[[nodiscard]] std::vector<LinkRow> link_rows(std::span<const std::pair<std::string_view, std::string_view>> links);

}  // namespace grabber
