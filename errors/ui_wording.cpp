#include "errors/ui_wording.h"

#include "errors/error_wording.h"
#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "engine/download_error.h"
#include "i18n/placeholders.h"

namespace errors {
namespace {

constexpr std::string_view kIsolate = "\u2066";
constexpr std::string_view kPop = "\u2069";

std::string translated_fill(std::string_view english, const Values& values) {
  const std::string_view translated = i18n::tr(english);
  if (values.empty()) return std::string(translated);
  // The table marks the values it keeps left to right; they are isolated again here with their
  // stray direction controls balanced.
  std::vector<std::string> isolated;
  isolated.reserve(values.size());
  intl::PlaceholderValues filled;
  for (const auto& [name, value] : values) {
    if (value.starts_with(kIsolate) && value.ends_with(kPop)) {
      isolated.push_back(intl::isolate_ltr(value.substr(kIsolate.size(), value.size() - kIsolate.size() - kPop.size())));
      filled.emplace_back(name, isolated.back());
    } else {
      filled.emplace_back(name, value);
    }
  }
  return intl::fill_placeholders(translated, filled);
}

}  // namespace

void use_ui_language() {
  // In a sentence an English count of bytes reads "bytes", as the log writes it; the lists keep
  // their "Bytes".
  set_wording(Wording{translated_fill, [](std::uint64_t bytes) {
                        return bytes < 1024 && i18n::english_style() ? download::size_text(bytes) : i18n::format_size(bytes);
                      }});
}

}  // namespace errors
