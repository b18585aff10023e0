#pragma once
// Where the crash channel of one windowed program listens.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace crash::monitor {

// "vorq-crash-<pid>.sock" in $XDG_RUNTIME_DIR/zarodownload, or in the data folder's "run" folder
// when there is no runtime folder or its path would not fit a socket address. The folder is made
// 0700. Fails with a text when no folder can be made or even the data folder's path is too long.
[[nodiscard]] std::expected<std::filesystem::path, std::string> socket_path(
    std::uint32_t pid, const std::filesystem::path& data_folder);

}  // namespace crash::monitor
