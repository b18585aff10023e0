/*
 * Tries the runtime folder, then the data folder's "run", and gives the first path that fits a
 * socket address and whose folder could be made.
 */
#include "crash/socket_path.h"

#include "ipc/data_folder.h"

#include <sys/un.h>

#include <cstdlib>

namespace crash::monitor {

std::expected<std::filesystem::path, std::string> socket_path(
    std::uint32_t pid, const std::filesystem::path& data_folder) {
  const std::string name = "vorq-crash-" + std::to_string(pid) + ".sock";
  // One byte stays free for the closing NUL: with Linux's 108-byte sun_path, 107 bytes pass and
  // 108 do not.
  constexpr std::size_t kRoom = sizeof(sockaddr_un::sun_path) - 1;
  std::string last_error = "no folder for the crash channel";
  std::vector<std::filesystem::path> folders;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
    folders.push_back(std::filesystem::path(runtime) / "zarodownload");
  if (!data_folder.empty()) folders.push_back(data_folder / "run");
  for (const auto& folder : folders) {
    const auto path = folder / name;
    // Checked before the folder is made, so a candidate that is too long leaves no folder behind.
    if (path.native().size() > kRoom) {
      last_error = "the crash channel's path is too long: " + path.string();
      continue;
    }
    if (auto made = ipc::create_private_folder(folder); !made) {
      last_error = made.error().message;
      continue;
    }
    return path;
  }
  return std::unexpected(last_error);
}

}  // namespace crash::monitor
