#pragma once
// The one check of the DNS keys: what the DNS settings dialog enables its OK and Test buttons by,
// and what the saved keys become as the resolver's choice. A failure is the first problem, in
// words for the user (translated). UI thread (translation).
#include <cstdint>
#include <expected>
#include <string>

#include "engine/net/dns_config.h"

namespace options {

struct DnsFormKeys {
  std::uint8_t mode = 3;  // 1 plain, 2 over TLS, 3 over HTTPS; anything else: the system's DNS
  std::string provider{};
  std::string servers{};
  std::string tls_name{};
  std::string doh_url{};
  std::string nextdns_id{};
  bool fallback = false;
};

[[nodiscard]] std::expected<dns::DnsConfig, std::string> check_dns_form(const DnsFormKeys& form);

}  // namespace options
