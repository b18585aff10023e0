#pragma once
// Who owns the other end of a loopback connection: the kernel is asked for that one socket through
// sock_diag (an exact lookup by its addresses, so no table is scanned while it changes). Both ends
// of the channel refuse a peer of another user.

#include <sys/socket.h>
#include <sys/types.h>

#include <optional>

namespace ipc::internal {

// The uid of the socket at the far end of connected `fd`; nothing when the kernel does not know it.
std::optional<uid_t> peer_socket_uid(int fd);
// The same for a connection whose own and far addresses are known already (a listener's address
// and what accept gave): the kernel is not asked for them again.
std::optional<uid_t> peer_socket_uid(const sockaddr_storage& mine, const sockaddr_storage& theirs);
// True when the far end of `fd` belongs to the calling process's user.
bool peer_is_same_user(int fd);
bool peer_is_same_user(const sockaddr_storage& mine, const sockaddr_storage& theirs);

}  // namespace ipc::internal
