#pragma once
// Fetching a proxy auto-config script named by address. The application keeps the text in its
// process-wide script cache (app/intake/net_choices.h) and the engine only ever runs it in its
// QuickJS runner with that runner's memory, stack and time limits. Failures are logged and kept
// here for the options page to show. Any thread.

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rt {
class Runtime;
}
namespace download {
struct DownloadOptions;
}

namespace pacfetch {

inline constexpr std::size_t kMaxScriptBytes = 1u << 20;
inline constexpr std::chrono::milliseconds kFetchLimit{20000};

// The address with white space (Unicode) cut from both ends: the key of the cache.
[[nodiscard]] std::string script_address(std::string_view text);

// An http or https address through the engine's client (the adapter's binding unless the host is
// this computer), the whole fetch within `limit`; anything else is read as a local file path
// ("file:" addresses of this computer by their percent-decoded path). At most kMaxScriptBytes,
// invalid UTF-8 replaced. A failure is logged and recorded for last_failure; a success clears it.
// `address` must be trimmed already.
asio::awaitable<std::expected<std::string, std::string>> fetch_script(rt::Runtime& runtime, std::string address,
                                                                      download::DownloadOptions options,
                                                                      std::chrono::milliseconds limit = kFetchLimit);

// The failure of the latest fetch of the trimmed address; nothing when it succeeded or none ran.
[[nodiscard]] std::optional<std::string> last_failure(std::string_view address);

}  // namespace pacfetch
