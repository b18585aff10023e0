#pragma once
// The channel file `ipc.json` in the data folder: where the running instance listens (a port on
// 127.0.0.1), the token every request must carry, and the instance's process id. The file holds
// the token, so it is written 0600 in a 0700 folder, and removed again on a clean exit.

#include "core/io_error.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ipc {

struct Endpoint {
  std::uint16_t port = 0;
  std::string token;
  std::uint32_t pid = 0;
  bool operator==(const Endpoint&) const = default;
};

// The data folder joined with `ipc.json`; none without a data folder.
std::optional<std::filesystem::path> endpoint_file();

// 32 bytes of the system's random source as 64 lowercase hex digits. Any thread.
std::string new_token();

// `{"port":N,"token":"...","pid":N}`: compact, no line end.
std::string encode_endpoint(const Endpoint& endpoint);
// Reads the file's bytes: an object (port and token required, pid 0 when missing, other members
// skipped) or an array [port, token, pid]. The error is the JSON reader's description.
std::expected<Endpoint, std::string> read_endpoint(std::string_view bytes);

// Creates the folder of `file` (0700) when missing and saves the endpoint through the safe save.
std::expected<void, IoError> publish_endpoint(const std::filesystem::path& file, const Endpoint& endpoint);
// Removes `file` when it still names `endpoint` (an instance that took over since keeps its file).
void withdraw_endpoint(const std::filesystem::path& file, const Endpoint& endpoint);

}  // namespace ipc
