#include "app/list/running_text.h"

#include <numeric>

#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"

namespace app {

std::optional<std::string> running_text(std::span<const double> speeds) {
  if (speeds.empty()) return std::nullopt;
  const double total = std::accumulate(speeds.begin(), speeds.end(), 0.0);
  const std::string count = i18n::catalogue().translate_plural(i18n::current_language(), speeds.size(),
                                                               "{n} downloading", "{n} downloading");
  const std::string speed = i18n::format_speed(total);
  return intl::fill_placeholders(i18n::tr("{count}, {speed}"), {{"count", count}, {"speed", speed}});
}

}  // namespace app
