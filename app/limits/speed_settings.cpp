/*
 * Limits are numbers in the settings but text while they are edited: one function writes them out,
 * another reads them back within bounds, and the last stores all five values before it has the
 * limiter applied.
 */
#include "app/limits/speed_settings.h"

#include "core/decimal_number.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "app/actions/download_actions.h"

namespace app {

constexpr std::uint64_t kLargestLimit = 9'999'999;

SpeedSettings new_speed_settings(const settings::Settings& settings) {
  return SpeedSettings{.per_file_text = std::to_string(settings.speed_limit_kb),
                       .global_text = std::to_string(settings.global_limit_kb),
                       .on_startup = settings.limiter_on_startup,
                       .limit_all = settings.global_limit_on,
                       .only_while_active = settings.global_only_active};
}

// A typed 0 becomes 1, so a stored limit is never 0; 12000000 is cut to 9999999.
std::uint64_t limit_from_text(std::string_view text) {
  const auto value = decimal::read_unsigned(text);
  if (!value || *value == 0) return 1;
  return std::min(*value, kLargestLimit);
}

void apply_speed_settings(App& app, const SpeedSettings& confirmed) {
  app.settings.speed_limit_kb = limit_from_text(confirmed.per_file_text);
  app.settings.global_limit_kb = limit_from_text(confirmed.global_text);
  app.settings.limiter_on_startup = confirmed.on_startup;
  app.settings.global_limit_on = confirmed.limit_all;
  app.settings.global_only_active = confirmed.only_while_active;
  // The switch keeps its present state. The call must follow the assignments above, so that it
  // finds the new limits stored.
  set_limiter(app, app.settings.speed_limit_on);
}

}  // namespace app
