#pragma once
// CLDR cardinal plural rules, evaluated for whole numbers only (operands n = i = the count,
// v = w = f = t = e = 0): the program counts files, bytes and items, never fractions.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace intl {

// In this order everywhere: catalogues list a language's forms by it.
enum class PluralCategory : std::uint8_t { zero, one, two, few, many, other };

[[nodiscard]] std::string_view to_string(PluralCategory category);

class PluralRules {
 public:
  // The rules of a CLDR locale id ("ru", "pt-PT"); nullopt when CLDR has none or one of its
  // conditions does not parse. Any thread.
  [[nodiscard]] static std::optional<PluralRules> for_locale(std::string_view locale);
  // Parses conditions given in category order (zero..many); "other" needs none.
  [[nodiscard]] static std::optional<PluralRules> parse(
      const std::vector<std::pair<PluralCategory, std::string_view>>& conditions);

  [[nodiscard]] PluralCategory category(std::uint64_t n) const;

  struct Relation {
    bool integer_operand = true;  // n or i; v, w, f, t, e and c are always 0 here
    std::optional<std::uint64_t> modulus;
    bool negated = false;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  };
  using AndGroup = std::vector<Relation>;
  struct Rule {
    PluralCategory category;
    std::vector<AndGroup> any_of;  // or of ands
  };

 private:
  std::vector<Rule> rules_;
};

// The locale ids CLDR gives rules for, in byte order.
[[nodiscard]] std::vector<std::string_view> plural_rule_locales();

}  // namespace intl
