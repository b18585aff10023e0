/*
 * Turns CLDR condition texts into lists of relations and picks the plural category of a count from
 * them. A locale's rows are found by binary search in a sorted table, their conditions are parsed
 * into rules in row order, and category() returns the first rule that holds. Parsing is strict:
 * one bad condition fails the whole set, so a count is never judged by half of a language's rules.
 */
#include "i18n/plural_rules.h"

#include <algorithm>
#include <charconv>

#include "i18n/internal/plural_rules_data.h"

namespace intl {
namespace {

// Recursive descent over CLDR's condition syntax:
//   condition = and ('or' and)*;  and = relation ('and' relation)*
//   relation  = operand ('%' value)? ('=' | '!=') range (',' range)*;  range = value ('..' value)?
class ConditionParser {
 public:
  explicit ConditionParser(std::string_view text) : text_(text) {}

  std::optional<std::vector<PluralRules::AndGroup>> parse() {
    std::vector<PluralRules::AndGroup> groups;
    skip_blanks();
    // A blank condition is valid and gives no groups; category() then finds nothing that holds and
    // passes the rule over.
    if (at_end()) return groups;
    while (true) {
      PluralRules::AndGroup group;
      while (true) {
        auto relation = parse_relation();
        if (!relation) return std::nullopt;
        group.push_back(std::move(*relation));
        if (!take_word("and")) break;
      }
      groups.push_back(std::move(group));
      if (!take_word("or")) break;
    }
    skip_blanks();
    // Text left over after the last relation makes the whole condition invalid.
    if (!at_end()) return std::nullopt;
    return groups;
  }

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  void skip_blanks() {
    while (!at_end() && text_[pos_] == ' ') ++pos_;
  }
  bool take(std::string_view token) {
    skip_blanks();
    if (text_.substr(pos_).starts_with(token)) {
      pos_ += token.size();
      return true;
    }
    return false;
  }
  // The word must end at a blank or at the end of the text, so "or" is not taken from "order". On
  // failure the position goes back to where it was.
  bool take_word(std::string_view word) {
    const std::size_t saved = pos_;
    skip_blanks();
    if (text_.substr(pos_).starts_with(word) &&
        (pos_ + word.size() == text_.size() || text_[pos_ + word.size()] == ' ')) {
      pos_ += word.size();
      return true;
    }
    pos_ = saved;
    return false;
  }
  std::optional<std::uint64_t> value() {
    skip_blanks();
    std::uint64_t v = 0;
    // Takes digits only, with no sign; a number beyond 64 bits is an error and fails the parse.
    const auto [end, ec] = std::from_chars(text_.data() + pos_, text_.data() + text_.size(), v);
    if (ec != std::errc()) return std::nullopt;
    pos_ = static_cast<std::size_t>(end - text_.data());
    return v;
  }
  std::optional<PluralRules::Relation> parse_relation() {
    skip_blanks();
    if (at_end()) return std::nullopt;
    PluralRules::Relation r;
    const char operand = text_[pos_++];
    if (operand == 'n' || operand == 'i') {
      r.integer_operand = true;
    } else if (std::string_view("vwftec").find(operand) != std::string_view::npos) {
      r.integer_operand = false;
    } else {
      return std::nullopt;
    }
    if (take("%")) {
      r.modulus = value();
      // Zero is refused here because holds() divides by the modulus.
      if (!r.modulus || *r.modulus == 0) return std::nullopt;
    }
    if (take("!=")) {
      r.negated = true;
    } else if (!take("=")) {
      return std::nullopt;
    }
    do {
      auto low = value();
      if (!low) return std::nullopt;
      // A single value becomes a range with equal ends, so "2..4, 7" is stored as 2 to 4 and 7 to
      // 7.
      auto high = low;
      if (take("..")) {
        high = value();
        if (!high || *high < *low) return std::nullopt;
      }
      r.ranges.emplace_back(*low, *high);
    } while (take(","));
    return r;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// For n = 21, "n % 10 = 1" holds, and so does "n % 100 != 11"; for n = 11 the second fails.
// Negation applies to the whole list of ranges: "!= 12..14" means outside all of it.
bool holds(const PluralRules::Relation& r, std::uint64_t n) {
  std::uint64_t x = r.integer_operand ? n : 0;
  if (r.modulus) x %= *r.modulus;
  const bool in = std::any_of(r.ranges.begin(), r.ranges.end(),
                              [x](const auto& range) { return x >= range.first && x <= range.second; });
  return in != r.negated;
}

}  // namespace

std::string_view to_string(PluralCategory category) {
  static constexpr std::string_view kNames[] = {"zero", "one", "two", "few", "many", "other"};
  // The names are indexed by the enum's value, so both lists must keep the same order.
  return kNames[static_cast<std::size_t>(category)];
}

std::optional<PluralRules> PluralRules::parse(
    const std::vector<std::pair<PluralCategory, std::string_view>>& conditions) {
  PluralRules rules;
  for (const auto& [category, text] : conditions) {
    // "other" is what category() returns when no rule holds, so its text is not even parsed.
    if (category == PluralCategory::other) continue;
    auto groups = ConditionParser(text).parse();
    if (!groups) return std::nullopt;
    rules.rules_.push_back({category, std::move(*groups)});
  }
  return rules;
}

// The id must match exactly; shortening "de-AT" to "de" is left to the caller.
std::optional<PluralRules> PluralRules::for_locale(std::string_view locale) {
  const auto table = detail::kPluralRules;
  // Needs the table sorted by locale in byte order. The search compares row with id and id with
  // row, so the comparison tells by type which side is the id.
  const auto [first, last] = std::equal_range(
      table.begin(), table.end(), locale, [](const auto& a, const auto& b) {
        if constexpr (std::is_same_v<std::decay_t<decltype(a)>, std::string_view>) {
          return a < b.locale;
        } else {
          return a.locale < b;
        }
      });
  if (first == last) return std::nullopt;
  std::vector<std::pair<PluralCategory, std::string_view>> conditions;
  for (auto it = first; it != last; ++it) conditions.emplace_back(it->category, it->condition);
  return parse(conditions);
}

PluralCategory PluralRules::category(std::uint64_t n) const {
  for (const Rule& rule : rules_) {
    for (const AndGroup& group : rule.any_of) {
      // One group whose relations all hold is enough. Earlier rules win, so the order given to
      // parse() matters.
      if (std::all_of(group.begin(), group.end(), [n](const Relation& r) { return holds(r, n); })) {
        return rule.category;
      }
    }
  }
  return PluralCategory::other;
}

std::vector<std::string_view> plural_rule_locales() {
  std::vector<std::string_view> locales;
  for (const auto& row : detail::kPluralRules) {
    // Comparing with the last id is enough because a locale's rows stand together.
    if (locales.empty() || locales.back() != row.locale) locales.push_back(row.locale);
  }
  return locales;
}

}  // namespace intl
