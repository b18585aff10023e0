/*
 * Converts between the text of a limit box and numbers, accepting only a string that is decimal
 * digits from end to end.
 */
#include "windows/progress/limit_rules.h"

#include <charconv>

namespace progress {

bool reads_as_number(std::string_view text) {
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

std::uint64_t read_kbytes(std::string_view text) {
  std::uint64_t n = 0;
  if (!reads_as_number(text)) return 0;
  (void)std::from_chars(text.data(), text.data() + text.size(), n);
  // Larger values would overflow when the caller multiplies by 1024 to get bytes.
  if (n > UINT64_MAX / 1024) return 0;
  return n;
}

std::string kbytes_text(std::uint64_t bytes_per_second) {
  return std::to_string(bytes_per_second < 1024 ? 1 : bytes_per_second / 1024);
}

}  // namespace progress
