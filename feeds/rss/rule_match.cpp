/*
 * Decides from its title whether a download rule takes an article. The text condition comes first,
 * then the rule's list of episodes already done, then its episode filter, so a filter that does
 * not read turns up only for titles that get that far. rule_problem sends the same texts through
 * the same compiling and parsing steps without a title, so what it reports is what would make
 * rule_matches answer with an error.
 */
#include "feeds/rss/rule_match.h"

#include <re2/re2.h>

#include <algorithm>
#include <optional>

#include "process/process_values.h"
#include "core/ascii.h"
#include "core/lower_case.h"
#include "store/episode_filter.h"
#include "store/rule_words.h"

namespace rss {
namespace {

// Compiled on every test: a rule's text may change between two calls, and the size limit keeps a
// pathological expression cheap. RE2 runs in linear time on outside titles.
std::expected<bool, std::string> expression_found(std::string_view expression, std::string_view title) {
  RE2::Options options;
  options.set_case_sensitive(false);
  options.set_max_mem(kMaxRuleExpressionBytes);
  options.set_log_errors(false);
  const RE2 re(re2::StringPiece(expression.data(), expression.size()), options);
  if (!re.ok()) return std::unexpected(re.error());
  return RE2::PartialMatch(re2::StringPiece(title.data(), title.size()), re);
}

bool blank(std::string_view text) { return ascii::trim(text).empty(); }

std::expected<bool, std::string> title_condition(const Rule& rule, std::string_view title) {
  if (!rule.regex) {
    // The word lists are matched against a lower-case title. The expression branch passes the
    // title unchanged, because RE2 is told to ignore case.
    const std::string lower = utf8::to_lower(title);
    if (!blank(rule.must) && !rule_words_match(rule.must, lower)) return false;
    if (!blank(rule.must_not) && rule_words_match(rule.must_not, lower)) return false;
    return true;
  }
  // A blank text leaves its value unset, which counts as passed: must as found, must_not as not
  // found.
  std::optional<bool> must, must_not;
  if (!blank(rule.must)) {
    auto found = expression_found(ascii::trim(rule.must), title);
    if (!found) return found;
    must = *found;
  }
  // Runs even after must said no, so an expression that does not compile is an error for a title
  // that must turns down too.
  if (!blank(rule.must_not)) {
    auto found = expression_found(ascii::trim(rule.must_not), title);
    if (!found) return found;
    must_not = *found;
  }
  return must.value_or(true) && !must_not.value_or(false);
}

}  // namespace

std::string episode_key_of(std::string_view title) {
  const auto episode = process::episode_of(title);
  if (!episode) return {};
  return "S" + std::to_string(episode->first) + "E" + std::to_string(episode->second);
}

std::optional<RuleProblem> rule_problem(const Rule& rule) {
  if (rule.regex) {
    for (const std::string* text : {&rule.must, &rule.must_not}) {
      if (blank(*text)) continue;
      // The empty title serves only to get the expression compiled. Whether it is found there does
      // not matter.
      if (auto found = expression_found(ascii::trim(*text), ""); !found)
        return RuleProblem{.kind = RuleProblem::Kind::pattern, .error = std::move(found.error())};
    }
  }
  if (!blank(rule.episodes)) {
    if (auto filter = parse_episode_filter(rule.episodes); !filter)
      return RuleProblem{.kind = RuleProblem::Kind::episodes, .error = std::move(filter.error())};
  }
  return std::nullopt;
}

std::expected<bool, std::string> rule_matches(const Rule& rule, std::string_view title) {
  auto condition = title_condition(rule, title);
  // Hands on both an error and a plain no.
  if (!condition || !*condition) return condition;
  const auto episode = process::episode_of(title);
  if (episode) {
    // The key holds numbers, not the title's spelling, so S01E02 is looked up as "S1E2".
    const std::string key = episode_key_of(title);
    if (std::find(rule.done.begin(), rule.done.end(), key) != rule.done.end()) return false;
  }
  if (blank(rule.episodes)) return true;
  auto filter = parse_episode_filter(rule.episodes);
  if (!filter) return std::unexpected(std::move(filter.error()));
  // With a filter set, a title without an episode is never taken. The filter is parsed before
  // this, so its error wins over this no.
  if (!episode) return false;
  return episode_taken(*filter, episode->first, episode->second);
}

}  // namespace rss
