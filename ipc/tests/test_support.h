#pragma once
// Helpers of the ipc tests: environment overrides, whole-file I/O, a loopback listener, hand-off
// requests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "ipc/launch_request.h"
#include "testing/scoped_env.h"

namespace ipc_test {

// One environment variable set or removed for a scope (the shared one of testing/).
using fixture::ScopedEnv;

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// A socket listening on 127.0.0.1 at a port the system chose (written to `port`).
inline int listen_on_loopback(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(fd, 16);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

// A request with the fields `set` gives it, the others as a fresh one has them.
inline ipc::LaunchRequest request_with(void (*set)(ipc::LaunchRequest&)) {
  ipc::LaunchRequest r;
  set(r);
  return r;
}

}  // namespace ipc_test
