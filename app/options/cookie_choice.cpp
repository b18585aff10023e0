#include "app/options/cookie_choice.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/ascii.h"

namespace app {
namespace {

std::optional<std::size_t> position(std::span<const std::string> browsers, std::string_view key) {
  const auto at = std::ranges::find(browsers, key);
  if (at == browsers.end()) return std::nullopt;
  return static_cast<std::size_t>(at - browsers.begin());
}

}  // namespace

std::optional<std::string_view> cookie_key_of_browser(std::string_view display_name) {
  constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kNames{{{"Opera", "opera"},
                                                                                 {"Apple Safari", "safari"},
                                                                                 {"Google Chrome", "chrome"},
                                                                                 {"Brave Browser", "brave"},
                                                                                 {"Microsoft Edge", "edge"},
                                                                                 {"Mozilla Firefox", "firefox"}}};
  for (const auto& [name, key] : kNames)
    if (name == display_name) return key;
  return std::nullopt;
}

std::size_t first_cookie_choice(std::span<const std::string> browsers, std::string_view chosen,
                                std::span<const std::string> seen) {
  if (const auto at = position(browsers, ascii::lower(ascii::trim(chosen)))) return *at;
  for (const std::string& name : seen) {
    if (const auto key = cookie_key_of_browser(name))
      if (const auto at = position(browsers, *key)) return *at;
  }
  return 0;
}

}  // namespace app
