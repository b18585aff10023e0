#pragma once
// An address added by a paired device, the automation interface or a windowless program: checked
// (category, queue, supported address, duplicates) and added without any window; a torrent file's
// content or a magnet link is read in the background and answered as pending. UI thread.

#include <cstdint>
#include <optional>
#include <string>

#include "app/app.h"

namespace app {

struct RemoteAddAnswer {
  std::optional<std::uint64_t> id{};  // the download that now stands for the address
  bool pending = false;                // handed on to background work; no id
  std::optional<std::string> error{};  // with its code
  std::optional<std::string> code{};
  bool operator==(const RemoteAddAnswer&) const = default;
};

// Reads `url`, `category`, `queue`, `later` and a torrent source of the request.
RemoteAddAnswer remote_add(App& app, ipc::LaunchRequest request);

// {"id":N,"pending":false}, {"pending":true} or {"error":"...","code":"..."}.
[[nodiscard]] std::string remote_add_text(const RemoteAddAnswer& answer);

}  // namespace app
