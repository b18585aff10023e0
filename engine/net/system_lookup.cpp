/*
 * Resolves host names with getaddrinfo without holding up the awaiting coroutine's thread:
 * system_lookup packs the host and port into a closure, the blocking pool runs lookup_now on it,
 * and the coroutine resumes with the outcome. A refusal travels as bare codes and becomes words
 * only in system_lookup_text.
 */
#include "engine/net/system_lookup.h"

#include "core/runtime.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

namespace dns {
namespace {

std::expected<std::vector<asio::ip::address>, SystemLookupFailure> lookup_now(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  // AF_UNSPEC asks for IPv4 and IPv6 together, so the loop below sorts entries by family.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;  // one entry per address
  addrinfo* head = nullptr;
  const std::string service = std::to_string(port);
  const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &head);
  if (rc != 0) {
    // errno is read straight after the call, before anything else can overwrite it, and only for
    // EAI_SYSTEM; for other codes it says nothing about this failure.
    return std::unexpected(SystemLookupFailure{rc, rc == EAI_SYSTEM ? errno : 0});
  }
  std::vector<asio::ip::address> out;
  for (const addrinfo* ai = head; ai != nullptr; ai = ai->ai_next) {
    if (ai->ai_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
      out.emplace_back(asio::ip::address_v4(ntohl(in->sin_addr.s_addr)));
    } else if (ai->ai_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(ai->ai_addr);
      asio::ip::address_v6::bytes_type bytes;
      std::memcpy(bytes.data(), in6->sin6_addr.s6_addr, bytes.size());
      // The scope id names the interface of a link-local address such as fe80::1, which can't be
      // reached without it.
      out.emplace_back(asio::ip::address_v6(bytes, in6->sin6_scope_id));
    }
  }
  ::freeaddrinfo(head);
  return out;
}

}  // namespace

std::string system_lookup_text(const SystemLookupFailure& failure) {
  // For EAI_SYSTEM the real reason is in errno, so its message is used instead of gai_strerror's
  // general one.
  if (failure.code == EAI_SYSTEM) return std::error_code(failure.system_error, std::generic_category()).message();
  return ::gai_strerror(failure.code);
}

asio::awaitable<std::expected<std::vector<asio::ip::address>, SystemLookupFailure>> system_lookup(rt::Runtime& runtime,
                                                                                         std::string host,
                                                                                         std::uint16_t port) {
  // Boxed: g++ 12 misreads the frame's own storage when a vector travels back by value here.
  auto call = [host = std::move(host), port] {
    return std::make_unique<std::expected<std::vector<asio::ip::address>, SystemLookupFailure>>(lookup_now(host, port));
  };
  auto found = co_await rt::run_blocking(runtime, std::move(call));
  co_return std::move(*found);
}

}  // namespace dns
