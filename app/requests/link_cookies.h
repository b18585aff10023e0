#pragma once
// Which links of a hand-off take the page's cookies along.

#include <optional>
#include <string>
#include <string_view>

namespace app {

// The cookie text, only when `link` lies on the page's host (ASCII case ignored) and does not
// step down from https to another scheme; none otherwise.
[[nodiscard]] std::optional<std::string> cookies_for_link(std::string_view link, const std::optional<std::string>& page,
                                                          const std::optional<std::string>& cookies);

}  // namespace app
