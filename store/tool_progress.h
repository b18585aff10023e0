#pragma once
// The progress of a video or gallery job (an external tool) shown in the same form as an engine
// download's, so the list and the progress window read one record.

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "core/url.h"
#include "engine/download.h"

namespace launch {

struct ToolPeer {
  std::string ip;  // IPv4 or IPv6 text
  std::uint16_t port = 0;
};

struct ToolJobProgress {
  struct Running {};
  struct Finished {
    std::string text;
  };
  struct Failed {
    std::string text;
  };
  struct Stopped {};

  bool size_known = false;
  std::uint64_t size = 0;
  std::uint64_t done = 0;
  std::vector<ToolPeer> peers;  // the servers the tool is connected to
  std::variant<Running, Finished, Failed, Stopped> state = Running{};
};

struct ToolRequest {
  url::Url address;
  std::filesystem::path path;
};

// Size and bytes copied; with a known size one segment [0, min(done, size)) of [0, size); the
// first peer's address (port dropped) as the server; running is Downloading, finished Complete
// with the tool's text as the first message, failed Failed with its text as the error text,
// stopped Stopped.
[[nodiscard]] download::DownloadProgress tool_progress_as_download(ToolJobProgress progress, const ToolRequest& request);

}  // namespace launch
