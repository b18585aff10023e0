#pragma once
// The running instance's end of the channel: request lines, each checked, queued for the
// application and answered with one line ("ok", "gone", "denied", "too-large", "timeout" or the
// application's automation answer, or its verdict on a hand-off when the inbox asks for verdicts).
// A connection carries one request, or more when each asks to keep it (a client that sends many
// then pays one connection for all of them). Each connection is served on a thread of its own.

#include "ipc/inbox.h"
#include "ipc/launch_request.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ipc {

inline constexpr std::size_t kMaxRequestLine = 0x201000;  // 2,101,248 bytes
// How long a kept connection may wait for its next request before it is closed (it holds one of
// the listener's few connection threads meanwhile).
inline constexpr std::chrono::milliseconds kKeptIdle{5000};

// Serves one request of connected socket `fd`: reads one line within 3 s, then answers. Peers that
// send too slowly, bytes that are not UTF-8 or an HTTP request line get no answer at all. Blocks
// for at most about 3.25 s plus 2 s waiting for an automation answer, and for one the application
// took as long as it shows the work goes on (AppInbox::answer_idle). True when the request asked
// to keep the connection and was answered: another may follow.
bool serve_request(int fd, std::string_view token, const AppInbox& inbox);

// Serves `fd` to its end (the caller closes it): its first request, and the next ones while each
// asks to keep the connection and the next begins within kKeptIdle.
void serve_connection(int fd, std::string_view token, const AppInbox& inbox);

// Queues `request` as an automation request from inside the process and waits up to `limit` for
// the application's answer; none when the queue is gone or no answer came. Any thread but the UI's.
std::optional<std::string> ask_app(const AppInbox& inbox, LaunchRequest request, std::chrono::milliseconds limit);

}  // namespace ipc
