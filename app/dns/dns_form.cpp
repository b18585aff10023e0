/*
 * Copies the DNS keys between the saved settings and the dialog's working form, tidying typed text
 * only on the way back.
 */
#include "app/dns/dns_form.h"

#include "core/ascii.h"

namespace options {

DnsForm dns_form_from_settings(const settings::Settings& s) {
  DnsForm form;
  form.keys = DnsFormKeys{.mode = s.dns_mode == 0 ? std::uint8_t{3} : s.dns_mode,
                          .provider = s.dns_provider,
                          .servers = s.dns_servers,
                          .tls_name = s.dns_tls_name,
                          .doh_url = s.dns_doh_url,
                          .nextdns_id = s.dns_nextdns_id,
                          .fallback = s.dns_fallback};
  return form;
}

void apply_dns_form(const DnsForm& form, settings::Settings& s) {
  const DnsFormKeys& k = form.keys;
  // Written as the form holds it: settings that came in with mode 0 leave with 3 unless the form's
  // mode was changed.
  s.dns_mode = k.mode;
  s.dns_provider = k.provider;
  s.dns_servers = std::string(ascii::trim(k.servers));
  s.dns_tls_name = std::string(ascii::trim(k.tls_name));
  s.dns_doh_url = std::string(ascii::trim(k.doh_url));
  s.dns_nextdns_id = ascii::lower(ascii::trim(k.nextdns_id));
  s.dns_fallback = k.fallback;
}

}  // namespace options
