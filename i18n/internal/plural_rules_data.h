#pragma once
// The CLDR cardinal plural rules as generated at build time (tools/gen_plural_rules.py), sorted
// by locale, each locale's rows in category order.

#include <span>
#include <string_view>

#include "i18n/plural_rules.h"

namespace intl::detail {

struct PluralRuleText {
  std::string_view locale;           // CLDR locale id: "de", "pt-PT"
  PluralCategory category;
  std::string_view condition;        // empty for "other"
  std::string_view integer_samples;  // CLDR's @integer list: "1, 21, 31, 101, 1001, …"
};

extern const std::span<const PluralRuleText> kPluralRules;

}  // namespace intl::detail
