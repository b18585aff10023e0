#pragma once
// What a start of the windowed program asks of the instance that runs: its command line read as a
// hand-off request. The front reads it to hand the request over itself, without loading the
// window's libraries; the full program reads it again when no instance took it. Pure but for
// making a relative torrent path absolute against this process's folder.

#include "ipc/launch_request.h"

#include <optional>
#include <string>
#include <vector>

namespace startup {

struct WindowedRequest {
  std::optional<ipc::LaunchRequest> parsed;  // none when no argument was recognised
  ipc::LaunchRequest to_send;                // what the running instance is sent (empty: show yourself)
  bool updated = false;                      // `/updated`: started by an update, the old instance may be closing
};

// `args`: the command line without `--data`, program path first.
[[nodiscard]] WindowedRequest windowed_request(const std::vector<std::string>& args);

}  // namespace startup
