#pragma once
// Proxy auto-config scripts named by address, fetched in the background and kept in a process-wide
// cache by address, so a starting download finds the text without waiting on the network. The text
// is only ever run by the engine's proxy-script runner (QuickJS with its memory, stack and time
// limits). Failures are logged and kept for the options page to show; the cache keeps the last
// good text. Any thread.

#include <asio/awaitable.hpp>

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

// Starts fetch_script for the trimmed address on the runtime and returns at once; an empty
// address does nothing. `options` gives the network settings (resolver, adapter, user agent).
void start_fetch(std::string_view address, rt::Runtime& runtime, const download::DownloadOptions& options);

// An http or https address through the engine's client (20 s time-outs, the adapter's binding
// unless the host is this computer); anything else is read as a local file path. At most
// kMaxScriptBytes. Stores the text, or records and logs the failure and keeps the older text.
asio::awaitable<std::expected<void, std::string>> fetch_script(rt::Runtime& runtime, std::string address,
                                                               download::DownloadOptions options);

// The cached text for the trimmed address, shared and never changed; nothing before a good fetch.
[[nodiscard]] std::shared_ptr<const std::string> cached_script(std::string_view address);
// The failure of the latest fetch of the trimmed address; nothing when it succeeded or none ran.
[[nodiscard]] std::optional<std::string> last_failure(std::string_view address);

}  // namespace pacfetch
