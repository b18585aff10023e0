#pragma once
// The DNS fields of the settings as the Options dialog edits them.

#include <cstdint>
#include <string>

#include "settings/settings.h"

namespace app {

struct DnsFields {
  std::string provider{};
  std::string servers{};
  std::string tls_name{};
  std::string doh_url{};
  std::string nextdns_id{};
  std::uint64_t reserved = 0;
  bool fallback = false;
  std::uint8_t mode = 3;  // a stored 0 shows as 3
  bool operator==(const DnsFields&) const = default;
};

[[nodiscard]] DnsFields dns_fields(const settings::Settings& settings);

}  // namespace app
