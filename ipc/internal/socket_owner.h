#pragma once
// Who owns the other end of a loopback connection: the uid the kernel lists for that socket in
// /proc/net/tcp or /proc/net/tcp6. Both ends of the channel refuse a peer of another user.

#include <sys/socket.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace ipc::internal {

// "0100007F:1F90" (tcp) or the 32-digit form (tcp6) of an address as /proc/net lists it.
std::string proc_net_address(const sockaddr_storage& address, bool six);
// The uid of the socket whose local and remote addresses are those given, from one table's text.
std::optional<uid_t> find_socket_uid(std::string_view table, std::string_view local, std::string_view remote);
// The uid of the socket at the far end of connected `fd`, looked up in both tables.
std::optional<uid_t> peer_socket_uid(int fd);
// True when the far end of `fd` belongs to the calling process's user.
bool peer_is_same_user(int fd);

}  // namespace ipc::internal
