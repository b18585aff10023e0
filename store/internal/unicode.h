#pragma once
// The Unicode operations of the list logic, over ICU.

#include <string>
#include <string_view>
#include <vector>

namespace store::detail {

// Pieces between Unicode white space (and the extra ASCII separators given), empty ones dropped.
[[nodiscard]] std::vector<std::string> split_words(std::string_view text, std::string_view extra_separators = {});

}  // namespace store::detail
