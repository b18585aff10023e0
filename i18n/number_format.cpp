/*
 * Formats decimal numbers and percentages with ICU, while letting the system's own separators
 * replace those of the locale. Values travel as DecimalValue, a digit string with a scale, so a
 * float is rounded once in fixed_from_float and not again by ICU. format_parts is the core: it
 * labels the characters of ICU's output, swaps separators and keeps the sign apart from the body.
 * number_format_for_locale runs a sample number through that same function to learn the locale's
 * separators before it sets overrides. Where ICU cannot be used, plain text takes its place.
 */
#include "i18n/number_format.h"

#include <unicode/formattedvalue.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace intl {

// ICU's formatter of one locale with default options (automatic grouping: the locale's own
// minimum grouping digits).
struct NumberFormat::Formatter {
  icu::number::LocalizedNumberFormatter formatter;
};

namespace {

// ICU formats at most 999 fraction digits; longer values are written plainly.
constexpr std::uint32_t kIcuMaxFraction = 999;

// One label is kept for each UTF-16 unit of ICU's output; "other" marks units that no handled
// field covers.
enum class Label : std::uint8_t { other, integer, fraction, decimal, group, sign };

// start and limit count UTF-16 units, not bytes, and must not split a surrogate pair.
std::string to_utf8(const icu::UnicodeString& s, std::int32_t start, std::int32_t limit) {
  std::string out;
  s.tempSubStringBetween(start, limit).toUTF8String(out);
  return out;
}

bool is_zero(const DecimalValue& v) {
  return std::all_of(v.digits.begin(), v.digits.end(), [](char c) { return c == '0'; });
}

// A minus sign goes into the body here, and parts.sign is left untouched.
void plain_parts(const DecimalValue& value, NumberParts& parts) { parts.body = value.plain_text(); }

}  // namespace

// Copies of a NumberFormat share one Formatter, which is const and therefore not changed through
// any of them.
NumberFormat::NumberFormat() = default;
NumberFormat::~NumberFormat() = default;
NumberFormat::NumberFormat(const NumberFormat&) = default;
NumberFormat& NumberFormat::operator=(const NumberFormat&) = default;
NumberFormat::NumberFormat(NumberFormat&&) noexcept = default;
NumberFormat& NumberFormat::operator=(NumberFormat&&) noexcept = default;

DecimalValue DecimalValue::from_integer(std::uint64_t n) { return DecimalValue{false, std::to_string(n), 0}; }

// The value is the digits divided by ten to the power of scale: "-007.50" gives negative, digits
// "750", scale 2. Trailing zeros are kept because they decide how many fraction digits are
// printed. Forms such as "+1", ".5", "5." and "1e3" are refused.
std::optional<DecimalValue> DecimalValue::parse(std::string_view text) {
  DecimalValue v;
  if (text.starts_with('-')) {
    v.negative = true;
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  auto digits_only = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // digits_only is true for empty text, so a missing whole part and a point without digits need
  // their own tests.
  if (whole.empty() || !digits_only(whole) || !digits_only(fraction) ||
      (point != std::string_view::npos && fraction.empty())) {
    return std::nullopt;
  }
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  v.digits = std::string(whole) + std::string(fraction);
  v.scale = static_cast<std::uint32_t>(fraction.size());
  return v;
}

std::string DecimalValue::plain_text() const {
  // Zero is written without a minus even when the flag is set.
  std::string text = negative && !is_zero(*this) ? "-" : "";
  std::string padded = digits;
  // Pads with zeros until one digit stands before the point: digits "5" with scale 2 become "005"
  // and print as "0.05".
  if (padded.size() <= scale) padded.insert(0, scale + 1 - padded.size(), '0');
  text += padded.substr(0, padded.size() - scale);
  if (scale > 0) text += "." + padded.substr(padded.size() - scale);
  return text;
}

std::optional<DecimalValue> fixed_from_float(double x, std::uint32_t fraction_digits) {
  if (std::isnan(x) || std::isinf(x)) return std::nullopt;
  // The largest double has 309 digits before the point; with sign and point that is 311, so 330
  // plus the fraction digits is enough.
  std::vector<char> buffer(330 + static_cast<std::size_t>(fraction_digits));
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::fixed,
                                       static_cast<int>(fraction_digits));
  if (ec != std::errc()) return std::nullopt;
  auto value = DecimalValue::parse(std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data())));
  // Rounding can turn a small negative number into zero: -0.004 with two digits is written
  // "-0.00", and the flag is cleared so that it counts as plain zero.
  if (value && is_zero(*value)) value->negative = false;
  return value;
}

// For "-1234.5" in US English the sign is "-" and the body "1,234.5". The separator texts are
// filled only where the locale's own separator was used, not where an override replaced it.
NumberParts format_parts(const NumberFormat& format, const DecimalValue& value) {
  NumberParts parts;
  if (!format.formatter_ || value.scale > kIcuMaxFraction) {
    plain_parts(value, parts);
    return parts;
  }
  UErrorCode status = U_ZERO_ERROR;
  const std::string text = value.plain_text();
  // The minimum fraction restores trailing zeros, so 12.50 does not shrink to 12.5, and setting no
  // maximum avoids a second rounding. precision() returns a new formatter, so the shared one stays
  // unchanged.
  const icu::number::FormattedNumber formatted =
      format.formatter_->formatter.precision(icu::number::Precision::minFraction(static_cast<std::int32_t>(value.scale)))
          .formatDecimal(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())), status);
  const icu::UnicodeString out = formatted.toString(status);
  // One check covers both calls above, since ICU functions do nothing once status holds a failure.
  if (U_FAILURE(status)) {
    plain_parts(value, parts);
    return parts;
  }
  std::vector<Label> labels(static_cast<std::size_t>(out.length()), Label::other);
  struct Span {
    Label label;
    std::int32_t start, limit;
  };
  std::vector<Span> spans;
  icu::ConstrainedFieldPosition position;
  position.constrainCategory(UFIELD_CATEGORY_NUMBER);
  while (formatted.nextPosition(position, status) && U_SUCCESS(status)) {
    Label label = Label::other;
    switch (position.getField()) {
      case UNUM_INTEGER_FIELD: label = Label::integer; break;
      case UNUM_FRACTION_FIELD: label = Label::fraction; break;
      case UNUM_DECIMAL_SEPARATOR_FIELD: label = Label::decimal; break;
      case UNUM_GROUPING_SEPARATOR_FIELD: label = Label::group; break;
      case UNUM_SIGN_FIELD: label = Label::sign; break;
      // This continues the while loop, not the switch, so fields of other kinds add no span.
      default: continue;
    }
    spans.push_back({label, position.getStart(), position.getLimit()});
  }
  // Wide fields first, so the separators and the sign inside them win.
  std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
    const bool a_wide = a.label == Label::integer || a.label == Label::fraction;
    const bool b_wide = b.label == Label::integer || b.label == Label::fraction;
    return a_wide && !b_wide;
  });
  // Later spans overwrite earlier ones: in "1,234" the integer field covers all five units, then
  // the group field relabels the comma.
  for (const Span& s : spans) {
    for (std::int32_t i = s.start; i < s.limit && i < out.length(); ++i) labels[static_cast<std::size_t>(i)] = s.label;
    // Takes the whole integer field, grouping included. number_format_for_locale reads its first
    // byte to recognise the digits in use.
    if (s.label == Label::integer && !parts.integer_text) parts.integer_text = to_utf8(out, s.start, s.limit);
  }
  // ICU marks only the sign character itself; the direction marks of a minus-sign text such as
  // U+061C "-" stand beside it unmarked and belong to the sign too.
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (labels[i] != Label::sign) continue;
    for (std::size_t j = i; j > 0 && labels[j - 1] == Label::other; --j) labels[j - 1] = Label::sign;
    for (std::size_t j = i + 1; j < labels.size() && labels[j] == Label::other; ++j) labels[j] = Label::sign;
  }
  std::int32_t i = 0;
  while (i < out.length()) {
    const Label label = labels[static_cast<std::size_t>(i)];
    std::int32_t end = i + 1;
    // Separators are taken one at a time so each gets its own replacement.
    if (label != Label::group && label != Label::decimal) {
      while (end < out.length() && labels[static_cast<std::size_t>(end)] == label) ++end;
    } else {
      while (end < out.length() && labels[static_cast<std::size_t>(end)] == label && U16_IS_TRAIL(out[end])) ++end;
    }
    const std::string piece = to_utf8(out, i, end);
    switch (label) {
      case Label::sign: parts.sign += piece; break;
      case Label::group:
        if (format.group_override()) {
          parts.body += *format.group_override();
        } else {
          parts.body += piece;
          if (!parts.group_text) parts.group_text = piece;
        }
        break;
      case Label::decimal:
        if (format.decimal_override()) {
          parts.body += *format.decimal_override();
        } else {
          parts.body += piece;
          if (!parts.decimal_text) parts.decimal_text = piece;
        }
        break;
      default: parts.body += piece; break;
    }
    i = end;
  }
  return parts;
}

// Builds the ICU formatter first, then measures it with a sample, and only then decides on
// overrides. The order matters because format_parts already honours any override that is set.
NumberFormat number_format_for_locale(const LocaleInfo& info) {
  NumberFormat format;
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(icu::StringPiece(info.tag.data(), static_cast<std::int32_t>(info.tag.size())), status);
  // A tag that ICU cannot read falls back to the root locale, so a formatter is still built.
  if (U_FAILURE(status) || locale.isBogus()) locale = icu::Locale::getRoot();
  format.formatter_ = std::make_shared<const NumberFormat::Formatter>(
      NumberFormat::Formatter{icu::number::NumberFormatter::withLocale(locale)});

  // The sample is negative, long enough to be grouped and has a fraction, so it shows both
  // separators where the locale has them. The literal is well formed, so the dereference cannot
  // fail.
  const NumberParts sample = format_parts(format, *DecimalValue::parse("-1234567.5"));
  // Other digit sets start with a non-ASCII byte in UTF-8 and fail this range test. For them the
  // system's separator settings are ignored.
  const bool latin = format.formatter_ && sample.integer_text && !sample.integer_text->empty() &&
                     (*sample.integer_text)[0] >= '0' && (*sample.integer_text)[0] <= '9';
  if (latin) {
    // An override is stored only when the setting exists and differs from the locale's own
    // separator.
    if (info.decimal_setting && info.decimal_setting != sample.decimal_text) {
      format.decimal_override_ = info.decimal_setting;
    }
    if (info.group_setting && info.group_setting != sample.group_text) format.group_override_ = info.group_setting;
    const auto effective_decimal = format.decimal_override_ ? format.decimal_override_ : sample.decimal_text;
    const auto effective_group = format.group_override_ ? format.group_override_ : sample.group_text;
    // The two separators must not be the same, or the number could not be read back. With decimal
    // "," set for US English, the group "," collides and becomes ".", giving "1.234.567,5". The
    // swap is not used when the decimal is still the locale's own, because it would repeat that
    // same character, nor when the group was set explicitly.
    if (effective_decimal == effective_group) {
      if (info.group_setting || effective_decimal == sample.decimal_text) {
        format.group_override_ = "";
      } else {
        format.group_override_ = sample.decimal_text;
      }
    }
  }
  const PercentAffixes affixes = percent_affixes_for(info.tag, latin);
  format.percent_prefix_ = std::string(affixes.prefix);
  format.percent_suffix_ = std::string(affixes.suffix);
  return format;
}

std::string format_fixed(const NumberFormat& format, const DecimalValue& value) {
  NumberParts parts = format_parts(format, value);
  return parts.sign + parts.body;
}

namespace {
// NaN is tested first because x < 0 is false for it, and it would otherwise come out as positive
// infinity.
std::string_view special_text(double x) { return std::isnan(x) ? "NaN" : x < 0 ? "-\xE2\x88\x9E" : "\xE2\x88\x9E"; }
}  // namespace

std::string format_float(const NumberFormat& format, double x, std::uint32_t fraction_digits) {
  const auto value = fixed_from_float(x, fraction_digits);
  if (!value) return std::string(special_text(x));
  return format_fixed(format, *value);
}

// The value is multiplied before rounding, so fraction_digits counts digits of the percentage:
// 0.1234 with one digit gives 12.3. A finite x whose product overflows is shown as infinity with
// the sign of x.
std::string format_float_percent(const NumberFormat& format, double x, std::uint32_t fraction_digits) {
  const auto value = fixed_from_float(x * 100.0, fraction_digits);
  if (!value) return format.percent_prefix() + std::string(special_text(x)) + format.percent_suffix();
  const NumberParts parts = format_parts(format, *value);
  // The sign goes ahead of the percent prefix, which is why format_parts returns it apart from the
  // body.
  return parts.sign + format.percent_prefix() + parts.body + format.percent_suffix();
}

}  // namespace intl
