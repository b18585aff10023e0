#include "mcp/app_channel.h"

#include "ipc/channel_client.h"
#include "mcp/answers.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace mcp {

std::expected<std::string, std::string> IpcChannel::send(const ipc::LaunchRequest& request) {
  // The channel serves a few connections at once and the others wait in its backlog, where the
  // client's read deadline already runs: a burst of calls waits here for its turn instead, so
  // each one hears its answer rather than a timeout. Each turn sends on a kept connection, so a
  // burst of calls costs the instance kRequestsInFlight connections, not one a call.
  // (A lock and a condition, not a semaphore: a thousand waiting calls must sleep, not spin.)
  static std::mutex lock;
  static std::condition_variable freed;
  static std::ptrdiff_t in_flight = 0;
  static std::vector<std::unique_ptr<ipc::KeptConnection>> idle;
  struct Turn {
    Turn() {
      std::unique_lock guard(lock);
      freed.wait(guard, [] { return in_flight < kRequestsInFlight; });
      ++in_flight;
      if (!idle.empty()) {
        connection = std::move(idle.back());
        idle.pop_back();
      } else {
        connection = std::make_unique<ipc::KeptConnection>();
      }
    }
    ~Turn() {
      {
        const std::lock_guard guard(lock);
        --in_flight;
        idle.push_back(std::move(connection));
      }
      freed.notify_one();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    std::unique_ptr<ipc::KeptConnection> connection;
  } const turn;
  auto answer = turn.connection->send(request);
  if (!answer) return std::unexpected(answer.error().worded());
  return std::move(*answer);
}

ipc::LaunchRequest list_request() {
  ipc::LaunchRequest request;
  request.query = "list";
  return request;
}

ipc::LaunchRequest action_request(std::string action, std::vector<std::uint64_t> ids) {
  ipc::LaunchRequest request;
  request.action = std::move(action);
  request.ids = std::move(ids);
  return request;
}

ipc::LaunchRequest add_request(std::string url, std::optional<std::string> folder, std::optional<std::string> name,
                               bool later) {
  ipc::LaunchRequest request;
  request.url = std::move(url);
  request.dir = std::move(folder);
  request.name = std::move(name);
  request.later = later;
  request.silent = true;
  return request;
}

ipc::LaunchRequest start_queue_request() {
  ipc::LaunchRequest request;
  request.start_queue = true;
  return request;
}

std::expected<std::string, std::string> read_reply(const std::expected<std::string, std::string>& outcome) {
  if (!outcome) {
    return std::unexpected("Zaro Download isn't running. Ask the user to start it, then try again. (" + outcome.error() + ")");
  }
  const std::string& line = *outcome;
  if (line == "denied") {
    return std::unexpected(std::string(
        "Zaro Download refused the request: its channel file (ipc.json) is from another start. Ask the user to "
        "restart the app."));
  }
  // A hand-off answered "gone" or "too-large" was dropped: the assistant must not be told it worked.
  if (line == "gone") {
    return std::unexpected(std::string(
        "Zaro Download is closing and didn't take the request. Ask the user to start it again, then try again."));
  }
  if (line.starts_with("too-large")) {
    return std::unexpected(std::string("Zaro Download refused the request: it is too large."));
  }
  if (line == "timeout") {
    return std::unexpected(std::string("Zaro Download didn't answer in time (a dialog may be open in it); try again."));
  }
  // The program's error answers are JSON objects: any other line is no error answer, and is not
  // read as JSON at all (a thousand "ok"s are a thousand failed reads otherwise).
  const std::size_t first = line.find_first_not_of(" \t\r\n");
  if (first == std::string::npos || line[first] != '{') return line;
  if (const auto refusal = read_error_answer(line)) {
    if (refusal->code == "api-off") {
      return std::unexpected(std::string(
          "Zaro Download's automation API is off. Ask the user to turn it on once with `zarodownload-cli api on` (it "
          "stays on), then try again."));
    }
    return std::unexpected("Zaro Download: " + refusal->error);
  }
  return line;
}

std::expected<std::string, std::string> send_request(AppChannel& channel, const ipc::LaunchRequest& request) {
  return read_reply(channel.send(request));
}

}  // namespace mcp
