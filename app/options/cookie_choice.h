#pragma once
// The browser the Options window's cookie list shows first: the one the settings name when it is
// listed, else the first browser whose extension has talked to the program, else the first. Pure.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace app {

// The yt-dlp key of a browser as its extension names itself ("Google Chrome" chrome, "Mozilla
// Firefox" firefox, "Microsoft Edge" edge, "Brave Browser" brave, "Opera" opera, "Apple Safari"
// safari); none for any other name.
[[nodiscard]] std::optional<std::string_view> cookie_key_of_browser(std::string_view display_name);

// `browsers`: the keys listed; `chosen`: the settings' browser (trimmed, any case); `seen`: the
// browsers whose extension connected, as they name themselves, in the order they were seen.
[[nodiscard]] std::size_t first_cookie_choice(std::span<const std::string> browsers, std::string_view chosen,
                                              std::span<const std::string> seen);

}  // namespace app
