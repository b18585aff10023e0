#pragma once
// How the MCP tools reach the running program: the four requests they send over the hand-off
// channel, the channel itself behind an interface (tests put a scripted one in its place), and the
// wording of every reply and failure for the assistant. Calls in flight never share a connection:
// each takes a kept one of its own for the time of its exchange.

#include "ipc/launch_request.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace mcp {

class AppChannel {
 public:
  virtual ~AppChannel() = default;
  // Blocks until the exchange is over: the reply line, or a failure text beginning
  // "not running: " or "refused: ". Safe to call from several threads at once.
  virtual std::expected<std::string, std::string> send(const ipc::LaunchRequest& request) = 0;
};

// The channel of ipc/channel_client.h; at most kRequestsInFlight requests of the process are on it
// at once, the others wait for their turn; the connections are kept for the next calls.
inline constexpr std::ptrdiff_t kRequestsInFlight = 16;
class IpcChannel final : public AppChannel {
 public:
  std::expected<std::string, std::string> send(const ipc::LaunchRequest& request) override;
};

ipc::LaunchRequest list_request();
// `action` is "pause", "start", "remove" or "delete".
ipc::LaunchRequest action_request(std::string action, std::vector<std::uint64_t> ids);
ipc::LaunchRequest add_request(std::string url, std::optional<std::string> folder, std::optional<std::string> name,
                               bool later);
ipc::LaunchRequest start_queue_request();

// The outcome of `send` as the tool's text (the reply unchanged) or as an error text for the
// assistant: the program not running, a stale channel file, no answer in time, the automation API
// off, or the program's own error answer.
std::expected<std::string, std::string> read_reply(const std::expected<std::string, std::string>& outcome);

// `send` then `read_reply`; blocks the calling thread.
std::expected<std::string, std::string> send_request(AppChannel& channel, const ipc::LaunchRequest& request);

}  // namespace mcp
