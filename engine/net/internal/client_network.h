#pragma once
// The adapter choice and looked-up addresses applied to the HTTP transport's settings.

#include "engine/net/adapters.h"
#include "engine/http/internal/http_transport.h"

#include <asio/ip/address.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// The client's connections leave through the adapter ("if!name": SO_BINDTODEVICE, or the
// interface's address when the system refuses that). Unchanged with no adapter, or for a target on
// this computer; Down for a name-only choice.
[[nodiscard]] std::expected<http::ClientConfig, AdapterError> apply_bind(http::ClientConfig config,
                                                                       const AdapterChoice& choice,
                                                                       bool target_is_local);

}  // namespace net

namespace dns {

// A transport `resolve` entry that answers (host, port) with `addresses`, in their order:
// "host:port:192.0.2.1,[2001:db8::1]".
[[nodiscard]] std::string resolve_entry(std::string_view host, std::uint16_t port,
                                        const std::vector<asio::ip::address>& addresses);

}  // namespace dns
