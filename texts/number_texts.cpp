/*
 * Turns counts, sizes, speeds and durations into display text along two paths, chosen by
 * english_style(). The English path joins a plain number to a fixed unit, except that sizes and
 * speeds first try regional_number_format(). The other path uses the catalogue's number format and
 * its translated unit or duration texts. Size and speed functions pick the unit from the unrounded
 * value and leave rounding to the formatter.
 */
#include "texts/number_texts.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "texts/regional.h"
#include "texts/ui_language.h"
#include "i18n/locale_names.h"
#include "i18n/placeholders.h"
#include "i18n/system_locale.h"

namespace i18n {
namespace {

constexpr double kKiB = 1024.0;
constexpr double kMiB = 1048576.0;
constexpr double kGiB = 1073741824.0;

// Locale-free fixed-point text, as C's "%.*f" in the C locale (ties to even on the exact value),
// with "NaN", "inf" and "-inf" for values without one.
std::string plain_fixed(double value, std::uint32_t digits) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The largest double has 309 digits before the point; with a sign and the point that is 311, so
  // 330 leaves room beside the fraction digits.
  std::vector<char> buffer(330 + static_cast<std::size_t>(digits));
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed,
                                       static_cast<int>(digits));
  return ec == std::errc() ? std::string(buffer.data(), end) : std::string("NaN");
}

// The number format of the numbers locale (LC_ALL, LC_NUMERIC or LANG) while dates and times
// follow the system's region, for the English texts; null when they don't or there is no such
// locale. Kept until the locale's name changes.
std::shared_ptr<const intl::NumberFormat> regional_number_format() {
  if (regional::current().custom) return nullptr;
  const std::string name = intl::first_set(intl::process_env(), {"LC_ALL", "LC_NUMERIC", "LANG"});
  if (name.empty() || intl::is_posix_locale_name(name)) return nullptr;
  static std::mutex mutex;
  static std::string format_name;
  static std::shared_ptr<const intl::NumberFormat> format;
  const std::lock_guard lock(mutex);
  // The lock covers the comparison, the rebuild and the copy of the pointer; through that copy a
  // caller keeps its format alive even if another thread replaces the cached one.
  if (name != format_name || !format) {
    format_name = name;
    format = std::make_shared<const intl::NumberFormat>(intl::number_format_for_locale(intl::read_system_regional(intl::process_env())));
  }
  return format;
}

// A size or speed number in the English texts: plain, or as the system's region writes it.
std::string english_fixed(double value, std::uint32_t digits) {
  if (const auto format = regional_number_format()) return intl::format_float(*format, value, digits);
  return plain_fixed(value, digits);
}
std::string english_count(std::uint64_t n) {
  if (const auto format = regional_number_format()) return intl::format_fixed(*format, intl::DecimalValue::from_integer(n));
  return std::to_string(n);
}

std::string unit_text(double value, std::uint32_t digits, std::string_view unit_template) {
  return catalogue().translate_unit(current_language(), value, digits, unit_template);
}

}  // namespace

std::string format_integer(std::uint64_t n) {
  if (english_style()) return std::to_string(n);
  return intl::format_fixed(*catalogue().number_format(), intl::DecimalValue::from_integer(n));
}

std::string format_decimal(double value, std::uint32_t digits) {
  if (english_style()) return plain_fixed(value, digits);
  return intl::format_float(*catalogue().number_format(), value, digits);
}

std::string format_percent(double fraction, std::uint32_t digits) {
  // format_float_percent takes the fraction itself, so only the English path multiplies: 0.4567
  // becomes 45.67 here.
  if (english_style()) return plain_fixed(fraction * 100.0, digits) + "%";
  return intl::format_float_percent(*catalogue().number_format(), fraction, digits);
}

std::string format_size(std::uint64_t bytes) {
  const bool english = english_style();
  const char* unit = nullptr;
  double value = 0;
  // The unit is settled before rounding: 1048575 bytes is under 1 MB, comes to 1023.999 KB and
  // reads "1024.00 KB" with plain English numbers.
  if (bytes >= static_cast<std::uint64_t>(kGiB)) {
    unit = "GB";
    value = static_cast<double>(bytes) / kGiB;
  } else if (bytes >= static_cast<std::uint64_t>(kMiB)) {
    unit = "MB";
    value = static_cast<double>(bytes) / kMiB;
  } else if (bytes >= 1024) {
    unit = "KB";
    value = static_cast<double>(bytes) / kKiB;
  }
  // No unit was set below 1024, where a whole count needs no fraction and other languages need a
  // plural form.
  if (unit == nullptr) {
    if (english) return english_count(bytes) + " Bytes";
    return catalogue().translate_plural(current_language(), bytes, "{n} byte", "{n} bytes");
  }
  if (english) return english_fixed(value, 2) + " " + unit;
  return unit_text(value, 2, std::string("{n} ") + unit);
}

std::string format_size_spaced(std::uint64_t bytes) {
  std::string text = format_size(bytes);
  if (english_style()) {
    if (const std::size_t space = text.find(' '); space != std::string::npos) text.insert(space, " ");
  }
  return text;
}

std::string format_size_precise(std::uint64_t bytes) {
  const char* unit = "KB";
  // KB is the floor here: 512 bytes is 0.500 KB and zero is 0.000 KB.
  double value = static_cast<double>(bytes) / kKiB;
  if (bytes >= static_cast<std::uint64_t>(kGiB)) {
    unit = "GB";
    value = static_cast<double>(bytes) / kGiB;
  } else if (bytes >= static_cast<std::uint64_t>(kMiB)) {
    unit = "MB";
    value = static_cast<double>(bytes) / kMiB;
  }
  if (english_style()) return english_fixed(value, 3) + " " + unit;
  return unit_text(value, 3, std::string("{n} ") + unit);
}

std::string format_speed(double rate) {
  const bool megabytes = rate >= kMiB;
  const double value = megabytes ? rate / kMiB : rate / kKiB;
  const char* unit = megabytes ? "MB/sec" : "KB/sec";
  if (english_style()) return english_fixed(value, 3) + " " + unit;
  return unit_text(value, 3, std::string("{n} ") + unit);
}

std::string format_duration(double seconds) {
  const double rounded = std::round(seconds);  // halves away from zero
  std::uint64_t s = 0;
  // 2^64 is the first double too large for the integer, and converting it would be undefined, so
  // such values stop at the maximum. NaN and negatives fail both tests and leave s at 0.
  if (rounded >= 18446744073709551616.0) {
    s = std::numeric_limits<std::uint64_t>::max();
  } else if (rounded > 0) {
    s = static_cast<std::uint64_t>(rounded);
  }
  // 93784 seconds split into h 26, m 3 and x 4; from an hour up the 4 seconds are dropped, and
  // hours run past 24.
  const std::uint64_t h = s / 3600, m = (s % 3600) / 60, x = s % 60;
  std::string_view pattern;
  intl::PlaceholderValues values;
  std::string hs, ms, xs;
  const bool english = english_style();
  auto number = [&](std::uint64_t n) { return english ? std::to_string(n) : format_integer(n); };
  if (s < 60) {
    pattern = "{s} sec";
    xs = number(s);
    values = {{"s", xs}};
  } else if (s < 3600) {
    pattern = "{m} min {s} sec";
    ms = number(m);
    xs = number(x);
    values = {{"m", ms}, {"s", xs}};
  } else {
    pattern = "{h} hour(s) {m} min";
    hs = number(h);
    ms = number(m);
    values = {{"h", hs}, {"m", ms}};
  }
  // The pattern is translated with its placeholders still in it and filled afterwards, so a
  // translation can put the numbers where its grammar wants them.
  return intl::fill_placeholders(english ? pattern : tr(pattern), values);
}

}  // namespace i18n
