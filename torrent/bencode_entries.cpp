/*
 * Walks bencoded bytes by position: each reader takes the index where an item begins and gives
 * back the index just past it, or nothing, which its callers pass straight up. The top-level
 * reader parses keys but only measures values, keeping each as a view of its raw bytes. Such a raw
 * list can then go to the tier reader, and the writers append the result to a string the caller
 * owns. Tiers are views too, so the input buffer must outlive them.
 */
#include "torrent/bencode_entries.h"

#include "core/utf8.h"

#include <cstdint>
#include <limits>

namespace trackers {

// For "4:spam" at 0 the colon is at 1, so the text starts at 2 and the result is "spam" with
// position 6.
std::optional<std::pair<std::string_view, std::size_t>> read_byte_string(std::string_view bytes, std::size_t at) {
  const auto colon = bytes.find(':', at);
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view digits = bytes.substr(at, colon - at);
  if (digits.empty() || !utf8::valid(digits)) return std::nullopt;
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t length = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since a wrapped length could look small enough to pass the bounds
    // check below.
    if (length > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    length = length * 10 + digit;
  }
  const std::size_t start = colon + 1;
  // The colon lies inside the input, so this subtraction can't wrap, whereas start + length could
  // for a huge length.
  if (length > bytes.size() - start) return std::nullopt;
  return std::pair{bytes.substr(start, static_cast<std::size_t>(length)), start + static_cast<std::size_t>(length)};
}

// Lists and dictionaries share one loop because a dictionary's keys are values to step over as
// well: "d1:a1:be" at 0 gives 8. The depth limit bounds the recursion on hostile nesting.
std::optional<std::size_t> skip_value(std::string_view bytes, std::size_t at, int depth) {
  if (depth > kMaxDepth || at >= bytes.size()) return std::nullopt;
  const char lead = bytes[at];
  if (lead == 'i') {
    if (at + 1 >= bytes.size()) return std::nullopt;
    const auto end = bytes.find('e', at + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return end + 1;
  }
  if (lead == 'l' || lead == 'd') {
    std::size_t pos = at + 1;
    for (;;) {
      if (pos >= bytes.size()) return std::nullopt;
      if (bytes[pos] == 'e') return pos + 1;
      const auto next = skip_value(bytes, pos, depth + 1);
      if (!next) return std::nullopt;
      pos = *next;
    }
  }
  if ((lead >= '0' && lead <= '9') || lead == '+') {
    const auto string = read_byte_string(bytes, at);
    if (!string) return std::nullopt;
    return string->second;
  }
  return std::nullopt;
}

std::optional<std::vector<TopLevelEntry>> top_level_entries(std::string_view bytes) {
  if (bytes.empty() || bytes.front() != 'd') return std::nullopt;
  std::vector<TopLevelEntry> entries;
  std::size_t pos = 1;
  for (;;) {
    if (pos >= bytes.size()) return std::nullopt;
    if (bytes[pos] == 'e') {
      // The closing "e" must be the last byte.
      if (pos + 1 != bytes.size()) return std::nullopt;
      return entries;
    }
    const auto key = read_byte_string(bytes, pos);
    if (!key) return std::nullopt;
    const auto end = skip_value(bytes, key->second, 0);
    if (!end) return std::nullopt;
    entries.push_back({std::string(key->first), bytes.substr(key->second, *end - key->second)});
    pos = *end;
  }
}

// "le" gives an empty vector, not a failure, and "llee" gives one empty tier.
std::optional<std::vector<Tier>> read_tiers(std::string_view raw_value) {
  if (raw_value.empty() || raw_value.front() != 'l') return std::nullopt;
  std::vector<Tier> tiers;
  std::size_t pos = 1;
  for (;;) {
    if (pos >= raw_value.size()) return std::nullopt;
    if (raw_value[pos] == 'e') return tiers;
    if (raw_value[pos] != 'l') return std::nullopt;
    ++pos;
    Tier tier;
    for (;;) {
      if (pos >= raw_value.size()) return std::nullopt;
      if (raw_value[pos] == 'e') {
        ++pos;
        break;
      }
      const auto string = read_byte_string(raw_value, pos);
      if (!string) return std::nullopt;
      tier.push_back(string->first);
      pos = string->second;
    }
    tiers.push_back(std::move(tier));
  }
}

// The length counts bytes, not characters.
void write_byte_string(std::string& out, std::string_view text) {
  out += std::to_string(text.size());
  out += ':';
  out += text;
}

void write_tiers(std::string& out, const std::vector<Tier>& tiers) {
  out += 'l';
  for (const auto& tier : tiers) {
    out += 'l';
    for (const auto tracker : tier) write_byte_string(out, tracker);
    out += 'e';
  }
  out += 'e';
}

}  // namespace trackers
