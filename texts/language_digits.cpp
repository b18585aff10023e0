#include "texts/language_digits.h"

#include <array>
#include <memory>
#include <mutex>

#include "texts/number_texts.h"
#include "texts/ui_language.h"

namespace i18n {

std::string in_language_digits(std::string_view text) {
  if (english_style() || text.find_first_of("0123456789") == std::string_view::npos) return std::string(text);
  // The ten digits of the number format in use, found again when the format changes.
  static std::mutex mutex;
  static std::shared_ptr<const intl::NumberFormat> format_seen;
  static std::array<std::string, 10> digits;
  std::array<std::string, 10> shown;
  {
    const std::shared_ptr<const intl::NumberFormat> format = catalogue().number_format();
    const std::lock_guard lock(mutex);
    if (format != format_seen) {
      format_seen = format;
      for (unsigned d = 0; d < 10; ++d) digits[d] = format_integer(d);
    }
    shown = digits;
  }
  std::string out;
  out.reserve(text.size() * 2);
  for (const char c : text) {
    if (c >= '0' && c <= '9') out += shown[static_cast<unsigned>(c - '0')];
    else out += c;
  }
  return out;
}

}  // namespace i18n
