#pragma once
// The operating system's resolver (getaddrinfo, so /etc/hosts and nsswitch apply), asked on the
// runtime's blocking pool.

#include <asio/awaitable.hpp>
#include <asio/ip/address.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace rt {
class Runtime;
}

namespace dns {

// The system resolver's refusal: getaddrinfo's code, and errno when that code is EAI_SYSTEM.
struct SystemLookupFailure {
  int code = 0;
  int system_error = 0;
};
// The system's own text for it ("Name or service not known").
[[nodiscard]] std::string system_lookup_text(const SystemLookupFailure& failure);

// The addresses of (host, port) in the system's order, or the system's refusal. The blocking
// call runs to its end even when the awaiting task is cancelled; its answer is then dropped.
asio::awaitable<std::expected<std::vector<asio::ip::address>, SystemLookupFailure>> system_lookup(
    rt::Runtime& runtime, std::string host, std::uint16_t port);

}  // namespace dns
