#pragma once
// Whether a download rule takes an article, decided from its title alone. Pure; any thread.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "store/feed_records.h"

namespace rss {

inline constexpr int kMaxRuleExpressionBytes = 1'048'576;

// Yes or no; an error text when the rule can't be used: its regular expression does not compile
// (RE2's message) or its episode filter does not read ("not an episode filter: ..."). Callers
// take an error as a no. `enabled` and `feeds` are the caller's to test.
[[nodiscard]] std::expected<bool, std::string> rule_matches(const Rule& rule, std::string_view title);

// "S<season>E<episode>" of the title's episode, in plain decimal; empty when the title has none.
[[nodiscard]] std::string episode_key_of(std::string_view title);

}  // namespace rss
