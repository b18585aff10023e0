#include "ipc/internal/socket_owner.h"

#include "core/ascii.h"
#include "ipc/internal/text.h"

#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace ipc::internal {
namespace {

std::string hex_word(std::uint32_t w) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08" PRIX32, w);
  return buf;
}

std::string hex_port(std::uint16_t network_order) {
  char buf[5];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(ntohs(network_order)));
  return buf;
}

std::string read_table(const char* path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::string proc_net_address(const sockaddr_storage& address, bool six) {
  // The kernel prints each 32-bit word of the address as it lies in memory, read as a host number.
  if (address.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(address);
    std::uint32_t w = 0;
    std::memcpy(&w, &a.sin_addr, 4);
    if (!six) return hex_word(w) + ":" + hex_port(a.sin_port);
    std::uint32_t mapped = 0;
    const unsigned char ffff[4] = {0, 0, 0xFF, 0xFF};
    std::memcpy(&mapped, ffff, 4);
    return "0000000000000000" + hex_word(mapped) + hex_word(w) + ":" + hex_port(a.sin_port);
  }
  const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
  std::string out;
  for (int i = 0; i < 4; ++i) {
    std::uint32_t w = 0;
    std::memcpy(&w, reinterpret_cast<const unsigned char*>(&a.sin6_addr) + 4 * i, 4);
    out += hex_word(w);
  }
  return out + ":" + hex_port(a.sin6_port);
}

std::optional<uid_t> find_socket_uid(std::string_view table, std::string_view local, std::string_view remote) {
  while (!table.empty()) {
    const std::size_t lf = table.find('\n');
    const std::string_view line = table.substr(0, lf);
    table = lf == std::string_view::npos ? std::string_view{} : table.substr(lf + 1);
    // sl local remote st tx:rx tr:when retrnsmt uid ...
    const auto fields = split_white_space(line);
    if (fields.size() < 8 || !fields[0].ends_with(':')) continue;
    if (!ascii::iequals(fields[1], local) || !ascii::iequals(fields[2], remote)) continue;
    uid_t uid = 0;
    for (char c : fields[7]) {
      if (c < '0' || c > '9') return std::nullopt;
      uid = uid * 10 + static_cast<uid_t>(c - '0');
    }
    return uid;
  }
  return std::nullopt;
}

std::optional<uid_t> peer_socket_uid(int fd) {
  sockaddr_storage mine{}, theirs{};
  socklen_t mine_len = sizeof mine, theirs_len = sizeof theirs;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &mine_len) != 0) return std::nullopt;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&theirs), &theirs_len) != 0) return std::nullopt;
  // The far end's socket has our addresses swapped. Right after the handshake the kernel may not
  // list it yet, so look a few times.
  for (int attempt = 0; attempt < 20; ++attempt) {
    for (bool six : {false, true}) {
      if (!six && theirs.ss_family != AF_INET) continue;
      const std::string table = read_table(six ? "/proc/net/tcp6" : "/proc/net/tcp");
      if (auto uid = find_socket_uid(table, proc_net_address(theirs, six), proc_net_address(mine, six))) return uid;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

bool peer_is_same_user(int fd) {
  const auto uid = peer_socket_uid(fd);
  return uid && *uid == ::geteuid();
}

}  // namespace ipc::internal
