/*
 * Turns the typed DNS keys into a resolver configuration or the first problem found. The mode
 * picks the transport; a known provider then supplies its own endpoint, and otherwise the user's
 * servers are parsed and checked for what that transport needs. The checks run in a fixed order
 * and leave at the first failure, so one message is shown at a time.
 */
#include "app/dns/dns_form_check.h"

#include "texts/ui_language.h"
#include "core/ascii.h"
#include "core/url.h"
#include "engine/net/dns_providers.h"
#include "i18n/placeholders.h"

namespace options {
namespace {

std::unexpected<std::string> problem(std::string_view english, const intl::PlaceholderValues& values = {}) {
  return std::unexpected(intl::fill_placeholders(i18n::tr(english), values));
}

}  // namespace

std::expected<dns::DnsConfig, std::string> check_dns_form(const DnsFormKeys& form) {
  dns::DnsTransport transport{};
  std::string_view how;
  switch (form.mode) {
    case 1: transport = dns::DnsTransport::Plain, how = "plain DNS"; break;
    case 2: transport = dns::DnsTransport::Tls, how = "DNS over TLS"; break;
    case 3: transport = dns::DnsTransport::Https, how = "DNS over HTTPS"; break;
    // Covers 0 and unknown values such as 7: the other keys are ignored, so leftover text in them
    // can't cause a problem.
    default: return dns::DnsConfig{};
  }
  const std::string how_text(i18n::tr(how));
  if (const auto* provider = dns::provider_by_name(form.provider)) {
    const std::string name(provider->display_name);
    if (provider->key == "nextdns") {
      if (transport == dns::DnsTransport::Plain)
        return problem("{name} isn't offered as {how}.", {{"name", name}, {"how", how_text}});
      if (!dns::is_valid_nextdns_id(form.nextdns_id))
        return problem("A NextDNS configuration ID is six letters and digits (0-9, a-f).");
    }
    // Only NextDNS carries an id; another provider gets an empty one, whatever the form still
    // holds.
    const std::string id = provider->key == "nextdns" ? ascii::lower(ascii::trim(form.nextdns_id)) : std::string();
    return dns::provider_endpoint(*provider, transport, id, form.fallback, name + " (" + how_text + ")");
  }
  dns::DnsConfig config;
  config.label = intl::fill_placeholders(i18n::tr("your DNS ({how})"), {{"how", how_text}});
  config.fallback = form.fallback;
  const auto servers_with = [&](std::uint16_t port) -> std::expected<std::vector<asio::ip::tcp::endpoint>, std::string> {
    auto servers = dns::parse_server_list(form.servers, port);
    if (!servers) return problem("\"{what}\" isn't an IP address.", {{"what", std::string(ascii::trim(servers.error().entry))}});
    return *servers;
  };
  if (transport == dns::DnsTransport::Https) {
    const std::string_view address = ascii::trim(form.doh_url);
    if (address.size() < 8 || !address.starts_with("https://") || !url::Url::parse(address))
      return problem("Type the server's https:// address.");
    // Port 0 is a filler, as only the addresses are kept. An empty list passes here, unlike for
    // the other two transports.
    auto servers = servers_with(0);
    if (!servers) return std::unexpected(servers.error());
    config.kind = dns::DnsConfig::Kind::Https;
    config.url = std::string(address);
    for (const auto& endpoint : *servers) config.addresses.push_back(endpoint.address());
    return config;
  }
  const bool tls = transport == dns::DnsTransport::Tls;
  auto servers = servers_with(tls ? dns::kTlsPort : dns::kPlainPort);
  if (!servers) return std::unexpected(servers.error());
  // With both the address and the certificate name missing, the address is reported first.
  if (servers->empty()) return problem("Type at least one server address.");
  if (tls) {
    const std::string_view name = ascii::trim(form.tls_name);
    if (name.empty()) return problem("Type the name the server's certificate shows.");
    config.server_name = std::string(name);
  }
  config.kind = tls ? dns::DnsConfig::Kind::Tls : dns::DnsConfig::Kind::Plain;
  config.servers = std::move(*servers);
  return config;
}

}  // namespace options
