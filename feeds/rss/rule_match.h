#pragma once
// Whether a download rule takes an article, decided from its title alone. Pure; any thread.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "store/feed_records.h"

namespace rss {

inline constexpr int kMaxRuleExpressionBytes = 1'048'576;

// Yes or no; an error text when the rule can't be used: its regular expression does not compile
// (RE2's message) or its episode filter does not read ("not an episode filter: ..."). Callers
// take an error as a no. `enabled` and `feeds` are the caller's to test.
[[nodiscard]] std::expected<bool, std::string> rule_matches(const Rule& rule, std::string_view title);

// What keeps a rule from ever taking an article, in the order a user should mend it: a regular
// expression (regex on) in `must` or `must_not` that does not compile, with RE2's message; else an
// episode filter that does not read. None when the rule can be used.
struct RuleProblem {
  enum class Kind : std::uint8_t { pattern, episodes };
  Kind kind = Kind::pattern;
  std::string error;
  bool operator==(const RuleProblem&) const = default;
};
[[nodiscard]] std::optional<RuleProblem> rule_problem(const Rule& rule);

// "S<season>E<episode>" of the title's episode, in plain decimal; empty when the title has none.
[[nodiscard]] std::string episode_key_of(std::string_view title);

}  // namespace rss
