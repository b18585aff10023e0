#pragma once
// The DNS settings dialog's working record: a copy of the DNS keys of the Options window's working
// settings and the slot of the last Test, and what its OK writes back. Pure.
#include <memory>

#include "app/dns/dns_form_check.h"
#include "app/dns/dns_test.h"
#include "app/options/options_form.h"

namespace options {

struct DnsForm : app::SubDialogState {
  DnsFormKeys keys{};
  std::shared_ptr<DnsTestState> test{};  // the last Test's slot; none before the first
};

// The keys copied from the settings; the system's DNS (mode 0) opens as DNS over HTTPS.
[[nodiscard]] DnsForm dns_form_from_settings(const settings::Settings& s);

// OK: mode, provider and fallback as they stand, the servers, certificate name and HTTPS address
// trimmed, the NextDNS id trimmed and in lower case.
void apply_dns_form(const DnsForm& form, settings::Settings& s);

}  // namespace options
