#pragma once
// The host's working life: read a frame (u32 little-endian length, at most 1 MiB of JSON), decide
// the message, hand what the program must do to it, and write exactly one framed answer, until
// the browser closes standard input.

#include "ipc/launch_request.h"
#include "nmhost/answer.h"
#include "nmhost/capture_settings.h"
#include "nmhost/message.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nmhost {

inline constexpr std::uint32_t kMaxFrame = 0x100000;      // 1,048,576 bytes
inline constexpr std::size_t kMaxProxyScript = 0x40000;  // 262,144 bytes

// Delivers one request to the program (nmhost::hand_off; tests put their own in its place).
using HandOff = std::function<HostAnswer(const ipc::LaunchRequest&)>;

// True for http, https, ftp, ftps and ftpes before the first "://", ASCII case ignored.
bool has_download_scheme(std::string_view address);
// "{scheme}://{host}:{port}" for an http(s) or socks proxy with a plain host and a port, with
// "{user}:{password}@" before the host when the text has a login (percent-encoded the one way);
// none for anything else (a path, port 0, an empty user name).
std::optional<std::string> normalise_proxy(std::string_view proxy);
// The download's request; refused when the browser's proxy has a login but does not read, as the
// download would go around the proxy.
std::expected<ipc::LaunchRequest, HostAnswer> download_envelope(const Message& request);
std::expected<ipc::LaunchRequest, HostAnswer> video_envelope(const Message& request, const capture::CaptureRules& rules,
                                                             std::string_view browser);

// Marks the extension seen and answers one decoded message under the user's capture rules.
HostAnswer answer_message(const Message& request, const capture::CaptureRules& rules, const HandOff& hand_off);

// Serves frames from `in_fd` to `out_fd`: success when the input ends at a frame boundary, the
// system's error text for any other read or write failure (a body cut short included).
std::expected<void, std::string> message_loop(int in_fd, int out_fd, const HandOff& hand_off);

}  // namespace nmhost
