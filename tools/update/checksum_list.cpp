/*
 * Finds a file's SHA-256 digest in a checksum list and converts digests between bytes and
 * hexadecimal text. The list is walked line by line as views into the caller's text, without
 * copying it.
 */
#include "tools/update/checksum_list.h"

#include "core/ascii.h"

#include <string>

namespace tools_update {

std::optional<Digest> digest_from_hex(std::string_view hex) {
  if (hex.size() != 64) return std::nullopt;
  Digest out{};
  for (std::size_t i = 0; i < 32; ++i) {
    const int hi = ascii::hex_value(hex[2 * i]);
    const int lo = ascii::hex_value(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return out;
}

std::string hex_lower(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

std::optional<Digest> checksum_for(std::string_view list, std::string_view file_name) {
  while (!list.empty()) {
    const auto nl = list.find('\n');
    std::string_view line = list.substr(0, nl);
    // The last line may lack a line end. Without the npos case, nl + 1 would wrap to 0 and the
    // loop would never finish.
    list = nl == std::string_view::npos ? std::string_view{} : list.substr(nl + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = ascii::trim(line);
    std::size_t gap = 0;
    while (gap < line.size() && !ascii::is_space(line[gap])) ++gap;
    if (gap == line.size()) continue;
    std::string_view name = ascii::trim(line.substr(gap + 1));
    while (name.starts_with('*')) name.remove_prefix(1);
    if (name != file_name) continue;
    // A matching name with a malformed digest doesn't end the search; a later line for the same
    // file can still answer.
    if (auto digest = digest_from_hex(line.substr(0, gap))) return digest;
  }
  return std::nullopt;
}

}  // namespace tools_update
