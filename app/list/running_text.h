#pragma once
// The text at the right end of the status strip while downloads run: "{n} downloading, {speed}".

#include <optional>
#include <span>
#include <string>

namespace app {

// `speeds` holds one entry (bytes per second) per running download; none running gives no text.
[[nodiscard]] std::optional<std::string> running_text(std::span<const double> speeds);

}  // namespace app
