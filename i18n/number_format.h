#pragma once
// Numbers as text in a locale's style: whole numbers, fixed fraction digits and percentages, from
// the locale's CLDR data (ICU), with the user's own decimal and group separators where the locale
// writes Latin digits. A `NumberFormat` never changes once built; share it by `shared_ptr`.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace intl {

// The input of a build: a BCP 47 tag and the user's separators.
struct LocaleInfo {
  std::string tag;                            // "de-AT", "ar-EG-u-nu-latn"
  std::optional<std::string> decimal_setting;  // one character; nullopt keeps the locale's
  std::optional<std::string> group_setting;    // one character or empty (no grouping); nullopt keeps
  bool operator==(const LocaleInfo&) const = default;
};

// An exact decimal number: digits with the count of them after the point, so 1.50 keeps its zero.
struct DecimalValue {
  bool negative = false;
  std::string digits = "0";   // ASCII, no leading zeros beyond those the fraction needs
  std::uint32_t scale = 0;    // fraction digits
  [[nodiscard]] static DecimalValue from_integer(std::uint64_t n);
  // "-1234567.5"; nullopt for anything but an optional "-", digits and one optional ".".
  [[nodiscard]] static std::optional<DecimalValue> parse(std::string_view text);
  [[nodiscard]] std::string plain_text() const;  // "-1234567.5"
  bool operator==(const DecimalValue&) const = default;
};

struct NumberParts {
  std::string sign;  // every text the locale writes as the sign, before or after the digits
  std::string body;  // digits and separators
  std::optional<std::string> integer_text, group_text, decimal_text;  // as the formatter wrote them
};

class NumberFormat {
 public:
  // Plain digits, "-" and "." with no grouping; percent "%" after the number.
  NumberFormat();
  ~NumberFormat();
  NumberFormat(const NumberFormat&);
  NumberFormat& operator=(const NumberFormat&);
  NumberFormat(NumberFormat&&) noexcept;
  NumberFormat& operator=(NumberFormat&&) noexcept;

  [[nodiscard]] bool has_formatter() const { return formatter_ != nullptr; }
  [[nodiscard]] const std::optional<std::string>& group_override() const { return group_override_; }
  [[nodiscard]] const std::optional<std::string>& decimal_override() const { return decimal_override_; }
  [[nodiscard]] const std::string& percent_prefix() const { return percent_prefix_; }
  [[nodiscard]] const std::string& percent_suffix() const { return percent_suffix_; }

 private:
  friend NumberFormat number_format_for_locale(const LocaleInfo& info);
  friend NumberParts format_parts(const NumberFormat& format, const DecimalValue& value);
  struct Formatter;
  std::shared_ptr<const Formatter> formatter_;
  std::optional<std::string> group_override_;
  std::optional<std::string> decimal_override_;
  std::string percent_prefix_;
  std::string percent_suffix_ = "%";
};

// Builds on the calling thread. An unparseable tag gives the root locale's format.
[[nodiscard]] NumberFormat number_format_for_locale(const LocaleInfo& info);

[[nodiscard]] NumberParts format_parts(const NumberFormat& format, const DecimalValue& value);
// Sign, then body.
[[nodiscard]] std::string format_fixed(const NumberFormat& format, const DecimalValue& value);
// `x` rounded to `fraction_digits` (at most 65535) from its exact binary value, ties to even; a
// negative zero loses its sign. nullopt for NaN and infinities.
[[nodiscard]] std::optional<DecimalValue> fixed_from_float(double x, std::uint32_t fraction_digits);
// "NaN", "-∞" and "∞" for values without a decimal form.
[[nodiscard]] std::string format_float(const NumberFormat& format, double x, std::uint32_t fraction_digits);
// `x` = 0.125 is 12.5 per cent: sign, percent prefix, body, percent suffix.
[[nodiscard]] std::string format_float_percent(const NumberFormat& format, double x, std::uint32_t fraction_digits);

struct PercentAffixes {
  std::string_view prefix;
  std::string_view suffix;
};
// The percent affixes of the row for `tag` and the digit kind, cutting the tag at its last "-"
// until a row matches; "" and "%" when none does.
[[nodiscard]] PercentAffixes percent_affixes_for(std::string_view tag, bool latin_digits);

}  // namespace intl
