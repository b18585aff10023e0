/*
 * Builds the dialog's DNS values as a copy, so edits to them leave the settings alone; a stored
 * mode of 1 stays 1, while 0 is handed over as 3.
 */
#include "app/record/dns_fields.h"

namespace app {

DnsFields dns_fields(const settings::Settings& settings) {
  return DnsFields{.provider = settings.dns_provider,
                   .servers = settings.dns_servers,
                   .tls_name = settings.dns_tls_name,
                   .doh_url = settings.dns_doh_url,
                   .nextdns_id = settings.dns_nextdns_id,
                   .reserved = 0,
                   .fallback = settings.dns_fallback,
                   .mode = settings.dns_mode == 0 ? std::uint8_t{3} : settings.dns_mode};
}

}  // namespace app
