/*
 * Finds the uid that owns the far end of a TCP connection and compares it with this process's
 * effective uid. The fd overloads fetch both addresses and go on through the address overloads,
 * where endpoint_of brings each address into the form the kernel query takes and lookup sends one
 * netlink request and reads one answer. A failure on the way gives an empty optional, and the
 * comparisons turn that into false, so an owner who cannot be determined counts as a different
 * user.
 */
#include "ipc/internal/socket_owner.h"

#include "core/unique_fd.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace ipc::internal {
namespace {

struct Endpoint {
  int family = AF_INET;
  // IPv4 fills word 0 and leaves the other three zero; lookup copies all 16 bytes for either
  // family.
  std::array<std::uint32_t, 4> address{};  // network order, as inet_diag_sockid holds it
  std::uint16_t port = 0;                  // network order
  std::optional<std::array<std::uint32_t, 4>> mapped{};  // the ::ffff:a.b.c.d form it was read from
};

// Gives nothing for a family other than IPv4 and IPv6, a Unix socket for example.
std::optional<Endpoint> endpoint_of(const sockaddr_storage& s) {
  Endpoint e;
  if (s.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(s);
    std::memcpy(e.address.data(), &a.sin_addr, 4);
    e.port = a.sin_port;
    return e;
  }
  if (s.ss_family != AF_INET6) return std::nullopt;
  const auto& a = reinterpret_cast<const sockaddr_in6&>(s);
  e.port = a.sin6_port;
  if (IN6_IS_ADDR_V4MAPPED(&a.sin6_addr)) {
    // A dual-stack listener sees an IPv4 peer as ::ffff:a.b.c.d; the peer's own socket is IPv4.
    std::memcpy(e.address.data(), reinterpret_cast<const unsigned char*>(&a.sin6_addr) + 12, 4);
    e.mapped.emplace();
    std::memcpy(e.mapped->data(), &a.sin6_addr, 16);
    return e;
  }
  e.family = AF_INET6;
  std::memcpy(e.address.data(), &a.sin6_addr, 16);
  return e;
}

// The uid of the TCP socket whose own end is `local` and whose far end is `remote`.
std::optional<uid_t> lookup(const Endpoint& local, const Endpoint& remote) {
  const posix::UniqueFd nl(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (!nl) return std::nullopt;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  // Without NLM_F_DUMP this asks for the one socket the ids below name, not for a listing, so a
  // single receive is enough for the answer.
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.request.sdiag_family = static_cast<std::uint8_t>(local.family);
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0u;
  message.request.id.idiag_sport = local.port;
  message.request.id.idiag_dport = remote.port;
  std::memcpy(message.request.id.idiag_src, local.address.data(), 16);
  std::memcpy(message.request.id.idiag_dst, remote.address.data(), 16);
  // The kernel compares a socket's cookie with the request unless it holds this value; the cookie
  // is not known here.
  message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(nl.get(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
    return std::nullopt;
  }
  // Aligned because the bytes are read in place through nlmsghdr pointers.
  alignas(nlmsghdr) std::array<char, 8192> answer{};
  ssize_t n = 0;
  do {
    n = ::recv(nl.get(), answer.data(), answer.size(), 0);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return std::nullopt;
  auto* h = reinterpret_cast<nlmsghdr*>(answer.data());
  for (auto left = static_cast<unsigned>(n); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
    // The length check keeps a short message from being read as a full inet_diag_msg. An error
    // reply has another type and is passed over, which leads to the empty result below.
    if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) continue;
    const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
    return static_cast<uid_t>(found->idiag_uid);
  }
  return std::nullopt;  // NLMSG_ERROR: no such socket
}

}  // namespace

std::optional<uid_t> peer_socket_uid(int fd) {
  sockaddr_storage mine{}, theirs{};
  socklen_t mine_len = sizeof mine, theirs_len = sizeof theirs;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &mine_len) != 0) return std::nullopt;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&theirs), &theirs_len) != 0) return std::nullopt;
  return peer_socket_uid(mine, theirs);
}

std::optional<uid_t> peer_socket_uid(const sockaddr_storage& mine, const sockaddr_storage& theirs) {
  const auto near = endpoint_of(mine), far = endpoint_of(theirs);
  if (!near || !far) return std::nullopt;
  // The far end's socket has our addresses swapped.
  if (auto uid = lookup(*far, *near)) return uid;
  // The second form is tried only when both ends were mapped, since one request carries a single
  // family for both addresses.
  if (!far->mapped || !near->mapped) return std::nullopt;
  // An IPv6 socket that connected to a mapped IPv4 address keeps the mapped form.
  const auto six = [](const Endpoint& e) { return Endpoint{.family = AF_INET6, .address = *e.mapped, .port = e.port}; };
  return lookup(six(*far), six(*near));
}

namespace {

uid_t own_user() {
  static const uid_t uid = ::geteuid();  // a service never changes its user
  return uid;
}

}  // namespace

bool peer_is_same_user(int fd) {
  const auto uid = peer_socket_uid(fd);
  // The optional is tested first, so a missing uid is never compared and gives false.
  return uid && *uid == own_user();
}

bool peer_is_same_user(const sockaddr_storage& mine, const sockaddr_storage& theirs) {
  const auto uid = peer_socket_uid(mine, theirs);
  return uid && *uid == own_user();
}

}  // namespace ipc::internal
