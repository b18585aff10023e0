#pragma once
// The few pieces of bencoding the tracker rules need, read straight from the raw bytes of a
// .torrent file so that whatever is not touched (above all the "info" dictionary, and with it the
// info hash) is copied byte for byte.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trackers {

// One key of the top-level dictionary and the exact bytes of its value.
struct TopLevelEntry {
  std::string key{};
  std::string_view raw_value{};
};

using Tier = std::vector<std::string_view>;

// Values nested deeper than this make the input malformed.
inline constexpr int kMaxDepth = 64;

// The entries of a top-level dictionary in file order (keys need not be sorted or unique); none for
// malformed input or bytes after its closing "e". The views point into `bytes`.
[[nodiscard]] std::optional<std::vector<TopLevelEntry>> top_level_entries(std::string_view bytes);

// The byte string starting at `at` and the position after it; none when malformed. The length may
// carry one leading "+" and leading zeros.
[[nodiscard]] std::optional<std::pair<std::string_view, std::size_t>> read_byte_string(std::string_view bytes,
                                                                                       std::size_t at);

// The position after the value starting at `at`, whose nesting depth is `depth`; none when malformed.
[[nodiscard]] std::optional<std::size_t> skip_value(std::string_view bytes, std::size_t at, int depth);

// A raw value read as a list of lists of byte strings (empty tiers kept); none when it is not one.
[[nodiscard]] std::optional<std::vector<Tier>> read_tiers(std::string_view raw_value);

// Appends `text` as a byte string in canonical form.
void write_byte_string(std::string& out, std::string_view text);

// Appends the tiers as a bencoded list of lists of byte strings.
void write_tiers(std::string& out, const std::vector<Tier>& tiers);

}  // namespace trackers
